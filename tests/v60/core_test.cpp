/*
 * Checks the bus defaults, address masking and the core's construction, reset, cycle loop, PSW
 * handling and logging helpers against fixed expected state. The byte-logging bus shows that the
 * default wide slots are built from byte calls in little-endian order and wrap at 16 MiB, while
 * address_space cuts addresses to 24 bits before choosing program or I/O slots. Fixture tests get
 * a core on a logging bus; plain tests build a flat bus and a core and call reset first.
 * Logging-bus triggers charge cycles, stall or raise lines from inside an access.
 */
#include "v60_fixture.h"

#include <cstdlib>

namespace {

// Overrides only the byte slots and remembers what they were asked.
struct byte_log_bus : v60_flat_bus {
	// Each byte slot records its arguments and then forwards to the flat bus, so wide defaults
	// built on them leave a trace of byte calls.
	std::vector<std::pair<uint32_t, int>> writes;  // address, data
	std::vector<uint32_t> reads;
	uint8_t read8(uint32_t a) override { reads.push_back(a); return v60_flat_bus::read8(a); }
	void write8(uint32_t a, uint8_t d) override { writes.push_back({a, d}); v60_flat_bus::write8(a, d); }
};

TEST(v60_bus_defaults, wide_accesses_are_little_endian_in_byte_order)
{
	byte_log_bus bus;
	bus.write32(0x100, 0x11223344);
	const std::vector<std::pair<uint32_t, int>> order{{0x100, 0x44}, {0x101, 0x33}, {0x102, 0x22}, {0x103, 0x11}};
	EXPECT_EQ(bus.writes, order);
	// 0x33 at 0x101 is the low byte and 0x22 at 0x102 the high one.
	EXPECT_EQ(bus.read16(0x101), 0x2233);
	EXPECT_EQ(bus.read32(0x100), 0x11223344u);
	bus.writes.clear();
	bus.write16(0x200, 0xBEEF);
	const std::vector<std::pair<uint32_t, int>> order16{{0x200, 0xEF}, {0x201, 0xBE}};
	EXPECT_EQ(bus.writes, order16);
}

TEST(v60_bus_defaults, wide_access_at_top_of_space_wraps_instead_of_passing_16_mib)
{
	byte_log_bus bus;
	bus.write8(0xFFFFFF, 0xAA);
	bus.write8(0x000000, 0xBB);
	bus.write8(0x000001, 0xCC);
	bus.write8(0x000002, 0xDD);
	bus.reads.clear();
	// Address 0xFFFFFF + 1 wraps to 0: 0xAA low, 0xBB high.
	EXPECT_EQ(bus.read16(0xFFFFFF), 0xBBAA);
	EXPECT_EQ(bus.read32(0xFFFFFF), 0xDDCCBBAAu);
	for (uint32_t a : bus.reads)
		EXPECT_LT(a, 0x1000000u);
	bus.writes.clear();
	bus.write32(0xFFFFFE, 0x01020304);
	for (const auto &w : bus.writes)
		EXPECT_LT(w.first, 0x1000000u);
	EXPECT_EQ(bus.peek8(0xFFFFFE), 0x04);
	EXPECT_EQ(bus.peek8(0x000001), 0x01);
}

TEST(v60_bus_defaults, io_space_reads_all_ones_and_drops_writes)
{
	byte_log_bus bus;
	bus.io_write8(0x10, 0x12);
	bus.io_write16(0x10, 0x1234);
	bus.io_write32(0x10, 0x12345678);
	EXPECT_EQ(bus.io_read8(0x10), 0xFF);
	EXPECT_EQ(bus.io_read16(0x10), 0xFFFF);
	EXPECT_EQ(bus.io_read32(0x10), 0xFFFFFFFFu);
	// The I/O defaults never reach the byte slots, so memory at 0x10 stays 0.
	EXPECT_TRUE(bus.writes.empty());
	EXPECT_EQ(bus.peek32(0x10), 0u);
}

TEST(v60_address_space, masks_to_24_bits_and_picks_program_or_io_slots)
{
	v60_logging_bus bus;
	// The second field selects the I/O slots; the top 8 bits are dropped, so 0x80FFFFFC becomes
	// 0xFFFFFC.
	const address_space program{&bus, false}, io{&bus, true};
	program.read32(0x12345678);
	program.write16(0xFF000010, 0xABCD);
	io.read8(0x01000020);
	io.write32(0x80FFFFFC, 7);
	const std::vector<v60_access> expected{
		{v60_access::read32, 0x345678, 0},
		{v60_access::write16, 0x000010, 0xABCD},
		{v60_access::io_read8, 0x000020, 0},
		{v60_access::io_write32, 0xFFFFFC, 7},
	};
	EXPECT_EQ(bus.log, expected);
}

using v60_state = v60_fixture;

TEST_F(v60_state, construction_points_the_core_into_itself)
{
	EXPECT_EQ(cpu.m_icount_ptr, &cpu.m_icount);
	EXPECT_EQ(cpu.m_bus, &bus);
	EXPECT_EQ(cpu.m_program, &cpu.m_program_space);
	EXPECT_EQ(cpu.m_io, &cpu.m_io_space);
	EXPECT_FALSE(cpu.m_program_space.io);
	EXPECT_TRUE(cpu.m_io_space.io);
	EXPECT_EQ(cpu.m_start_pc, 0xFFFFFFF0u);
	EXPECT_FALSE(cpu.m_irq_ack || cpu.m_insn_hook || cpu.m_irq_trace);
}

TEST_F(v60_state, reset_sets_the_documented_state_and_keeps_the_rest)
{
	for (auto &r : cpu.m_reg)
		r = 0xDEADBEEF;
	cpu.m_cy = cpu.m_ov = cpu.m_s = cpu.m_z = 1;
	cpu.m_irq_line = 2;
	cpu.m_nmi_line = 1;
	cpu.m_icount = 77;
	cpu.m_stall = 1;
	cpu.m_amresult = cpu.m_op1 = cpu.m_len2 = 5;
	cpu.m_opsize = cpu.m_modebyte2 = cpu.m_amwrite8 = 9;
	cpu.m_ppc = 0x1234;
	cpu.m_irq_taken = true;
	int32_t other = 0;
	cpu.m_icount_ptr = &other;

	// Reset zeroes every register except the six with listed values, and leaves m_ppc, m_irq_taken
	// and m_icount_ptr as they were.
	cpu.reset();

	for (uint32_t i = 0; i < v60_cpu::reg_count; i++) {
		uint32_t expected = 0;
		switch (i) {
		case v60_cpu::reg_pc: expected = 0xFFFFF0; break;
		case v60_cpu::reg_psw: expected = 0x10000000; break;
		case v60_cpu::reg_sycw: expected = 0x70; break;
		case v60_cpu::reg_tkcw: expected = 0xE000; break;
		case v60_cpu::reg_pir: expected = 0x6000; break;
		case v60_cpu::reg_psw2: expected = 0xF002; break;
		}
		EXPECT_EQ(cpu.m_reg[i], expected) << "register " << i;
	}
	EXPECT_EQ(cpu.m_cy | cpu.m_ov | cpu.m_s | cpu.m_z, 0);
	EXPECT_EQ(cpu.m_irq_line | cpu.m_nmi_line, 0);
	EXPECT_EQ(cpu.m_icount, 0);
	EXPECT_EQ(cpu.m_stall, 0);
	EXPECT_EQ(cpu.m_amresult | cpu.m_op1 | cpu.m_len2, 0u);
	EXPECT_EQ(cpu.m_opsize | cpu.m_modebyte2 | cpu.m_amwrite8, 0);
	EXPECT_EQ(cpu.m_ppc, 0x1234u);
	EXPECT_TRUE(cpu.m_irq_taken);
	EXPECT_EQ(cpu.m_icount_ptr, &other);
}

using v60_run = v60_fixture;

TEST_F(v60_run, a_line_of_656_cycles_runs_82_instructions_and_carries_the_rest)
{
	fill_nops(0x1000, 0x4000);
	// Each NOP is one byte and costs 8 cycles, so 656 / 8 = 82 instructions end exactly on budget.
	EXPECT_EQ(cpu.run(656), 656);
	EXPECT_EQ(cpu.pc(), 0x1000u + 82);
	EXPECT_EQ(cpu.m_icount, 0);

	// 650 is not a multiple of 8: the overshoot carries into the next call.
	uint32_t pc = cpu.pc();
	// Each call overshoots by at most 7 cycles, and that debt lowers the next call's budget, so
	// eight calls of 650 run exactly 5200 / 8 = 650 NOPs.
	for (int line = 0; line < 8; line++) {
		cpu.run(650);
		EXPECT_LE(cpu.m_icount, 0);
		EXPECT_GT(cpu.m_icount, -8);
	}
	EXPECT_EQ(cpu.pc() - pc, 650u);  // 8 × 650 cycles = 650 instructions
	EXPECT_EQ(cpu.m_ppc, cpu.pc() - 1);
}

TEST_F(v60_run, hook_sees_every_pc_and_step_counts_no_cycles)
{
	fill_nops(0x1000, 16);
	std::vector<uint32_t> seen;
	cpu.m_insn_hook = [&](uint32_t pc) { seen.push_back(pc); };
	cpu.run(24);
	// 24 cycles run three NOPs, and the hook sees each PC in order.
	EXPECT_EQ(seen, (std::vector<uint32_t>{0x1000, 0x1001, 0x1002}));

	const int32_t before = cpu.m_icount;
	// step returns the PC of the instruction it ran, leaves m_icount alone and does not call the
	// hook.
	EXPECT_EQ(cpu.step(), 0x1003u);
	EXPECT_EQ(cpu.pc(), 0x1004u);
	EXPECT_EQ(cpu.m_icount, before);
	EXPECT_EQ(seen.size(), 3u);
}

TEST_F(v60_run, opcode_fetch_goes_through_the_bus_unmasked)
{
	cpu.pc() = 0x01001000;
	fill_nops(0x1000, 4);
	bus.log.clear();
	cpu.step();
	ASSERT_FALSE(bus.log.empty());
	// The fetch reaches the bus with bit 24 still set, unlike address_space accesses.
	EXPECT_EQ(bus.log[0], (v60_access{v60_access::read8, 0x01001000, nop}));
}

TEST_F(v60_run, cycles_charged_from_inside_an_access_shorten_the_line)
{
	fill_nops(0x1000, 64);
	bus.add_trigger({v60_access::read8, 0x1001, -1, -1, -1, 5});
	cpu.run(32);
	// The 5 cycles come off the same budget as the instructions' 8 each.
	EXPECT_EQ(cpu.pc(), 0x1004u);
	// Four NOPs spend the 32 cycles and the trigger 5 more, leaving -5, and the run stops at
	// 0x1004.
	EXPECT_EQ(cpu.m_icount, 32 - 4 * 8 - 5);
}

TEST(v60_psw, pack_reduces_flag_bytes_to_bits)
{
	v60_flat_bus bus;
	v60_cpu cpu(bus);
	cpu.reset();
	cpu.psw() = 0x1234567F;
	cpu.m_cy = 0x80;
	cpu.m_ov = 0;
	cpu.m_s = 1;
	cpu.m_z = 0;
	// The low nibble takes one bit per nonzero flag byte, CY as 8 and S as 2, so 0x...F becomes
	// 0x...A; the packed value is also stored back in PSW.
	EXPECT_EQ(cpu.pack_psw(), 0x1234567Au);
	EXPECT_EQ(cpu.psw(), 0x1234567Au);
}

// Stack pointers before the write: SP, ISP, L0SP-L3SP each distinct.
struct banking_case {
	const char *name;
	uint32_t old_psw, new_psw;
	uint32_t sp;                  // expected SP afterwards
	int saved_into;               // register index that received the old SP, or -1
};

// Distinct pointer values make any swapped or lost stack pointer visible; bit 28 is the
// interrupt-stack flag and el places a level at bit 24.
constexpr uint32_t sp0 = 0xA000, isp0 = 0xB000, lsp0[4] = {0xC000, 0xC100, 0xC200, 0xC300};
constexpr uint32_t is = 0x10000000;
constexpr uint32_t el(uint32_t n) { return n << 24; }

// Leaving the interrupt stack saves SP into ISP and loads the new level's LnSP; entering it saves
// into the old level's LnSP and loads ISP; a level change off it swaps level pointers; all else
// moves nothing.
const banking_case banking_cases[] = {
	{"leave interrupt stack to level 0", is, el(0), lsp0[0], v60_cpu::reg_isp},
	{"leave interrupt stack to level 3", is | el(1), el(3), lsp0[3], v60_cpu::reg_isp},
	{"enter interrupt stack from level 2", el(2), is | el(2), isp0, v60_cpu::reg_l2sp},
	{"enter interrupt stack and change level", el(1), is | el(0), isp0, v60_cpu::reg_l1sp},
	{"change level off the interrupt stack", el(0), el(3), lsp0[3], v60_cpu::reg_l0sp},
	{"change level 3 to 1", el(3), el(1), lsp0[1], v60_cpu::reg_l3sp},
	{"change level on the interrupt stack moves nothing", is | el(0), is | el(2), sp0, -1},
	{"flags only", el(1) | 0x5, el(1) | 0xA, sp0, -1},
	{"other bits only", is, is | 0x00040000, sp0, -1},
};

TEST(v60_psw, write_psw_banks_stack_pointers_by_its_rules)
{
	for (const banking_case &c : banking_cases) {
		SCOPED_TRACE(c.name);
		v60_flat_bus bus;
		v60_cpu cpu(bus);
		cpu.reset();
		cpu.psw() = c.old_psw;
		cpu.sp() = sp0;
		cpu.m_reg[v60_cpu::reg_isp] = isp0;
		for (int i = 0; i < 4; i++)
			cpu.m_reg[v60_cpu::reg_l0sp + i] = lsp0[i];

		cpu.write_psw(c.new_psw);

		EXPECT_EQ(cpu.psw(), c.new_psw);
		EXPECT_EQ(cpu.sp(), c.sp);
		const uint32_t before[5] = {isp0, lsp0[0], lsp0[1], lsp0[2], lsp0[3]};
		for (int i = 0; i < 5; i++) {
			const int index = v60_cpu::reg_isp + i;
			EXPECT_EQ(cpu.m_reg[index], index == c.saved_into ? sp0 : before[i]) << "register " << index;
		}
	}
}

TEST(v60_psw, write_psw_loads_flag_bytes_with_the_bit_values)
{
	v60_flat_bus bus;
	v60_cpu cpu(bus);
	cpu.reset();
	cpu.write_psw(0x1000000F);
	EXPECT_EQ(cpu.m_cy, 8);
	EXPECT_EQ(cpu.m_ov, 4);
	EXPECT_EQ(cpu.m_s, 2);
	EXPECT_EQ(cpu.m_z, 1);
	cpu.write_psw(0x10000005);
	EXPECT_EQ(cpu.m_cy, 0);
	EXPECT_EQ(cpu.m_ov, 4);
	EXPECT_EQ(cpu.m_s, 0);
	EXPECT_EQ(cpu.m_z, 1);
}

TEST(v60_psw, exception_psw_and_sp_helpers_follow_the_banking_rule)
{
	v60_flat_bus bus;
	v60_cpu cpu(bus);
	cpu.reset();
	cpu.write_psw(el(2) | 0x00070000 | 0x28000000);  // level 2, bits 16-18, 27, 29 set
	cpu.sp() = sp0;
	cpu.m_reg[v60_cpu::reg_isp] = isp0;
	cpu.m_z = 1;
	// Going from level 2 to the interrupt stack at level 1: the returned PSW has Z packed into bit
	// 0, the new PSW keeps only Z beside bit 31, IS and level 1, and SP is saved into L2SP and
	// reloaded from ISP.
	const uint32_t old = cpu.exception_psw(true, 1);
	EXPECT_EQ(old, el(2) | 0x00070000u | 0x28000000u | 1u);
	EXPECT_EQ(cpu.psw(), 0x80000000u | is | el(1) | 1u);
	EXPECT_EQ(cpu.m_reg[v60_cpu::reg_l2sp], sp0);
	EXPECT_EQ(cpu.sp(), isp0);

	cpu.sp() = 0x1234;
	// With IS set, save_sp writes ISP; with IS clear, load_sp and save_sp use the LnSP of the
	// current level.
	cpu.save_sp();
	EXPECT_EQ(cpu.m_reg[v60_cpu::reg_isp], 0x1234u);
	cpu.psw() = el(3);
	cpu.m_reg[v60_cpu::reg_l3sp] = 0x5678;
	cpu.load_sp();
	EXPECT_EQ(cpu.sp(), 0x5678u);
	cpu.sp() = 0x9ABC;
	cpu.save_sp();
	EXPECT_EQ(cpu.m_reg[v60_cpu::reg_l3sp], 0x9ABCu);
}

TEST(v60_printers, debug_log_prints_only_while_v60_log_is_set)
{
	unsetenv("V60_LOG");
	testing::internal::CaptureStderr();
	v60_debug_log("quiet %d", 1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	// An empty value still counts as set, and the message is printed without a newline.
	setenv("V60_LOG", "", 1);
	testing::internal::CaptureStderr();
	v60_debug_log("loud %x", 0xAB);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud ab");
	unsetenv("V60_LOG");
}

TEST(v60_printers_death, fatal_adds_one_newline_and_aborts)
{
	EXPECT_DEATH(v60_fatal("stop %d at %s\n", 5, "here"), fatal_text("stop 5 at here\n"));
}

TEST(v60_printers_death, checks_stop_in_every_build_type)
{
	const int zero = 0;
	EXPECT_DEATH(V60_CHECK(zero == 1), "Assertion `zero == 1' failed");
}

} // namespace

namespace {

TEST(v60_logging_bus, acts_on_the_core_from_inside_an_access)
{
	v60_logging_bus bus;
	v60_cpu cpu(bus);
	bus.attach(&cpu);
	cpu.reset();
	// As the checks below show, the third and fourth fields set m_stall and m_irq_line and the
	// last charges 3 cycles.
	bus.add_trigger({v60_access::io_read32, 0x40, 1, 1, -1, 3});
	cpu.m_io->read32(0x40);
	EXPECT_EQ(cpu.m_stall, 1);
	EXPECT_EQ(cpu.m_irq_line, 1);
	EXPECT_EQ(cpu.m_icount, -3);
	// Both accesses are logged, but only the matching address fires.
	cpu.m_io->read32(0x44);  // another address: nothing more
	EXPECT_EQ(cpu.m_icount, -3);
	EXPECT_EQ(bus.log.size(), 2u);
}

} // namespace
