// Single-operand handlers that are not written yet. Each stops exactly as an undefined
// byte of its table does; remove a line here when its handler lands.
#include "v60_cpu.h"

// Gives each listed single-operand handler a body that decodes no operand and changes no register,
// flag or memory itself. Each body returns unhandled_opcode's result as its own, so whatever that
// function yields, read as a byte count or as a stop, reaches the caller unchanged. All of these
// opcodes therefore behave identically to one another. Each is a full member definition, so it
// must keep the no-argument, u32-returning form that its v60_cpu.h declaration has.
v60_cpu::u32 v60_cpu::op_dec_b() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_dec_h() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_dec_w() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_jmp() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_inc_b() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_inc_h() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_inc_w() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_prepare() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_tasi() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_ret() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_popm() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_pop() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_jsr() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_retiu() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_pushm() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_push() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_test_b() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_test_h() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_test_w() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_getpsw() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_trap() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_retis() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_sttask() { return unhandled_opcode(); }
v60_cpu::u32 v60_cpu::op_clrtlb() { return unhandled_opcode(); }
