#include "v60_insn_fixture.h"

namespace {

using namespace v60_asm;

// The sixteen conditions by their mnemonics, from a PSW flag nibble.
bool holds(int code, uint32_t nibble)
{
	const bool cy = nibble & 8, ov = nibble & 4, s = nibble & 2, z = nibble & 1;
	const bool lt = s != ov;
	const bool table[16] = {
		ov, !ov,             // v, nv
		cy, !cy,             // l, nl
		z, !z,               // e, ne
		cy || z, !cy && !z,  // nh, h
		s, !s,               // n, p
		true, false,         // r, never
		lt, !lt,             // lt, ge
		lt || z, !lt && !z,  // le, gt
	};
	return table[code];
}

using v60_conditions = v60_insn_fixture;

// Every instruction that tests a condition agrees with the one table, with
// flag bytes holding their PSW bit values as write_psw leaves them.
TEST_F(v60_conditions, bcc_dbcc_setf_and_trap_agree_with_one_truth_table)
{
	cpu.m_reg[v60_cpu::reg_sbr] = 0x7000;
	for (int n = 0; n < 16; n++)
		bus.poke32(0x7000 + 4 * (48 + n), 0x9000 + 0x10 * n);

	for (int cond = 0; cond < 16; cond++) {
		for (uint32_t nibble = 0; nibble < 16; nibble++) {
			SCOPED_TRACE(testing::Message() << "condition " << cond << " flags " << nibble);
			const bool taken = holds(cond, nibble);
			// Only the conditions comparing S with OV rewrite the flag bytes as 0 or 1.
			const uint8_t cy = nibble & 8 ? (cond >= 12 ? 1 : 8) : 0;

			if (cond != 11) {
				set_flags(nibble);
				EXPECT_EQ(exec(branch8(uint8_t(0x60 + cond), 0x10)), taken ? 0x10u : 2u);
				EXPECT_EQ(cpu.m_cy, cy);
				set_flags(nibble);
				EXPECT_EQ(exec(branch16(uint8_t(0x70 + cond), 0x0200)), taken ? 0x200u : 3u);

				set_flags(nibble);
				cpu.m_reg[5] = 7;
				EXPECT_EQ(exec(decrement_branch(cond & 1 ? 0xC7 : 0xC6, cond >> 1, 5, -0x20)),
					  taken ? uint32_t(-0x20) : 4u);
				EXPECT_EQ(cpu.m_reg[5], 6u);
				EXPECT_EQ(cpu.m_cy, cy);
			}

			set_flags(nibble);
			cpu.m_reg[3] = 0xAAAAAA55;
			exec(format2(0x47, imm_quick(cond), reg(3)));
			EXPECT_EQ(cpu.m_reg[3], 0xAAAAAA00u | (taken ? 1 : 0));
			EXPECT_EQ(cpu.m_cy, nibble & 8 ? 1 : 0);

			set_flags(nibble);
			cpu.sp() = 0x8000;
			const uint32_t moved = exec(format3(0xF8, imm(uint32_t(cond << 4 | 3), 0)));
			EXPECT_EQ(cpu.pc(), taken ? 0x9030u : code + 3u);
			EXPECT_EQ(moved, taken ? 0x9030u - code : 3u);
			// Normalised; a taken trap then reloads the bytes through write_psw.
			EXPECT_EQ(cpu.m_cy, nibble & 8 ? (taken ? 8 : 1) : 0);
		}
	}
}

using v60_branch = v60_insn_fixture;

TEST_F(v60_branch, displacements_count_from_the_opcode_byte)
{
	bus.load(0x1000, branch8(0x6A, int8_t(0xFE)));
	cpu.pc() = 0x1000;
	cpu.step();
	EXPECT_EQ(cpu.pc(), 0xFFEu);

	bus.load(0x10000, branch16(0x7A, int16_t(0x8000)));
	cpu.pc() = 0x10000;
	cpu.step();
	EXPECT_EQ(cpu.pc(), 0x8000u);

	// A branch to itself is an idle loop at 8 cycles a pass.
	bus.load(0x1000, branch8(0x6A, 0));
	cpu.pc() = 0x1000;
	cpu.run(80);
	EXPECT_EQ(cpu.pc(), 0x1000u);
	EXPECT_EQ(cpu.m_icount, 0);
}

TEST_F(v60_branch, bgt_with_both_sign_and_raw_overflow_set_is_taken_and_normalises)
{
	set_flags(f_s | f_ov);
	ASSERT_EQ(cpu.m_ov, 4);
	EXPECT_EQ(exec(branch8(0x6F, 0x20)), 0x20u);
	EXPECT_EQ(cpu.m_s, 1);
	EXPECT_EQ(cpu.m_ov, 1);
}

TEST_F(v60_branch, decrement_and_branch_counts_whether_or_not_it_branches)
{
	cpu.m_reg[7] = 1;  // dbr: reaches 0 and falls through
	EXPECT_EQ(exec(decrement_branch(0xC6, 5, 7, 0x40)), 4u);
	EXPECT_EQ(cpu.m_reg[7], 0u);
	EXPECT_EQ(exec(decrement_branch(0xC6, 5, 7, 0x40)), 0x40u);
	EXPECT_EQ(cpu.m_reg[7], 0xFFFFFFFFu);

	set_flags(f_z);  // dbne with Z set
	cpu.m_reg[7] = 9;
	EXPECT_EQ(exec(decrement_branch(0xC7, 2, 7, 0x40)), 4u);
	EXPECT_EQ(cpu.m_reg[7], 8u);

	// R31 is SP: the counter can be any register the field names.
	cpu.sp() = 3;
	EXPECT_EQ(exec(decrement_branch(0xC6, 5, 31, 0x40)), 0x40u);
	EXPECT_EQ(cpu.sp(), 2u);
}

TEST_F(v60_branch, tb_branches_on_zero_without_counting)
{
	cpu.m_reg[9] = 0;
	EXPECT_EQ(exec(decrement_branch(0xC7, 5, 9, -8)), uint32_t(-8));
	EXPECT_EQ(cpu.m_reg[9], 0u);
	cpu.m_reg[9] = 5;
	EXPECT_EQ(exec(decrement_branch(0xC7, 5, 9, -8)), 4u);
	EXPECT_EQ(cpu.m_reg[9], 5u);
}

TEST_F(v60_branch, bsr_and_rsr_pair_up)
{
	cpu.sp() = 0x8000;
	bus.load(0x2000, branch16(0x48, 0x0100));
	bus.load(0x2100, single(0xCA));
	cpu.pc() = 0x2000;
	cpu.step();
	EXPECT_EQ(cpu.pc(), 0x2100u);
	EXPECT_EQ(cpu.sp(), 0x7FFCu);
	EXPECT_EQ(bus.peek32(0x7FFC), 0x2003u);
	cpu.step();
	EXPECT_EQ(cpu.pc(), 0x2003u);
	EXPECT_EQ(cpu.sp(), 0x8000u);
}

TEST_F(v60_branch, dispose_unwinds_the_frame_pointer)
{
	cpu.m_reg[v60_cpu::reg_fp] = 0x8100;
	bus.poke32(0x8100, 0x81F0);
	EXPECT_EQ(exec(single(0xCC)), 1u);
	EXPECT_EQ(cpu.sp(), 0x8104u);
	EXPECT_EQ(cpu.m_reg[v60_cpu::reg_fp], 0x81F0u);
}

TEST_F(v60_branch, halt_brk_and_clrtlba_step_over_themselves)
{
	unsetenv("V60_LOG");
	EXPECT_EQ(exec(single(0x00)), 1u);
	EXPECT_EQ(exec(single(0x10)), 1u);
	setenv("V60_LOG", "1", 1);
	testing::internal::CaptureStderr();
	EXPECT_EQ(exec(single(0xC8)), 1u);
	EXPECT_EQ(exec(single(0x10)), 1u);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
		  "Skipping BRK opcode! PC=1000Skipping CLRTLBA opcode! PC=1000\n");
	unsetenv("V60_LOG");
}

TEST_F(v60_branch, brkv_enters_vector_21_with_its_four_word_frame)
{
	cpu.m_reg[v60_cpu::reg_sbr] = 0x7456;
	bus.poke32(0x7054, 0x5000);
	cpu.write_psw(0x02040000 | f_cy);  // level 2, IE, IS clear
	cpu.sp() = 0x6000;
	cpu.m_reg[v60_cpu::reg_l0sp] = 0x7F00;
	bus.load(0x3000, single(0xC9));
	cpu.pc() = 0x3000;
	cpu.step();
	EXPECT_EQ(cpu.pc(), 0x5000u);
	EXPECT_EQ(cpu.psw(), 0x80000000u | f_cy);
	EXPECT_EQ(cpu.m_reg[v60_cpu::reg_l2sp], 0x6000u);
	EXPECT_EQ(cpu.sp(), 0x7F00u - 16);
	EXPECT_EQ(bus.peek32(cpu.sp()), 0x3001u);
	EXPECT_EQ(bus.peek32(cpu.sp() + 4), 0x02040000u | f_cy);
	EXPECT_EQ(bus.peek32(cpu.sp() + 8), 0x15010004u);
	EXPECT_EQ(bus.peek32(cpu.sp() + 12), 0x3000u);
	EXPECT_FALSE(cpu.m_irq_taken);
}

using v60_branch_death = v60_insn_fixture;

TEST_F(v60_branch_death, trapfl_stops_only_on_a_pending_enabled_trap)
{
	cpu.psw() |= 0x100;
	cpu.m_reg[v60_cpu::reg_tkcw] = 0;
	EXPECT_EQ(exec(single(0xCB)), 1u);
	cpu.m_reg[v60_cpu::reg_tkcw] = 0x10;
	cpu.pc() = code;
	EXPECT_DEATH(cpu.step(), fatal_text("Hit TRAPFL! PC=1000\n"));
}

} // namespace
