// Calls and frames, the stack instructions, exceptions across execution
// levels, task contexts, privileged registers and the I/O ports.
#include "v60_insn_fixture.h"

namespace {

using namespace v60_asm;
using c = v60_cpu;

constexpr uint32_t is = 0x10000000;
// Places an execution level in the PSW's level field, bits 24 and up.
constexpr uint32_t el(uint32_t n) { return n << 24; }

using v60_stack = v60_insn_fixture;

TEST_F(v60_stack, call_and_ret_build_and_drop_the_argument_frame)
{
	cpu.m_reg[c::reg_ap] = 0x1111;
	const bytes call = format2(0x49, direct(0x3000), reg(7));  // AP = 7, the register number
	bus.load(0x3000, format3(0xE2, imm_quick(8)));
	// exec reports the PC advance from code. Here the call jumps to 0x3000, where the ret 8 has
	// been loaded.
	EXPECT_EQ(exec(call), 0x2000u);
	EXPECT_EQ(cpu.m_reg[c::reg_ap], 7u);
	// call pushes the caller's AP and then the return address, 8 bytes below 0x8000.
	EXPECT_EQ(cpu.sp(), 0x7FF8u);
	EXPECT_EQ(bus.peek32(0x7FF8), code + call.size());
	EXPECT_EQ(bus.peek32(0x7FFC), 0x1111u);
	cpu.step();  // ret 8
	EXPECT_EQ(cpu.pc(), code + call.size());
	EXPECT_EQ(cpu.m_reg[c::reg_ap], 0x1111u);
	// ret pops the return address and AP, then drops its 8 argument bytes: 0x7FF8 + 8 + 8 =
	// 0x8008.
	EXPECT_EQ(cpu.sp(), 0x8008u);  // 16 above the SP the ret saw
}

TEST_F(v60_stack, jsr_pushes_the_next_instruction_and_jmp_goes_to_the_address)
{
	cpu.m_reg[3] = 0x4000;
	const bytes jsr = format3(0xE8, disp_r(3, 0x10, 16));
	EXPECT_EQ(exec(jsr), 0x3010u);
	EXPECT_EQ(cpu.sp(), 0x7FFCu);
	// The return address is code + 4, the length of jsr with a 16-bit displacement.
	EXPECT_EQ(bus.peek32(0x7FFC), code + 4u);
	// jmp goes to the address [R3] itself, not to the word stored there.
	EXPECT_EQ(exec(format3(0xD6, reg_indirect(3))), 0x3000u);
}

TEST_F(v60_stack, prepare_and_dispose_are_inverse)
{
	cpu.m_reg[c::reg_fp] = 0xF0F0;
	// prepare pushes FP, sets FP to the new SP 0x7FFC, then reserves 0x20 bytes below it.
	EXPECT_EQ(exec(format3(0xDE, imm(0x20, 2))), 6u);
	EXPECT_EQ(cpu.m_reg[c::reg_fp], 0x7FFCu);
	EXPECT_EQ(cpu.sp(), 0x7FDCu);
	EXPECT_EQ(bus.peek32(0x7FFC), 0xF0F0u);
	// dispose reloads SP from FP and pops the old FP.
	exec(single(0xCC));
	EXPECT_EQ(cpu.sp(), 0x8000u);
	EXPECT_EQ(cpu.m_reg[c::reg_fp], 0xF0F0u);
}

TEST_F(v60_stack, push_and_pop_see_sp_as_the_rules_say)
{
	bus.poke32(0x8000, 0xCAFE);
	exec(format3(0xEE, reg_indirect(31)));  // push [SP]: the old top
	EXPECT_EQ(cpu.sp(), 0x7FFCu);
	EXPECT_EQ(bus.peek32(0x7FFC), 0xCAFEu);

	bus.poke32(0x7FFC, 0x1234);
	exec(format3(0xE6, disp_r(31, -8, 8)));  // pop to [SP - 8] with SP already up
	EXPECT_EQ(cpu.sp(), 0x8000u);
	EXPECT_EQ(bus.peek32(0x7FF8), 0x1234u);

	cpu.m_reg[4] = 0x55555555;
	// A round trip through the stack: push an immediate, then pop it into R4.
	exec(format3(0xEE, imm(0x01020304, 2)));
	exec(format3(0xE6, reg(4)));
	EXPECT_EQ(cpu.m_reg[4], 0x01020304u);
	EXPECT_EQ(cpu.sp(), 0x8000u);
}

TEST_F(v60_stack, pushm_and_popm_lay_registers_out_with_psw_on_top)
{
	cpu.m_reg[0] = 0xA0;
	cpu.m_reg[1] = 0xA1;
	cpu.m_reg[30] = 0xAF;
	cpu.write_psw(is | 0x00041230);
	set_flags(f_cy | f_z);
	// The PSW that gets pushed is the packed one, so the flags are included.
	const uint32_t psw = cpu.pack_psw();
	// Mask bits 0, 1 and 30 select R0, R1 and R30, and bit 31 adds the PSW. The PSW lands highest,
	// at 0x7FFC, with R0 lowest.
	exec(format3(0xEC, imm(0xC0000003, 2)));
	EXPECT_EQ(cpu.sp(), 0x8000u - 16);
	EXPECT_EQ(bus.peek32(0x7FF0), 0xA0u);
	EXPECT_EQ(bus.peek32(0x7FF4), 0xA1u);
	EXPECT_EQ(bus.peek32(0x7FF8), 0xAFu);
	EXPECT_EQ(bus.peek32(0x7FFC), psw);

	cpu.m_reg[0] = cpu.m_reg[1] = cpu.m_reg[30] = 0;
	cpu.write_psw(is | 0x00AB0000);  // upper half differs and must stay
	exec(format3(0xE4, imm(0xC0000003, 2)));
	EXPECT_EQ(cpu.sp(), 0x8000u);
	EXPECT_EQ(cpu.m_reg[0], 0xA0u);
	EXPECT_EQ(cpu.m_reg[1], 0xA1u);
	EXPECT_EQ(cpu.m_reg[30], 0xAFu);
	// popm replaces only the low 16 bits of the PSW with the saved ones, and it unpacks the flags
	// from them.
	EXPECT_EQ(cpu.psw(), is | 0x00AB0000 | (psw & 0xFFFF));
	EXPECT_EQ(flags(), f_cy | f_z);
}

TEST_F(v60_stack, getpsw_stores_the_packed_psw)
{
	cpu.m_s = 1;
	exec(format3(0xF6, reg(9)));
	// The S flag packs to its bit f_s, alongside IS.
	EXPECT_EQ(cpu.m_reg[9], is | f_s);
}

using v60_levels = v60_insn_fixture;

// Stack pointers of each level and of the interrupt stack, distinct.
struct levels_setup {
	// Sets ISP to 0xB000, L0SP to L3SP to 0xC000 + 0x100 * level, the raw PSW and SP, and the
	// vector table at 0x7000, so each test can tell which stack a frame landed on.
	static void apply(v60_cpu &cpu, uint32_t psw, uint32_t sp)
	{
		cpu.m_reg[c::reg_isp] = 0xB000;
		for (int i = 0; i < 4; i++)
			cpu.m_reg[c::reg_l0sp + i] = 0xC000 + 0x100 * i;
		cpu.psw() = psw;
		cpu.sp() = sp;
		cpu.m_reg[c::reg_sbr] = 0x7000;
	}
};

TEST_F(v60_levels, trap_from_level_2_runs_on_level_0_and_retis_goes_back)
{
	levels_setup::apply(cpu, el(2) | 0x00040000, 0x6000);
	// Vector 53 is the one the trap below takes.
	bus.poke32(0x7000 + 4 * 53, 0x9000);
	bus.load(0x9000, format3(0xFA, imm_quick(4)));  // retis 4 drops the code word
	set_flags(f_s);
	const uint32_t old = cpu.pack_psw();
	// The trap saves SP 0x6000 into L2SP and switches to level 0, whose stack starts at L0SP =
	// 0xC000.
	EXPECT_EQ(exec(format3(0xF8, imm(0xA5, 0))), 0x8000u);
	EXPECT_EQ(cpu.m_reg[c::reg_l2sp], 0x6000u);
	// Entry clears IE and the level, sets bit 31 and keeps the flags, while IS stays clear.
	EXPECT_EQ(cpu.psw(), 0x80000000u | f_s);
	// The frame is three words: the return PC (code + 3, the trap's length), the old PSW, then a
	// code word whose top byte 0x35 equals the vector number 53.
	EXPECT_EQ(cpu.sp(), 0xC000u - 12);
	EXPECT_EQ(bus.peek32(cpu.sp()), code + 3);
	EXPECT_EQ(bus.peek32(cpu.sp() + 4), old);
	EXPECT_EQ(bus.peek32(cpu.sp() + 8), 0x35000004u);
	// A trap is not an interrupt, so m_irq_taken stays false.
	EXPECT_FALSE(cpu.m_irq_taken);

	// retis 4 pops PC and PSW and drops the code word. Writing the PSW back banks SP into L0SP and
	// restores L2SP's 0x6000.
	cpu.step();
	EXPECT_EQ(cpu.pc(), code + 3);
	EXPECT_EQ(cpu.psw(), old);
	EXPECT_EQ(cpu.sp(), 0x6000u);
	EXPECT_EQ(cpu.m_reg[c::reg_l0sp], 0xC000u);
}

TEST_F(v60_levels, a_trap_whose_condition_fails_only_normalises_the_flags)
{
	levels_setup::apply(cpu, el(1), 0x6000);
	set_flags(f_cy | f_ov);
	// Only the 3-byte length is consumed and SP is left alone. CY and OV, set as packed bits, read
	// back as 1.
	EXPECT_EQ(exec(format3(0xF8, imm(0xB5, 0))), 3u);
	EXPECT_EQ(cpu.m_cy, 1);
	EXPECT_EQ(cpu.m_ov, 1);
	EXPECT_EQ(cpu.sp(), 0x6000u);
}

TEST_F(v60_levels, retis_after_an_interrupt_returns_to_the_interrupted_level_stack)
{
	levels_setup::apply(cpu, el(3) | 0x00040000, 0x6000);
	bus.poke32(0x7000 + 4 * 64, 0x9000);
	bus.load(0x9000, format3(0xFA, imm(4, 1)));  // retis 4
	fill_nops(code, 4);
	cpu.pc() = code;
	cpu.set_irq_line(2);
	cpu.check_interrupts();
	EXPECT_EQ(cpu.m_reg[c::reg_l3sp], 0x6000u);
	EXPECT_EQ(cpu.pc(), 0x9000u);
	// An interrupt frame is two words, so ISP drops by 8.
	EXPECT_EQ(cpu.sp(), 0xB000u - 8);
	cpu.step();
	EXPECT_EQ(cpu.pc(), code);
	EXPECT_EQ(cpu.psw(), el(3) | 0x00040000u);
	EXPECT_EQ(cpu.sp(), 0x6000u);
	// ISP is banked back as 0xAFF8 + 8 + 4.
	EXPECT_EQ(cpu.m_reg[c::reg_isp], 0xB000u + 4);  // the frame and 4 bytes dropped
}

TEST_F(v60_levels, chlvl_pushes_its_frame_on_the_new_level_stack)
{
	levels_setup::apply(cpu, el(3) | 0x00040000, 0x6000);
	// chlvl to level 0 takes vector 24.
	bus.poke32(0x7000 + 4 * 24, 0x9400);
	const uint32_t old = cpu.pack_psw();
	const bytes chlvl = format2(0x4B, imm_quick(0), imm(0x5A, 0));
	EXPECT_EQ(exec(chlvl), 0x8400u);
	EXPECT_EQ(cpu.m_reg[c::reg_l3sp], 0x6000u);
	// The frame is four words on the level 0 stack: the return PC, the old PSW, a code word and
	// the data operand 0x5A.
	EXPECT_EQ(cpu.sp(), 0xC000u - 16);
	EXPECT_EQ(bus.peek32(cpu.sp()), code + chlvl.size());
	EXPECT_EQ(bus.peek32(cpu.sp() + 4), old);
	EXPECT_EQ(bus.peek32(cpu.sp() + 8), 0x18000008u);
	EXPECT_EQ(bus.peek32(cpu.sp() + 12), 0x5Au);
	// The new PSW has level 0, IE clear and bit 31 set.
	EXPECT_EQ(cpu.psw(), 0x80000000u);
}

TEST_F(v60_levels, sttask_and_ldtask_share_one_layout)
{
	levels_setup::apply(cpu, el(0), 0x6000);
	// With SYCW = 0x100 the context holds one level stack pointer word. With 0xF00, used below, it
	// holds four.
	cpu.m_reg[c::reg_sycw] = 0x100;
	cpu.m_reg[c::reg_tr] = 0x5000;
	cpu.m_reg[c::reg_tkcw] = 0xE0E0;
	cpu.m_reg[0] = 0x10;
	cpu.m_reg[1] = 0x11;
	// sttask with mask 3 stores TKCW, L0SP, R0 and R1 at the TR address.
	exec(format3(0xFC, imm(3, 2)));
	// IS set: SP was banked into L0SP and then stored into ISP from ISP.
	EXPECT_EQ(cpu.psw() & is, is);
	EXPECT_EQ(cpu.m_reg[c::reg_l0sp], 0x6000u);
	EXPECT_EQ(bus.peek32(0x5000), 0xE0E0u);
	EXPECT_EQ(bus.peek32(0x5004), 0x6000u);
	EXPECT_EQ(bus.peek32(0x5008), 0x10u);
	EXPECT_EQ(bus.peek32(0x500C), 0x11u);
	// The word after R1 is left untouched.
	EXPECT_EQ(bus.peek32(0x5010), 0u);

	// A second context, every level stack pointer present, loaded back.
	cpu.m_reg[c::reg_sycw] = 0xF00;
	const uint32_t block = 0x5100;
	const uint32_t words[] = {0x1111, 0xD000, 0xD100, 0xD200, 0xD300, 0x20, 0x22};
	for (int i = 0; i < 7; i++)
		bus.poke32(block + 4 * i, words[i]);
	cpu.m_reg[4] = block;
	cpu.psw() = is | el(2);
	cpu.sp() = 0xB100;
	// ldtask takes the block address from R4 into TR, clears IS and loads SP from the level 2
	// pointer, 0xD200.
	exec(format2(0x01, imm(0x5, 2), reg(4)));  // mask R0 and R2
	// SP was the interrupt stack, so it is banked into ISP as IS clears.
	EXPECT_EQ(cpu.m_reg[c::reg_isp], 0xB100u);
	EXPECT_EQ(cpu.psw() & is, 0u);
	EXPECT_EQ(cpu.m_reg[c::reg_tr], block);
	EXPECT_EQ(cpu.m_reg[c::reg_tkcw], 0x1111u);
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(cpu.m_reg[c::reg_l0sp + i], 0xD000u + 0x100 * i);
	EXPECT_EQ(cpu.sp(), 0xD200u);
	EXPECT_EQ(cpu.m_reg[0], 0x20u);
	// R1 is outside mask 5 and keeps 0x11.
	EXPECT_EQ(cpu.m_reg[1], 0x11u);
	EXPECT_EQ(cpu.m_reg[2], 0x22u);
}

using v60_system = v60_insn_fixture;

TEST_F(v60_system, ldpr_stpr_and_updpsw)
{
	cpu.m_reg[5] = 0xABCD;
	exec(format2(0x12, reg(5), imm_quick(5)));  // ldpr R5, SBR
	EXPECT_EQ(cpu.m_reg[c::reg_sbr], 0xABCDu);
	exec(format2(0x12, imm(0x7700, 2), imm(1, 2)));  // ldpr #, L0SP: only the stored copy
	EXPECT_EQ(cpu.m_reg[c::reg_l0sp], 0x7700u);
	EXPECT_EQ(cpu.sp(), 0x8000u);
	exec(format2(0x02, imm_quick(8), reg(6)));  // stpr TKCW, R6
	EXPECT_EQ(cpu.m_reg[6], 0xE000u);

	cpu.write_psw(is | el(1) | 0x8);
	// updpsw.w takes the masked bits from the first operand. IE and the low flag bits 0x3 come in,
	// while the level and IS stay even though the mask's top byte is set.
	exec(format2(0x13, imm(0xFF04FFF3, 2), imm(0xFF04000F, 2)));  // updpsw.w
	EXPECT_EQ(cpu.psw(), is | el(1) | 0x00040003u);
	// Z is read from the new low bits.
	EXPECT_EQ(cpu.m_z, 1);
	// The halfword form changes only the low 16 bits, so IE (bit 18) survives the all-ones mask.
	exec(format2(0x4A, imm(0x00000000, 2), imm(0xFFFFFFFF, 2)));  // updpsw.h
	EXPECT_EQ(cpu.psw(), is | el(1) | 0x00040000u);
}

TEST_F(v60_system, inc_dec_test_and_tasi_flags)
{
	struct one {
		const char *name;
		uint8_t opcode;
		uint32_t value, result, flags;
	};
	// Byte and halfword forms change only their low part; inc.b 0xFF, for example, keeps the
	// 0xAAAAAA above it. tasi writes 0xFF into the low byte.
	const one cases[] = {
		{"inc.b 0xFF", 0xD8, 0xAAAAAAFF, 0xAAAAAA00, f_cy | f_z},
		{"inc.b 0x7F", 0xD8, 0x7F, 0x80, f_ov | f_s},
		{"inc.h 0x7FFF", 0xDA, 0x7FFF, 0x8000, f_ov | f_s},
		{"dec.w 0", 0xD4, 0, 0xFFFFFFFF, f_cy | f_s},
		{"dec.h 1", 0xD2, 0x10001, 0x10000, f_z},
		{"dec.b 0x80", 0xD0, 0x80, 0x7F, f_ov},
		{"test.b low byte 0", 0xF0, 0xFF00, 0xFF00, f_z},
		{"test.w negative", 0xF4, 0x80000000, 0x80000000, f_s},
		{"tasi 0", 0xE0, 0x1200, 0x12FF, f_cy},
		{"tasi 0xFF", 0xE0, 0xFF, 0xFF, f_z},
		{"tasi 0x7F", 0xE0, 0x7F, 0xFF, f_cy | f_ov | f_s},
	};
	for (const one &o : cases) {
		SCOPED_TRACE(o.name);
		cpu.m_reg[3] = o.value;
		set_flags(f_cy | f_ov | f_s | f_z);
		// Every case is a 2-byte instruction on R3.
		EXPECT_EQ(exec(format3(o.opcode, reg(3))), 2u);
		EXPECT_EQ(cpu.m_reg[3], o.result);
		EXPECT_EQ(flags(), o.flags);
	}
	// clrtlb decodes its operand for the side effects of its mode.
	cpu.m_reg[3] = 0x4000;
	EXPECT_EQ(exec(format3(0xFE, autoinc(3))), 2u);
	EXPECT_EQ(cpu.m_reg[3], 0x4004u);
}

using v60_ports = v60_insn_fixture;

TEST_F(v60_ports, in_and_out_use_the_io_space)
{
	bus.io_poke32(0x40, 0x11223344);
	cpu.m_reg[4] = 0x40;
	exec(format2(0x24, reg_indirect(4), reg(5)));
	EXPECT_EQ(cpu.m_reg[5], 0x11223344u);
	// in.b from port 0x41 gets the second byte of the little-endian word 0x11223344, which is
	// 0x33.
	exec(format2(0x20, direct(0x41), reg(6)));
	EXPECT_EQ(cpu.m_reg[6], 0x33u);
	cpu.m_reg[7] = 0xBEEF;
	exec(format2(0x23, reg(7), direct(0x80)));
	EXPECT_EQ(cpu.m_io->read16(0x80), 0xBEEF);
	// out writes only the I/O space, so memory at 0x80 stays 0.
	EXPECT_EQ(bus.peek32(0x80), 0u);
}

// The port register of a stalled IN steps once, when the IN completes.
TEST_F(v60_ports, a_stalled_in_retries_and_steps_its_port_register_once)
{
	struct port_case {
		const char *name;
		v60_asm::operand port;
		uint32_t read_at, after;
	};
	const port_case cases[] = {
		{"autoincrement", autoinc(4), 0x40, 0x44},
		{"autodecrement", autodec(4), 0x3C, 0x3C},
		{"register indirect", reg_indirect(4), 0x40, 0x40},
	};
	for (const port_case &p : cases) {
		SCOPED_TRACE(p.name);
		bus.io_poke32(p.read_at, 0xFEEDF00D);
		cpu.m_reg[4] = 0x40;
		cpu.m_reg[5] = 0x5555;
		int stalls = 3;
		// The first three I/O reads set m_stall, which makes the IN retry.
		bus.on_access = [&](const v60_access &a) {
			if (a.slot == v60_access::io_read32 && stalls > 0) {
				stalls--;
				cpu.m_stall = 1;
			}
		};
		const bytes in = format2(0x24, p.port, reg(5));
		bus.load(code, in);
		cpu.pc() = code;
		cpu.m_icount = 0;
		cpu.run(24);  // three stalled attempts at 8 cycles each
		// Each stalled attempt rolls back, leaving PC, the port register and R5 unchanged.
		EXPECT_EQ(cpu.pc(), code);
		EXPECT_EQ(cpu.m_reg[4], 0x40u);
		EXPECT_EQ(cpu.m_reg[5], 0x5555u);
		EXPECT_EQ(cpu.m_stall, 0);
		cpu.step();
		EXPECT_EQ(cpu.pc(), code + in.size());
		// Autoincrement reads at 0x40 and then adds 4, while autodecrement subtracts 4 and reads
		// at 0x3C. Both step the register only once despite three retries.
		EXPECT_EQ(cpu.m_reg[4], p.after);
		EXPECT_EQ(cpu.m_reg[5], 0xFEEDF00Du);
		bus.on_access = nullptr;
	}
}

using v60_system_death = v60_insn_fixture;

TEST_F(v60_system_death, invalid_privileged_operands_and_register_jumps_stop)
{
	// Register code 29 is outside the range LDPR and STPR accept.
	bus.load(code, format2(0x12, reg(1), imm(29, 2)));
	EXPECT_DEATH(cpu.step(), fatal_text("Invalid operand on LDPR PC=1000\n"));
	bus.load(code, format2(0x02, imm(29, 2), reg(1)));
	EXPECT_DEATH(cpu.step(), fatal_text("Invalid operand on STPR PC=1000\n"));
	// Level 4 is out of range for CHLVL.
	bus.load(code, format2(0x4B, imm_quick(4), imm_quick(0)));
	EXPECT_DEATH(cpu.step(), fatal_text("Illegal data field on opCHLVL, PC=1000\n"));
	// jmp and jsr with a plain register operand trip the m_amflag assertion.
	bus.load(code, format3(0xD6, reg(3)));
	EXPECT_DEATH(cpu.step(), "Assertion `m_amflag == 0' failed");
	bus.load(code, format3(0xE8, reg(3)));
	EXPECT_DEATH(cpu.step(), "Assertion `m_amflag == 0' failed");
}

} // namespace
