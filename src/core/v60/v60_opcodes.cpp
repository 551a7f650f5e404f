// The opcode map: the 256 first-byte handlers, the second-level tables of the
// 58-5F families and of the decrement-and-branch groups, and their dispatchers.
// Every byte has an entry; handlers that are not written yet stop with the
// same text as an undefined byte of their table (pending_*.cpp).
#include "v60_cpu.h"

using c = v60_cpu;

// Indexed by the first instruction byte, with 16 entries per commented row. From D0 on, each
// handler fills two adjacent bytes, so the lowest bit of those opcodes never changes which handler
// runs. 58-5D and 5F go through the second-byte dispatchers and C6 and C7 through the counter
// dispatchers, while 5E, 6B and 7B stop in unhandled_opcode.
const c::instruction_handler v60_cpu::opcode_table[256] = {
	// 00-0F
	&c::op_halt, &c::op_ldtask, &c::op_stpr, &c::unhandled_opcode,
	&c::unhandled_opcode, &c::unhandled_opcode, &c::unhandled_opcode, &c::unhandled_opcode,
	&c::op_rvbit, &c::op_mov_b, &c::op_movs_bh, &c::op_movz_bh,
	&c::op_movs_bw, &c::op_movz_bw, &c::unhandled_opcode, &c::unhandled_opcode,
	// 10-1F
	&c::op_clrtlba, &c::unhandled_opcode, &c::op_ldpr, &c::op_updpsw_w,
	&c::unhandled_opcode, &c::unhandled_opcode, &c::unhandled_opcode, &c::unhandled_opcode,
	&c::unhandled_opcode, &c::op_movt_hb, &c::unhandled_opcode, &c::op_mov_h,
	&c::op_movs_hw, &c::op_movz_hw, &c::unhandled_opcode, &c::unhandled_opcode,
	// 20-2F
	&c::op_in_b, &c::op_out_b, &c::op_in_h, &c::op_out_h,
	&c::op_in_w, &c::op_out_w, &c::unhandled_opcode, &c::unhandled_opcode,
	&c::unhandled_opcode, &c::op_movt_wb, &c::unhandled_opcode, &c::op_movt_wh,
	&c::op_rvbyt, &c::op_mov_w, &c::unhandled_opcode, &c::unhandled_opcode,
	// 30-3F
	&c::unhandled_opcode, &c::unhandled_opcode, &c::unhandled_opcode, &c::unhandled_opcode,
	&c::unhandled_opcode, &c::unhandled_opcode, &c::unhandled_opcode, &c::unhandled_opcode,
	&c::op_not_b, &c::op_neg_b, &c::op_not_h, &c::op_neg_h,
	&c::op_not_w, &c::op_neg_w, &c::unhandled_opcode, &c::op_mov_d,
	// 40-4F
	&c::op_movea_b, &c::op_xch_b, &c::op_movea_h, &c::op_xch_h,
	&c::op_movea_w, &c::op_xch_w, &c::unhandled_opcode, &c::op_setf,
	&c::op_bsr, &c::op_call, &c::op_updpsw_h, &c::op_chlvl,
	&c::unhandled_opcode, &c::op_chkar, &c::op_chkaw, &c::op_chkae,
	// 50-5F
	&c::op_rem_b, &c::op_remu_b, &c::op_rem_h, &c::op_remu_h,
	&c::op_rem_w, &c::op_remu_w, &c::unhandled_opcode, &c::unhandled_opcode,
	&c::dispatch_58, &c::dispatch_59, &c::dispatch_5a, &c::dispatch_5b,
	&c::dispatch_5c, &c::dispatch_5d, &c::unhandled_opcode, &c::dispatch_5f,
	// 60-6F
	&c::op_bv8, &c::op_bnv8, &c::op_bl8, &c::op_bnl8,
	&c::op_be8, &c::op_bne8, &c::op_bnh8, &c::op_bh8,
	&c::op_bn8, &c::op_bp8, &c::op_br8, &c::unhandled_opcode,
	&c::op_blt8, &c::op_bge8, &c::op_ble8, &c::op_bgt8,
	// 70-7F
	&c::op_bv16, &c::op_bnv16, &c::op_bl16, &c::op_bnl16,
	&c::op_be16, &c::op_bne16, &c::op_bnh16, &c::op_bh16,
	&c::op_bn16, &c::op_bp16, &c::op_br16, &c::unhandled_opcode,
	&c::op_blt16, &c::op_bge16, &c::op_ble16, &c::op_bgt16,
	// 80-8F
	&c::op_add_b, &c::op_mul_b, &c::op_add_h, &c::op_mul_h,
	&c::op_add_w, &c::op_mul_w, &c::op_mulx, &c::op_test1,
	&c::op_or_b, &c::op_rot_b, &c::op_or_h, &c::op_rot_h,
	&c::op_or_w, &c::op_rot_w, &c::unhandled_opcode, &c::unhandled_opcode,
	// 90-9F
	&c::op_addc_b, &c::op_mulu_b, &c::op_addc_h, &c::op_mulu_h,
	&c::op_addc_w, &c::op_mulu_w, &c::op_mulux, &c::op_set1,
	&c::op_subc_b, &c::op_rotc_b, &c::op_subc_h, &c::op_rotc_h,
	&c::op_subc_w, &c::op_rotc_w, &c::unhandled_opcode, &c::unhandled_opcode,
	// A0-AF
	&c::op_and_b, &c::op_div_b, &c::op_and_h, &c::op_div_h,
	&c::op_and_w, &c::op_div_w, &c::op_divx, &c::op_clr1,
	&c::op_sub_b, &c::op_shl_b, &c::op_sub_h, &c::op_shl_h,
	&c::op_sub_w, &c::op_shl_w, &c::unhandled_opcode, &c::unhandled_opcode,
	// B0-BF
	&c::op_xor_b, &c::op_divu_b, &c::op_xor_h, &c::op_divu_h,
	&c::op_xor_w, &c::op_divu_w, &c::op_divux, &c::op_not1,
	&c::op_cmp_b, &c::op_sha_b, &c::op_cmp_h, &c::op_sha_h,
	&c::op_cmp_w, &c::op_sha_w, &c::unhandled_opcode, &c::unhandled_opcode,
	// C0-CF
	&c::unhandled_opcode, &c::unhandled_opcode, &c::unhandled_opcode, &c::unhandled_opcode,
	&c::unhandled_opcode, &c::unhandled_opcode, &c::dispatch_c6, &c::dispatch_c7,
	&c::op_brk, &c::op_brkv, &c::op_rsr, &c::op_trapfl,
	&c::op_dispose, &c::op_nop, &c::unhandled_opcode, &c::unhandled_opcode,
	// D0-DF
	&c::op_dec_b, &c::op_dec_b, &c::op_dec_h, &c::op_dec_h,
	&c::op_dec_w, &c::op_dec_w, &c::op_jmp, &c::op_jmp,
	&c::op_inc_b, &c::op_inc_b, &c::op_inc_h, &c::op_inc_h,
	&c::op_inc_w, &c::op_inc_w, &c::op_prepare, &c::op_prepare,
	// E0-EF
	&c::op_tasi, &c::op_tasi, &c::op_ret, &c::op_ret,
	&c::op_popm, &c::op_popm, &c::op_pop, &c::op_pop,
	&c::op_jsr, &c::op_jsr, &c::op_retiu, &c::op_retiu,
	&c::op_pushm, &c::op_pushm, &c::op_push, &c::op_push,
	// F0-FF
	&c::op_test_b, &c::op_test_b, &c::op_test_h, &c::op_test_h,
	&c::op_test_w, &c::op_test_w, &c::op_getpsw, &c::op_getpsw,
	&c::op_trap, &c::op_trap, &c::op_retis, &c::op_retis,
	&c::op_sttask, &c::op_sttask, &c::op_clrtlb, &c::op_clrtlb,
};

// Indexed by the low 5 bits of the second byte; the upper 3 bits never take part in the choice and
// stay in m_subop for the handler. The op_cmpc forms sit at 0-2, the op_movc forms at 8-0xC and
// op_schcu, op_schcd, op_skpcu and op_skpcd at 0x18-0x1B.
const c::instruction_handler v60_cpu::op58_table[32] = {
	&c::op_cmpc_b, &c::op_cmpcf_b, &c::op_cmpcs_b, &c::unhandled_58,
	&c::unhandled_58, &c::unhandled_58, &c::unhandled_58, &c::unhandled_58,
	&c::op_movcu_b, &c::op_movcd_b, &c::op_movcfu_b, &c::op_movcfd_b,
	&c::op_movcs_b, &c::unhandled_58, &c::unhandled_58, &c::unhandled_58,
	&c::unhandled_58, &c::unhandled_58, &c::unhandled_58, &c::unhandled_58,
	&c::unhandled_58, &c::unhandled_58, &c::unhandled_58, &c::unhandled_58,
	&c::op_schcu_b, &c::op_schcd_b, &c::op_skpcu_b, &c::op_skpcd_b,
	&c::unhandled_58, &c::unhandled_58, &c::unhandled_58, &c::unhandled_58,
};

// Only entries 0-2, 0x10 and 0x18 have handlers; every other index stops in unhandled_59.
const c::instruction_handler v60_cpu::op59_table[32] = {
	&c::op_adddc, &c::op_subdc, &c::op_subrdc, &c::unhandled_59,
	&c::unhandled_59, &c::unhandled_59, &c::unhandled_59, &c::unhandled_59,
	&c::unhandled_59, &c::unhandled_59, &c::unhandled_59, &c::unhandled_59,
	&c::unhandled_59, &c::unhandled_59, &c::unhandled_59, &c::unhandled_59,
	&c::op_cvtd_pz, &c::unhandled_59, &c::unhandled_59, &c::unhandled_59,
	&c::unhandled_59, &c::unhandled_59, &c::unhandled_59, &c::unhandled_59,
	&c::op_cvtd_zp, &c::unhandled_59, &c::unhandled_59, &c::unhandled_59,
	&c::unhandled_59, &c::unhandled_59, &c::unhandled_59, &c::unhandled_59,
};

// Same layout as op58_table, index for index, with the _h handlers in place of the _b ones.
const c::instruction_handler v60_cpu::op5a_table[32] = {
	&c::op_cmpc_h, &c::op_cmpcf_h, &c::op_cmpcs_h, &c::unhandled_5a,
	&c::unhandled_5a, &c::unhandled_5a, &c::unhandled_5a, &c::unhandled_5a,
	&c::op_movcu_h, &c::op_movcd_h, &c::op_movcfu_h, &c::op_movcfd_h,
	&c::op_movcs_h, &c::unhandled_5a, &c::unhandled_5a, &c::unhandled_5a,
	&c::unhandled_5a, &c::unhandled_5a, &c::unhandled_5a, &c::unhandled_5a,
	&c::unhandled_5a, &c::unhandled_5a, &c::unhandled_5a, &c::unhandled_5a,
	&c::op_schcu_h, &c::op_schcd_h, &c::op_skpcu_h, &c::op_skpcd_h,
	&c::unhandled_5a, &c::unhandled_5a, &c::unhandled_5a, &c::unhandled_5a,
};

// Only indexes 0, 2, 8 and 9 have handlers.
const c::instruction_handler v60_cpu::op5b_table[32] = {
	&c::op_sch0bsu, &c::unhandled_5b, &c::op_sch1bsu, &c::unhandled_5b,
	&c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b,
	&c::op_movbsu, &c::op_movbsd, &c::unhandled_5b, &c::unhandled_5b,
	&c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b,
	&c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b,
	&c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b,
	&c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b,
	&c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b, &c::unhandled_5b,
};

// Indexed by the low 5 bits of m_subop_flags. The whole byte stays there, and the float operand
// helpers take bit 6 (0x40) as operand 1's m bit and bit 5 (0x20) as operand 2's. Handlers sit at
// 0, 8-0xA, 0x10 and 0x18-0x1B.
const c::instruction_handler v60_cpu::op5c_table[32] = {
	&c::op_cmpf_s, &c::unhandled_5c, &c::unhandled_5c, &c::unhandled_5c,
	&c::unhandled_5c, &c::unhandled_5c, &c::unhandled_5c, &c::unhandled_5c,
	&c::op_movf_s, &c::op_negf_s, &c::op_absf_s, &c::unhandled_5c,
	&c::unhandled_5c, &c::unhandled_5c, &c::unhandled_5c, &c::unhandled_5c,
	&c::op_sclf_s, &c::unhandled_5c, &c::unhandled_5c, &c::unhandled_5c,
	&c::unhandled_5c, &c::unhandled_5c, &c::unhandled_5c, &c::unhandled_5c,
	&c::op_addf_s, &c::op_subf_s, &c::op_mulf_s, &c::op_divf_s,
	&c::unhandled_5c, &c::unhandled_5c, &c::unhandled_5c, &c::unhandled_5c,
};

// Handlers sit only at 8-0xA and 0x18-0x19; all other indexes stop in unhandled_5d.
const c::instruction_handler v60_cpu::op5d_table[32] = {
	&c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d,
	&c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d,
	&c::op_extbfs, &c::op_extbfz, &c::op_extbfl, &c::unhandled_5d,
	&c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d,
	&c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d,
	&c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d,
	&c::op_insbfr, &c::op_insbfl, &c::unhandled_5d, &c::unhandled_5d,
	&c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d, &c::unhandled_5d,
};

// Only index 0 (op_cvt_ws) and index 1 (op_cvt_sw) have handlers.
const c::instruction_handler v60_cpu::op5f_table[32] = {
	&c::op_cvt_ws, &c::op_cvt_sw, &c::unhandled_5f, &c::unhandled_5f,
	&c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f,
	&c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f,
	&c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f,
	&c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f,
	&c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f,
	&c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f,
	&c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f, &c::unhandled_5f,
};

// Counter handlers take an argument: dispatch_c6 picks the entry from the top 3 bits of the second
// byte and passes its low 5 bits, so byte 0x45 calls op_dbe with 5.
const c::counter_handler v60_cpu::opc6_table[8] = {
	&c::op_dbv, &c::op_dbl, &c::op_dbe, &c::op_dbnh, &c::op_dbn, &c::op_dbr, &c::op_dblt, &c::op_dble,
};

// Uses the same split as opc6_table; index 5 here is op_tb.
const c::counter_handler v60_cpu::opc7_table[8] = {
	&c::op_dbnv, &c::op_dbnl, &c::op_dbne, &c::op_dbh, &c::op_dbp, &c::op_tb, &c::op_dbge, &c::op_dbgt,
};

// The value printed is the 16-bit read at PC through m_bus, so it covers the opcode byte and the
// byte after it.
v60_cpu::u32 v60_cpu::unhandled_opcode()
{
	v60_fatal("Unhandled OpCode found : %02x at %08x\n", m_bus->read16(m_reg[reg_pc]), m_reg[reg_pc]);
}

// The families that keep their second byte in m_subop.
v60_cpu::u32 v60_cpu::dispatch_58() { m_subop = m_bus->read8(m_reg[reg_pc] + 1); return (this->*op58_table[m_subop & 0x1F])(); }
// The second byte is read at PC + 1 while PC still points at the first byte. All 8 bits go to
// m_subop for the handler, but only the low 5 index the table, so 0x28 and 0x08 reach the same
// entry.
v60_cpu::u32 v60_cpu::dispatch_59() { m_subop = m_bus->read8(m_reg[reg_pc] + 1); return (this->*op59_table[m_subop & 0x1F])(); }
v60_cpu::u32 v60_cpu::dispatch_5a() { m_subop = m_bus->read8(m_reg[reg_pc] + 1); return (this->*op5a_table[m_subop & 0x1F])(); }
v60_cpu::u32 v60_cpu::dispatch_5b() { m_subop = m_bus->read8(m_reg[reg_pc] + 1); return (this->*op5b_table[m_subop & 0x1F])(); }
v60_cpu::u32 v60_cpu::dispatch_5d() { m_subop = m_bus->read8(m_reg[reg_pc] + 1); return (this->*op5d_table[m_subop & 0x1F])(); }

// The floating-point families keep it in m_subop_flags.
v60_cpu::u32 v60_cpu::dispatch_5c() { m_subop_flags = m_bus->read8(m_reg[reg_pc] + 1); return (this->*op5c_table[m_subop_flags & 0x1F])(); }
// Same as the dispatchers above, but the byte goes to m_subop_flags, where v60_float_operands
// reads the m bits of both operands.
v60_cpu::u32 v60_cpu::dispatch_5f() { m_subop_flags = m_bus->read8(m_reg[reg_pc] + 1); return (this->*op5f_table[m_subop_flags & 0x1F])(); }

// Unlike the family dispatchers, nothing is stored: the second byte is split here, and its low 5
// bits are passed straight to the handler.
v60_cpu::u32 v60_cpu::dispatch_c6()
{
	const u8 b = m_bus->read8(m_reg[reg_pc] + 1);
	return (this->*opc6_table[b >> 5])(b & 0x1F);
}

// Same split as dispatch_c6, over opc7_table.
v60_cpu::u32 v60_cpu::dispatch_c7()
{
	const u8 b = m_bus->read8(m_reg[reg_pc] + 1);
	return (this->*opc7_table[b >> 5])(b & 0x1F);
}

// Undefined second-level entries stop through v60_fatal with the family and PC. 58-5B and 5D print
// the PC as six hex digits after a slash, while 5C and 5F print eight digits.
v60_cpu::u32 v60_cpu::unhandled_58() { v60_fatal("Unhandled 58 opcode at PC: /%06x\n", m_reg[reg_pc]); }
v60_cpu::u32 v60_cpu::unhandled_59() { v60_fatal("Unhandled 59 opcode at PC: /%06x\n", m_reg[reg_pc]); }
v60_cpu::u32 v60_cpu::unhandled_5a() { v60_fatal("Unhandled 5A opcode at PC: /%06x\n", m_reg[reg_pc]); }
v60_cpu::u32 v60_cpu::unhandled_5b() { v60_fatal("Unhandled 5B opcode at PC: /%06x\n", m_reg[reg_pc]); }
v60_cpu::u32 v60_cpu::unhandled_5c() { v60_fatal("Unhandled 5C opcode at %08x\n", m_reg[reg_pc]); }
v60_cpu::u32 v60_cpu::unhandled_5d() { v60_fatal("Unhandled 5D opcode at PC: /%06x\n", m_reg[reg_pc]); }
v60_cpu::u32 v60_cpu::unhandled_5f() { v60_fatal("Unhandled 5F opcode at %08x\n", m_reg[reg_pc]); }
