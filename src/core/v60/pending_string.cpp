// String and bit-string handlers that are not written yet. Each stops exactly as an undefined
// byte of its table does; remove a line here when its handler lands.
#include "v60_cpu.h"

// Gives the string and bit-string handlers bodies that decode no operand and return the result of
// one of three routines. The _b forms use unhandled_58, the _h forms use unhandled_5a, and
// sch0bsu, sch1bsu, movbsu and movbsd use unhandled_5b. Nothing is read or written here. Each
// handler returns its routine's value exactly.
v60_cpu::u32 v60_cpu::op_cmpc_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_cmpcf_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_cmpcs_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_movcu_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_movcd_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_movcfu_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_movcfd_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_movcs_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_schcu_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_schcd_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_skpcu_b() { return unhandled_58(); }
v60_cpu::u32 v60_cpu::op_skpcd_b() { return unhandled_58(); }
// The _h block starts here and switches to unhandled_5a. A handler placed in the wrong block would
// stop the way the other table's undefined bytes do.
v60_cpu::u32 v60_cpu::op_cmpc_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_cmpcf_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_cmpcs_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_movcu_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_movcd_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_movcfu_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_movcfd_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_movcs_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_schcu_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_schcd_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_skpcu_h() { return unhandled_5a(); }
v60_cpu::u32 v60_cpu::op_skpcd_h() { return unhandled_5a(); }
// These four bit-string handlers take unhandled_5b rather than either routine used by the blocks
// above.
v60_cpu::u32 v60_cpu::op_sch0bsu() { return unhandled_5b(); }
v60_cpu::u32 v60_cpu::op_sch1bsu() { return unhandled_5b(); }
v60_cpu::u32 v60_cpu::op_movbsu() { return unhandled_5b(); }
v60_cpu::u32 v60_cpu::op_movbsd() { return unhandled_5b(); }
