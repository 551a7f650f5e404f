/*
 * Tests interrupt and NMI entry of the V60 core. The fixture sends every vector through SBR to its
 * own 16-byte slot after handler, fills the code and handler areas with NOPs, and records each
 * entry (vector, old PC, new PC) through m_irq_trace. user_mode has to run before a test raises a
 * line, because it sets the level, IE and the banked stack pointers that entry saves and restores.
 * Maskable requests come through set_irq_line and are checked between instructions. NMIs are acted
 * on inside set_nmi_line itself.
 */
#include "v60_fixture.h"

namespace {

constexpr uint32_t sbr = 0x8000;      // vector table
constexpr uint32_t isp = 0x7F00;      // interrupt stack
// With the default acknowledge, the maskable vector 64 lands at handler + 0x400 and NMI vector 2
// lands at handler + 0x20.
constexpr uint32_t handler = 0x9000;  // every vector leads here, plus 0x10 per vector
// PSW bits: IE gates maskable interrupts, and IS selects the interrupt stack.
constexpr uint32_t ie = 0x00040000, is = 0x10000000;

struct v60_interrupts : v60_fixture {
	struct entry {
		int vector;
		uint32_t old_pc, new_pc;
		bool operator==(const entry &) const = default;
	};
	// Holds one record per m_irq_trace call, in entry order.
	std::vector<entry> entries;

	v60_interrupts()
	{
		// Vector reads below are expected at exactly sbr + 4 * v, so entry has to drop the 0x456.
		cpu.m_reg[v60_cpu::reg_sbr] = sbr | 0x456;  // low bits are not part of the base
		for (uint32_t v = 0; v < 256; v++)
			bus.poke32(sbr + 4 * v, handler + 0x10 * v);
		fill_nops(0x1000, 0x100);
		fill_nops(handler, 0x1000);
		cpu.m_irq_trace = [this](int v, uint32_t o, uint32_t n) { entries.push_back({v, o, n}); };
	}

	// Level el with IS clear and IE set; SP, ISP and the level stack pointers distinct.
	void user_mode(uint32_t el, uint32_t flags = 0)
	{
		// Raw IS is set with SP = ISP first; clearing IS through write_psw then banks 0x7F00 into
		// ISP and switches SP to the level's stack, which the next line overwrites.
		cpu.psw() = is;
		cpu.sp() = isp;
		cpu.write_psw((el << 24) | ie | flags);
		cpu.sp() = 0x6000 + 0x100 * el;
		// The other levels' stack pointers are poisoned, so a wrong bank choice shows up as
		// 0xDEAD000n.
		for (uint32_t i = 0; i < 4; i++)
			if (i != el)
				cpu.m_reg[v60_cpu::reg_l0sp + i] = 0xDEAD0000 + i;
	}
};

TEST_F(v60_interrupts, entry_from_each_level_saves_sp_runs_on_isp_and_returns)
{
	for (uint32_t el = 0; el < 4; el++) {
		SCOPED_TRACE(el);
		entries.clear();
		cpu.pc() = 0x1000;
		user_mode(el, 0);
		// Nonzero flag values pack as single bits, so CY 1 and Z 5 give the 0x9 expected in the
		// saved PSW.
		cpu.m_cy = 1;
		cpu.m_z = 5;
		const uint32_t user_sp = cpu.sp();
		const uint32_t user_psw = (el << 24) | ie | 0x9;  // flags packed as bits

		cpu.set_irq_line(2);
		cpu.run(8);

		ASSERT_EQ(entries.size(), 1u);
		EXPECT_EQ(entries[0], (entry{64, 0x1000, handler + 0x400}));
		EXPECT_TRUE(cpu.m_irq_taken);
		// Line value 2 is a pulse and entry clears it, whereas value 1 in the next test stays
		// held.
		EXPECT_EQ(cpu.m_irq_line, 0);  // a pulse is used up
		EXPECT_EQ(cpu.pc(), handler + 0x400 + 1);  // one NOP of the handler ran
		// Entry sets IS and bit 31, clears IE and the level field, and keeps the flag bits 0x9.
		EXPECT_EQ(cpu.psw(), 0x90000009u);  // the flags stay
		EXPECT_EQ(cpu.m_reg[v60_cpu::reg_l0sp + el], user_sp);
		// The frame is two words on ISP: the PC at the lower address and the old PSW above it.
		EXPECT_EQ(cpu.sp(), isp - 8);
		EXPECT_EQ(bus.peek32(isp - 8), 0x1000u);
		EXPECT_EQ(bus.peek32(isp - 4), user_psw);

		// The return half: pop PC and PSW, and write_psw moves back to the level's stack.
		cpu.pc() = bus.peek32(cpu.sp());
		const uint32_t psw = bus.peek32(cpu.sp() + 4);
		cpu.sp() += 8;
		cpu.write_psw(psw);
		EXPECT_EQ(cpu.sp(), user_sp);
		EXPECT_EQ(cpu.m_reg[v60_cpu::reg_isp], isp);
		EXPECT_EQ(cpu.pc(), 0x1000u);
		// Unpacking keeps each flag as its masked bit, so from 0x9 CY reads 8 and Z reads 1.
		EXPECT_EQ(cpu.m_cy, 8);
		EXPECT_EQ(cpu.m_z, 1);
		cpu.m_irq_taken = false;
	}
}

TEST_F(v60_interrupts, held_line_reenters_once_the_handler_sets_ie)
{
	user_mode(0);
	cpu.set_irq_line(1);
	// The handler's third instruction sets IE while the line is still held.
	cpu.m_insn_hook = [this](uint32_t pc) {
		if (pc == handler + 0x402)
			cpu.write_psw(cpu.psw() | ie);
	};
	// The budget covers five NOPs: 0x400 to 0x402 after the first entry, then 0x400 and 0x401
	// after the second. Entries themselves take nothing from the budget.
	cpu.run(5 * 8);
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0], (entry{64, 0x1000, handler + 0x400}));
	// The hook fires before the instruction at 0x402 runs, but the line is only checked before the
	// next instruction, so the second entry saves handler + 0x403.
	EXPECT_EQ(entries[1], (entry{64, handler + 0x403, handler + 0x400}));
	EXPECT_EQ(cpu.m_irq_line, 1);
	EXPECT_EQ(cpu.pc(), handler + 0x402);
}

TEST_F(v60_interrupts, pulse_waits_while_ie_is_clear_and_is_cleared_when_taken)
{
	user_mode(0);
	cpu.write_psw(cpu.psw() & ~ie);
	cpu.set_irq_line(0x42);
	// Three NOPs run with IE clear, and the pulse stays latched.
	cpu.run(3 * 8);
	EXPECT_TRUE(entries.empty());
	EXPECT_EQ(cpu.m_irq_line, 0x42);
	cpu.m_insn_hook = [this](uint32_t pc) {
		if (pc == 0x1004)
			cpu.write_psw(cpu.psw() | ie);
	};
	cpu.run(3 * 8);
	ASSERT_EQ(entries.size(), 1u);
	// IE is set before 0x1004 executes, which lets the pulse in right after it, at 0x1005.
	EXPECT_EQ(entries[0].old_pc, 0x1005u);
	EXPECT_EQ(cpu.m_irq_line, 0);
}

TEST_F(v60_interrupts, vector_is_64_plus_the_acknowledge_result)
{
	user_mode(1);
	cpu.m_irq_ack = [] { return 1; };
	cpu.set_irq_line(1);
	cpu.check_interrupts();
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].vector, 65);
	// The handler address is read from SBR + 65 * 4 = SBR + 0x104.
	EXPECT_EQ(cpu.pc(), bus.peek32(sbr + 0x104));
}

TEST_F(v60_interrupts, an_exhausted_budget_still_takes_a_pending_interrupt)
{
	user_mode(0);
	// The budget is already 20 cycles overdrawn. run(8) only brings it to -12, yet the entry still
	// happens with no instruction started.
	cpu.m_icount = -20;
	cpu.set_irq_line(1);
	cpu.run(8);
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(cpu.pc(), handler + 0x400);  // nothing executed
	EXPECT_EQ(cpu.m_icount, -12);
}

TEST_F(v60_interrupts, a_line_raised_inside_an_access_acts_after_the_instruction)
{
	user_mode(0);
	// The trigger fires on the byte read at 0x1002, in the middle of that instruction.
	bus.add_trigger({v60_access::read8, 0x1002, -1, 1, -1, 0});
	std::vector<uint32_t> ran;
	cpu.m_insn_hook = [&](uint32_t pc) { ran.push_back(pc); };
	cpu.run(4 * 8);
	ASSERT_EQ(entries.size(), 1u);
	// The instruction at 0x1002 completes before the entry, so the saved PC is the following one.
	EXPECT_EQ(entries[0].old_pc, 0x1003u);
	EXPECT_EQ(bus.peek32(cpu.sp()), 0x1003u);
	EXPECT_EQ(ran, (std::vector<uint32_t>{0x1000, 0x1001, 0x1002, handler + 0x400}));
}

TEST_F(v60_interrupts, step_takes_a_pending_interrupt_first)
{
	user_mode(0);
	cpu.set_irq_line(1);
	// step returns the PC of the instruction it executed, here the handler's first NOP.
	EXPECT_EQ(cpu.step(), handler + 0x400);
	EXPECT_EQ(cpu.pc(), handler + 0x401);
}

TEST_F(v60_interrupts, nmi_enters_on_rising_edges_whatever_ie)
{
	user_mode(2);
	cpu.write_psw(cpu.psw() & ~ie);
	cpu.set_nmi_line(1);
	// A second 1 while the line is already high is not a new edge.
	cpu.set_nmi_line(1);
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0], (entry{2, 0x1000, handler + 0x20}));
	EXPECT_EQ(cpu.psw() & is, is);
	cpu.set_nmi_line(0);
	EXPECT_EQ(cpu.m_nmi_line, 0);
	cpu.set_nmi_line(1);
	EXPECT_EQ(entries.size(), 2u);
	cpu.set_nmi_line(7);  // anything but 1 releases
	EXPECT_EQ(cpu.m_nmi_line, 0);
	EXPECT_EQ(entries.size(), 2u);
}

TEST_F(v60_interrupts, entry_writes_the_frame_through_the_program_space)
{
	user_mode(0);
	// The frame writes land at 0xC and 0x8 because the program space keeps 24 address bits, while
	// SP itself keeps the full 0x01000008.
	cpu.m_reg[v60_cpu::reg_isp] = 0x01000010;  // above 24 bits: the space masks it
	bus.log.clear();
	cpu.enter_interrupt(70);
	// Entry writes the PSW first at ISP - 4, then the PC, then reads the vector. With user_mode(0)
	// and no flags, the saved PSW is just IE.
	const std::vector<v60_access> expected{
		{v60_access::write32, 0x00000C, ie},
		{v60_access::write32, 0x000008, 0x1000},
		{v60_access::read32, sbr + 4 * 70, handler + 0x10 * 70},
	};
	EXPECT_EQ(bus.log, expected);
	EXPECT_EQ(cpu.sp(), 0x01000008u);
}

} // namespace
