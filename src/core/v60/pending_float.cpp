// Floating-point handlers that are not written yet. Each stops exactly as an undefined
// byte of its table does; remove a line here when its handler lands.
#include "v60_cpu.h"

v60_cpu::u32 v60_cpu::op_cmpf_s() { return unhandled_5c(); }
v60_cpu::u32 v60_cpu::op_movf_s() { return unhandled_5c(); }
v60_cpu::u32 v60_cpu::op_negf_s() { return unhandled_5c(); }
v60_cpu::u32 v60_cpu::op_absf_s() { return unhandled_5c(); }
v60_cpu::u32 v60_cpu::op_sclf_s() { return unhandled_5c(); }
v60_cpu::u32 v60_cpu::op_addf_s() { return unhandled_5c(); }
v60_cpu::u32 v60_cpu::op_subf_s() { return unhandled_5c(); }
v60_cpu::u32 v60_cpu::op_mulf_s() { return unhandled_5c(); }
v60_cpu::u32 v60_cpu::op_divf_s() { return unhandled_5c(); }
v60_cpu::u32 v60_cpu::op_cvt_ws() { return unhandled_5f(); }
v60_cpu::u32 v60_cpu::op_cvt_sw() { return unhandled_5f(); }
