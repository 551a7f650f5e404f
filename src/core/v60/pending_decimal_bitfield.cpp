// Decimal and bit-field handlers that are not written yet. Each stops exactly as an undefined
// byte of its table does; remove a line here when its handler lands.
#include "v60_cpu.h"

v60_cpu::u32 v60_cpu::op_adddc() { return unhandled_59(); }
v60_cpu::u32 v60_cpu::op_subdc() { return unhandled_59(); }
v60_cpu::u32 v60_cpu::op_subrdc() { return unhandled_59(); }
v60_cpu::u32 v60_cpu::op_cvtd_pz() { return unhandled_59(); }
v60_cpu::u32 v60_cpu::op_cvtd_zp() { return unhandled_59(); }
v60_cpu::u32 v60_cpu::op_extbfs() { return unhandled_5d(); }
v60_cpu::u32 v60_cpu::op_extbfz() { return unhandled_5d(); }
v60_cpu::u32 v60_cpu::op_extbfl() { return unhandled_5d(); }
v60_cpu::u32 v60_cpu::op_insbfr() { return unhandled_5d(); }
v60_cpu::u32 v60_cpu::op_insbfl() { return unhandled_5d(); }
