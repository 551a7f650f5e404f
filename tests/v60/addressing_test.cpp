/*
 * Drives the V60 core's five operand decoders (read, address, write, bit read, bit address) one
 * addressing field at a time. It checks the length each returns, the result, flag and bit offset
 * it leaves in the CPU, and the bus accesses it logs. A decoder owns a logging bus and a reset CPU
 * over memory filled with a known byte pattern, pointer words for the indirect modes and fixed
 * registers. Its decode method places the field, sets m_modeaddr, m_modebit and m_opsize, clears
 * the log and calls one family. Table-driven tests feed memory, autoincrement and autodecrement,
 * register, immediate and invalid encodings. After most decodes the byte following the field is
 * decoded as R7, which shows the returned length was right.
 */
#include "v60_encoder.h"
#include "v60_fixture.h"

#include <cstdlib>
#include <optional>

namespace {

using namespace v60_asm;
using c = v60_cpu;

// Each decoder starts the program counter here, and PC-relative cases measure from it; for example
// Disp16[PC] with 0x1000 gives 0x2000.
constexpr uint32_t pc0 = 0x1000;
constexpr uint32_t field_at = pc0 + 2;  // where an instruction's first field sits
constexpr uint8_t second_field = 0x67;  // register R7 with m = 1

// Registers the cases rely on.
constexpr uint32_t r1 = 0x2000, r2 = 0x3000, r3 = 5, r4 = 0xFFFFFFFF, r5 = 0x89ABCDEF, r6 = 0x4000;

// Built fresh for each case, since a decode changes registers, memory and the CPU's operand
// fields.
struct decoder {
	v60_logging_bus bus;
	v60_cpu cpu{bus};

	decoder()
	{
		bus.attach(&cpu);
		cpu.reset();
		// Every byte of the low 32 KiB gets a value derived from its address, so a read at any
		// effective address has a known expectation and neighbouring bytes differ.
		std::vector<uint8_t> pattern(0x8000);
		for (uint32_t a = 0; a < pattern.size(); a++)
			pattern[a] = uint8_t(a * 7 + (a >> 8) + 0x5A);
		bus.load(0, pattern);
		// Pointer words of the indirect modes.
		const std::pair<uint32_t, uint32_t> pointers[] = {
			{0x2010, 0x5000}, {0x1FF0, 0x5100}, {0x2020, 0x5200}, {0x3008, 0x6000},
			{0x3010, 0x6100}, {0x3018, 0x6200}, {0x1040, 0x6300}, {0x1044, 0x6400},
			{0x1048, 0x6500}, {0x7000, 0x6600},
		};
		// Written after the pattern, so they replace it at those words; for example r1 + 0x10 =
		// 0x2010 holds 0x5000, the target of [Disp8[R]] with 0x10.
		for (const auto &[a, v] : pointers)
			bus.poke32(a, v);
		cpu.pc() = pc0;
		// These match the r1..r6 constants the tables compute from; R3 = 5 and R4 = 0xFFFFFFFF
		// serve as indexes 5 and -1.
		cpu.m_reg[1] = r1;
		cpu.m_reg[2] = r2;
		cpu.m_reg[3] = r3;
		cpu.m_reg[4] = r4;
		cpu.m_reg[5] = r5;
		cpu.m_reg[6] = r6;
	}

	// Places the field with a register operand right behind it.
	void place(const operand &op)
	{
		// The field's bytes go at field_at, followed by second_field, so a decode that claims too
		// many or too few bytes makes the following field land on the wrong byte.
		std::vector<uint8_t> b = op.field;
		b.push_back(second_field);
		bus.load(field_at, b);
	}

	uint32_t decode(int family, const operand &op, uint8_t size)
	{
		// Placing first lets the decode fetch the field, and the log is cleared after that so it
		// holds only the decode's own accesses.
		place(op);
		cpu.m_modeaddr = field_at;
		cpu.m_modebit = op.m ? 0x40 : 0;  // any non-zero value counts
		cpu.m_opsize = size;
		bus.log.clear();
		// Any family value not named here, including am_bit_address, goes to the bit-address
		// decoder.
		switch (family) {
		case c::am_read: return cpu.read_am();
		case c::am_address: return cpu.read_am_address();
		case c::am_write: return cpu.write_am();
		case c::am_bit_read: return cpu.bit_read_am();
		default: return cpu.bit_read_am_address();
		}
	}

	// The operand after this one must be the register: a wrong length misplaces it.
	void expect_next_is_register(uint32_t length)
	{
		// Decodes with m = 1 at the byte just past the field; for a register the address family
		// yields length 1, its number in m_amresult and m_amflag 1, as register_operands also
		// shows.
		cpu.m_modeaddr = field_at + length;
		cpu.m_modebit = 1;
		cpu.m_opsize = 2;
		EXPECT_EQ(cpu.read_am_address(), 1u);
		EXPECT_EQ(cpu.m_amresult, 7u);
		EXPECT_EQ(cpu.m_amflag, 1);
	}

	uint32_t memory(uint32_t a, uint8_t size) const
	{
		// Addresses are taken modulo 24 bits and the word is narrowed by size code 0 or 1; any
		// larger size returns the full word.
		const uint32_t w = bus.peek32(a & 0xFFFFFF);
		return size == 0 ? w & 0xFF : size == 1 ? w & 0xFFFF : w;
	}

	std::vector<v60_access> writes() const
	{
		std::vector<v60_access> out;
		// Only write slots count; reads, including the decode's own field fetches, are left out.
		for (const v60_access &a : bus.log)
			if (a.slot == v60_access::write8 || a.slot == v60_access::write16 || a.slot == v60_access::write32)
				out.push_back(a);
		return out;
	}
};

// One memory addressing mode with expectations for all five families; size is the operand size for
// read, address and write, and length counts the mode byte plus any displacement or address bytes.
struct memory_case {
	const char *name;
	operand op;
	uint8_t size;
	uint32_t length;
	uint32_t ea;                   // read, address and write families
	// The bit-read expectations take the displacement or index as unsigned at its width, split
	// into a byte part (>> 3) and a bit part (& 7); for example Disp8[R] 0xFF gives r1 + 0x1F =
	// 0x201F with offset 7, and Disp32[PC] -0x800 gives 0x1000 + 0x1FFFFF00 = 0x20000F00.
	uint32_t bit_a, bit_offset;    // bit read: the word's address and the offset in it
	// Bit address keeps the base as it is and hands over the full sign-extended displacement or
	// index as the offset, for example 0xFFFFFFFF for Disp8 0xFF.
	uint32_t base, base_offset;    // bit address
};

// Indexed rows scale the index by the operand size: Disp8[B](X) with R3 = 5 and disp 4 gives
// 0x3004 plus 5, 10 or 20 for byte, halfword or word, and [B](X) with R4 = -1 at word size gives
// 0x3000 - 4 = 0x2FFC.
const memory_case memory_cases[] = {
	{"Disp8[R]", disp_r(1, 0x10, 8), 2, 2, 0x2010, 0x2002, 0, r1, 0x10},
	{"Disp8[R] 0xFF", disp_r(1, -1, 8), 0, 2, 0x1FFF, 0x201F, 7, r1, 0xFFFFFFFF},
	{"Disp16[R]", disp_r(1, -0x100, 16), 1, 3, 0x1F00, 0x3FE0, 0, r1, 0xFFFFFF00},
	{"Disp32[R]", disp_r(1, 0x12345, 32), 2, 5, 0x14345, 0x4468, 5, r1, 0x12345},
	{"[R]", reg_indirect(1), 0, 1, r1, r1, 0, r1, 0},
	{"[Disp8[R]]", disp_indirect_r(1, 0x10, 8), 2, 2, 0x5000, 0x5000, 0, 0x5000, 0},
	{"[Disp16[R]]", disp_indirect_r(1, -0x10, 16), 1, 3, 0x5100, 0x5100, 0, 0x5100, 0},
	{"[Disp32[R]]", disp_indirect_r(1, 0x20, 32), 0, 5, 0x5200, 0x5200, 0, 0x5200, 0},
	{"Disp8[Disp8[R]]", dbl_disp_r(1, 0x10, 0x0C, 8), 2, 3, 0x500C, 0x5001, 4, 0x5000, 0x0C},
	{"Disp8[Disp8[R]] 0xFF", dbl_disp_r(1, 0x10, -1, 8), 0, 3, 0x4FFF, 0x501F, 7, 0x5000, 0xFFFFFFFF},
	{"Disp16[Disp16[R]]", dbl_disp_r(1, -0x10, 0x100, 16), 1, 5, 0x5200, 0x5120, 0, 0x5100, 0x100},
	{"Disp32[Disp32[R]]", dbl_disp_r(1, 0x20, -8, 32), 2, 9, 0x51F8, 0x200051FF, 0, 0x5200, 0xFFFFFFF8},
	{"Disp8[B](X) byte", disp_r_indexed(2, 3, 4, 8), 0, 3, 0x3009, 0x3004, 5, 0x3004, 5},
	{"Disp8[B](X) halfword", disp_r_indexed(2, 3, 4, 8), 1, 3, 0x300E, 0x3004, 5, 0x3004, 5},
	{"Disp8[B](X) word", disp_r_indexed(2, 3, 4, 8), 2, 3, 0x3018, 0x3004, 5, 0x3004, 5},
	{"[B](X) X = -1", reg_indirect_indexed(2, 4), 2, 2, 0x2FFC, 0x20002FFF, 7, r2, 0xFFFFFFFF},
	{"Disp16[B](X)", disp_r_indexed(2, 3, 0x100, 16), 1, 4, 0x310A, 0x3100, 5, 0x3100, 5},
	{"Disp32[B](X)", disp_r_indexed(2, 3, -0x100, 32), 2, 6, 0x2F14, 0x2F00, 5, 0x2F00, 5},
	{"[Disp8[B]](X)", disp_indirect_r_indexed(2, 3, 8, 8), 2, 3, 0x6014, 0x6000, 5, 0x6000, 5},
	{"[Disp16[B]](X)", disp_indirect_r_indexed(2, 3, 0x10, 16), 0, 4, 0x6105, 0x6100, 5, 0x6100, 5},
	{"[Disp32[B]](X) X = -1", disp_indirect_r_indexed(2, 4, 0x18, 32), 1, 6, 0x61FE, 0x200061FF, 7, 0x6200, 0xFFFFFFFF},
	{"Disp8[PC] 0", disp_pc(0, 8), 2, 2, pc0, pc0, 0, pc0, 0},
	{"Disp8[PC] 0xFF", disp_pc(-1, 8), 0, 2, pc0 - 1, pc0 + 31, 7, pc0, 0xFFFFFFFF},
	{"Disp16[PC]", disp_pc(0x1000, 16), 1, 3, 0x2000, 0x1200, 0, pc0, 0x1000},
	{"Disp32[PC]", disp_pc(-0x800, 32), 2, 5, 0x800, 0x20000F00, 0, pc0, 0xFFFFF800},
	{"direct", direct(0x7000), 2, 5, 0x7000, 0x7000, 0, 0x7000, 0},
	{"[Disp8[PC]]", disp_indirect_pc(0x40, 8), 2, 2, 0x6300, 0x6300, 0, 0x6300, 0},
	{"[Disp16[PC]]", disp_indirect_pc(0x44, 16), 1, 3, 0x6400, 0x6400, 0, 0x6400, 0},
	{"[Disp32[PC]]", disp_indirect_pc(0x48, 32), 0, 5, 0x6500, 0x6500, 0, 0x6500, 0},
	{"[direct]", direct_deferred(0x7000), 2, 5, 0x6600, 0x6600, 0, 0x6600, 0},
	{"Disp8[Disp8[PC]]", dbl_disp_pc(0x40, 0x10, 8), 2, 3, 0x6310, 0x6302, 0, 0x6300, 0x10},
	{"Disp16[Disp16[PC]]", dbl_disp_pc(0x44, -2, 16), 1, 5, 0x63FE, 0x83FF, 6, 0x6400, 0xFFFFFFFE},
	{"Disp32[Disp32[PC]]", dbl_disp_pc(0x48, 0x100, 32), 0, 9, 0x6600, 0x6520, 0, 0x6500, 0x100},
	{"Disp8[PC](X)", disp_pc_indexed(3, 0x20, 8), 2, 3, 0x1034, 0x1020, 5, 0x1020, 5},
	{"Disp16[PC](X)", disp_pc_indexed(3, 0x200, 16), 0, 4, 0x1205, 0x1200, 5, 0x1200, 5},
	{"Disp32[PC](X) X = -1", disp_pc_indexed(4, 0x300, 32), 1, 6, 0x12FE, 0x200012FF, 7, 0x1300, 0xFFFFFFFF},
	{"direct(X)", direct_indexed(3, 0x7000), 2, 6, 0x7014, 0x7000, 5, 0x7000, 5},
	{"[Disp8[PC]](X)", disp_indirect_pc_indexed(3, 0x40, 8), 1, 3, 0x630A, 0x6300, 5, 0x6300, 5},
	{"[Disp16[PC]](X)", disp_indirect_pc_indexed(3, 0x44, 16), 2, 4, 0x6414, 0x6400, 5, 0x6400, 5},
	{"[Disp32[PC]](X)", disp_indirect_pc_indexed(3, 0x48, 32), 0, 6, 0x6505, 0x6500, 5, 0x6500, 5},
	{"[direct](X)", direct_deferred_indexed(3, 0x7000), 2, 6, 0x6614, 0x6600, 5, 0x6600, 5},
};

// What one decode must leave behind; m_amflag starts as amflag_before.
struct outcome {
	uint32_t result;
	// A before value of 0x5A is a marker that read and write must leave alone; the address
	// families start from 1 and must clear it to 0.
	uint8_t amflag_before, amflag_after;
	// Empty when the family sets no bit offset, so none is checked.
	std::optional<uint32_t> bit_offset;
};

void check(decoder &d, int family, const memory_case &m, uint8_t size, const outcome &o)
{
	d.cpu.m_amflag = o.amflag_before;
	EXPECT_EQ(d.decode(family, m.op, size), m.length);
	EXPECT_EQ(d.cpu.m_amresult, o.result);
	EXPECT_EQ(d.cpu.m_amflag, o.amflag_after);
	EXPECT_EQ(d.cpu.m_modebit, m.op.m ? 1 : 0);  // stored back as 0 or 1
	if (o.bit_offset) {
		EXPECT_EQ(d.cpu.m_ambitoffset, *o.bit_offset);
	}
	// Done last, because it overwrites m_modeaddr, m_modebit, m_opsize, m_amresult and m_amflag.
	d.expect_next_is_register(m.length);
}

TEST(v60_addressing, memory_modes_in_all_five_families)
{
	for (const memory_case &m : memory_cases) {
		SCOPED_TRACE(m.name);
		{
			SCOPED_TRACE("read");
			decoder d;
			d.place(m.op);  // the operand may read its own bytes
			// The expectation is read after place, because PC-relative modes such as Disp8[PC] 0
			// read the word at pc0, whose third and fourth bytes are the field itself.
			check(d, c::am_read, m, m.size, {d.memory(m.ea, m.size), 0x5A, 0x5A, {}});
			EXPECT_TRUE(d.writes().empty());
		}
		{
			SCOPED_TRACE("address");
			decoder d;
			check(d, c::am_address, m, m.size, {m.ea, 1, 0, {}});
		}
		{
			SCOPED_TRACE("write");
			decoder d;
			// Distinct values per width show which of the three the decoder stored, and the preset
			// m_amresult shows that the write family leaves it untouched.
			d.cpu.m_amwrite8 = 0xA5;
			d.cpu.m_amwrite16 = 0xA55A;
			d.cpu.m_amwrite32 = 0xA55A5AA5;
			d.cpu.m_amresult = 0x11111111;
			check(d, c::am_write, m, m.size, {0x11111111, 0x5A, 0x5A, {}});
			const v60_access::slot_t slot[] = {v60_access::write8, v60_access::write16, v60_access::write32};
			const uint32_t value[] = {0xA5, 0xA55A, 0xA55A5AA5};
			// The register operand after it was decoded too; it writes nothing.
			EXPECT_EQ(d.writes(), (std::vector<v60_access>{{slot[m.size], m.ea & 0xFFFFFF, value[m.size]}}));
		}
		{
			SCOPED_TRACE("bit read");
			decoder d;
			d.place(m.op);
			// Sizes 11 and 10 are bit-operand sizes; the expectation fetches the bit word as 32
			// bits, hence memory(bit_a, 2).
			check(d, c::am_bit_read, m, 11, {d.memory(m.bit_a, 2), 0x5A, 0x5A, m.bit_offset});
		}
		{
			SCOPED_TRACE("bit address");
			decoder d;
			check(d, c::am_bit_address, m, 10, {m.base, 1, 0, m.base_offset});
		}
	}
}

TEST(v60_addressing, doubleword_scales_by_8_in_the_address_family_only)
{
	decoder d;
	// Index R3 = 5 is scaled by 8 for size 3: 0x3000 + 40 = 0x3028.
	EXPECT_EQ(d.decode(c::am_address, reg_indirect_indexed(2, 3), 3), 2u);
	EXPECT_EQ(d.cpu.m_amresult, r2 + 8 * r3);
	d.cpu.m_amresult = 0x12345678;
	EXPECT_EQ(d.decode(c::am_read, reg_indirect_indexed(2, 3), 3), 2u);
	EXPECT_EQ(d.cpu.m_amresult, 0x12345678u);  // nothing read
	EXPECT_EQ(d.decode(c::am_write, reg_indirect_indexed(2, 3), 3), 2u);
	EXPECT_TRUE(d.writes().empty());
	// A bit-operand size has no scale: the address decoder keeps its old result.
	EXPECT_EQ(d.decode(c::am_address, disp_r_indexed(2, 3, 4, 8), 10), 3u);
	EXPECT_EQ(d.cpu.m_amresult, 0x12345678u);
}

TEST(v60_addressing, bit_read_fetches_disp8_r_through_the_program_space)
{
	decoder d;
	// Setting bit 24 on both the PC and the field address shows which fetches keep the high byte
	// and which drop it.
	d.cpu.pc() = 0x01000000 | pc0;
	d.place(disp_r(1, 0x10, 8));
	for (int family : {c::am_read, c::am_bit_read}) {
		d.cpu.m_modeaddr = 0x01000000 | field_at;
		d.cpu.m_modebit = 0;
		d.cpu.m_opsize = 2;
		d.bus.log.clear();
		family == c::am_read ? d.cpu.read_am() : d.cpu.bit_read_am();
		ASSERT_GE(d.bus.log.size(), 2u);
		EXPECT_EQ(d.bus.log[0].address, 0x01000000 | field_at);  // mode byte: unmasked
		// The displacement byte keeps the high byte under read but loses it under bit read.
		EXPECT_EQ(d.bus.log[1].address, family == c::am_read ? (0x01000000 | (field_at + 1)) : field_at + 1);
	}
}

// One [R+] or [-R] decode on R6; address is where the access lands, which for [-R] is R6 after its
// step.
struct step_case {
	const char *name;
	bool increment;
	int family;
	uint8_t size;
	uint32_t address;   // where the access happens
	bool accesses;      // whether anything is read or written
	uint32_t r6_after;
};

// Steps are 1, 2 and 4 for sizes 0 to 2, and 8 for a doubleword in the address family; read and
// write at doubleword neither access memory nor step; bit size 10 steps 1 and bit size 11 steps 4.
const step_case step_cases[] = {
	{"read [R+] byte", true, c::am_read, 0, r6, true, r6 + 1},
	{"read [R+] halfword", true, c::am_read, 1, r6, true, r6 + 2},
	{"read [R+] word", true, c::am_read, 2, r6, true, r6 + 4},
	{"read [R+] doubleword", true, c::am_read, 3, r6, false, r6},
	{"read [-R] byte", false, c::am_read, 0, r6 - 1, true, r6 - 1},
	{"read [-R] word", false, c::am_read, 2, r6 - 4, true, r6 - 4},
	{"address [R+] halfword", true, c::am_address, 1, r6, true, r6 + 2},
	{"address [R+] doubleword", true, c::am_address, 3, r6, true, r6 + 8},
	{"address [-R] doubleword", false, c::am_address, 3, r6 - 8, true, r6 - 8},
	{"write [R+] word", true, c::am_write, 2, r6, true, r6 + 4},
	{"write [-R] halfword", false, c::am_write, 1, r6 - 2, true, r6 - 2},
	{"write [R+] doubleword", true, c::am_write, 3, r6, false, r6},
	{"bit read [R+] bits", true, c::am_bit_read, 10, r6, true, r6 + 1},
	{"bit read [-R] words", false, c::am_bit_read, 11, r6 - 4, true, r6 - 4},
	{"bit address [R+] words", true, c::am_bit_address, 11, r6, true, r6 + 4},
	{"bit address [-R] bits", false, c::am_bit_address, 10, r6 - 1, true, r6 - 1},
};

TEST(v60_addressing, autoincrement_and_autodecrement_steps)
{
	for (const step_case &s : step_cases) {
		SCOPED_TRACE(s.name);
		decoder d;
		// Bit sizes 10 and 11 are checked against the 32-bit word at the address.
		const uint8_t size = s.size > 3 ? 2 : s.size;
		const uint32_t expected = s.accesses ? d.memory(s.address, size) : 0x77777777;
		// Sentinels: a family that must not touch a field leaves these visible, and any bit offset
		// is expected to become 0.
		d.cpu.m_amresult = 0x77777777;
		d.cpu.m_ambitoffset = 9;
		d.cpu.m_amflag = 1;
		d.cpu.m_amwrite8 = 0x12;
		d.cpu.m_amwrite16 = 0x1234;
		d.cpu.m_amwrite32 = 0x12345678;
		const operand op = s.increment ? autoinc(6) : autodec(6);
		// The autoincrement and autodecrement fields are one byte, so every row expects length 1.
		EXPECT_EQ(d.decode(s.family, op, s.size), 1u);
		EXPECT_EQ(d.cpu.m_reg[6], s.r6_after);
		switch (s.family) {
		case c::am_read:
		case c::am_bit_read:
			EXPECT_EQ(d.cpu.m_amresult, expected);
			break;
		case c::am_address:
		case c::am_bit_address:
			EXPECT_EQ(d.cpu.m_amresult, s.address);
			EXPECT_EQ(d.cpu.m_amflag, 0);
			break;
		case c::am_write:
			if (s.accesses) {
				ASSERT_EQ(d.writes().size(), 1u);
				EXPECT_EQ(d.writes()[0].address, s.address);
			} else {
				EXPECT_TRUE(d.writes().empty());
			}
			break;
		}
		if (s.family == c::am_bit_read || s.family == c::am_bit_address) {
			EXPECT_EQ(d.cpu.m_ambitoffset, 0u);
		}
		d.expect_next_is_register(1);
	}
}

TEST(v60_addressing, register_operands)
{
	decoder d;
	const uint32_t values[] = {0xEF, 0xCDEF, r5};
	// Read narrows the register to byte, halfword or word: R5 = 0x89ABCDEF gives 0xEF, 0xCDEF and
	// the full value.
	for (uint8_t size = 0; size < 3; size++) {
		EXPECT_EQ(d.decode(c::am_read, reg(5), size), 1u);
		EXPECT_EQ(d.cpu.m_amresult, values[size]);
	}
	d.cpu.m_amresult = 0x42;
	// A doubleword read leaves m_amresult as it was.
	d.decode(c::am_read, reg(5), 3);
	EXPECT_EQ(d.cpu.m_amresult, 0x42u);

	d.cpu.m_amflag = 0;
	// The address family gives the register's number, 5, and sets m_amflag to 1.
	EXPECT_EQ(d.decode(c::am_address, reg(5), 2), 1u);
	EXPECT_EQ(d.cpu.m_amresult, 5u);
	EXPECT_EQ(d.cpu.m_amflag, 1);

	d.cpu.m_amwrite8 = 0x12;
	d.cpu.m_amwrite16 = 0x3456;
	d.cpu.m_amwrite32 = 0x789ABCDE;
	// Narrow writes replace only the low byte or halfword of R5 and keep the rest, while a word
	// write replaces all of it.
	const uint32_t written[] = {0x89ABCD12, 0x89AB3456, 0x789ABCDE};
	for (uint8_t size = 0; size < 3; size++) {
		d.cpu.m_reg[5] = r5;
		EXPECT_EQ(d.decode(c::am_write, reg(5), size), 1u);
		EXPECT_EQ(d.cpu.m_reg[5], written[size]);
	}
	// Register writes go to the register file, and none reaches the bus.
	EXPECT_TRUE(d.writes().empty());
}

TEST(v60_addressing, mode_byte_0x63_is_r3_indirect_with_m0_and_r3_with_m1)
{
	decoder d;
	d.cpu.m_reg[3] = 0x2000;
	// The m bit changes the meaning of the same byte: with 0 the decoder reads memory at R3, with
	// 1 it takes R3 itself.
	EXPECT_EQ(d.decode(c::am_read, raw({0x63}, false), 2), 1u);
	EXPECT_EQ(d.cpu.m_amresult, d.memory(0x2000, 2));
	EXPECT_EQ(d.decode(c::am_read, raw({0x63}, true), 2), 1u);
	EXPECT_EQ(d.cpu.m_amresult, 0x2000u);
}

TEST(v60_addressing, immediates)
{
	decoder d;
	// Quick immediates from 0 to 15 fit in the mode byte, so their length is 1; the address family
	// clears m_amflag.
	for (int v : {0, 9, 15}) {
		EXPECT_EQ(d.decode(c::am_read, imm_quick(v), 2), 1u);
		EXPECT_EQ(d.cpu.m_amresult, uint32_t(v));
		d.cpu.m_amflag = 1;
		EXPECT_EQ(d.decode(c::am_address, imm_quick(v), 0), 1u);
		EXPECT_EQ(d.cpu.m_amresult, uint32_t(v));
		EXPECT_EQ(d.cpu.m_amflag, 0);
	}
	const uint32_t values[] = {0xAB, 0xABCD, 0x89ABCDEF};
	for (uint8_t size = 0; size < 3; size++) {
		for (int family : {c::am_read, c::am_address}) {
			d.cpu.m_amflag = 1;
			// A full immediate takes the mode byte plus 1, 2 or 4 data bytes, giving lengths 2, 3
			// and 5.
			EXPECT_EQ(d.decode(family, imm(values[size], size), size), 1u + (1u << size));
			EXPECT_EQ(d.cpu.m_amresult, values[size]);
			EXPECT_EQ(d.cpu.m_amflag, family == c::am_address ? 0 : 1);
			d.expect_next_is_register(1u + (1u << size));
		}
	}
}

TEST(v60_addressing, lenient_address_case_logs_consumes_nothing_and_stays_in_bounds)
{
	decoder d;
	d.cpu.m_amresult = 0xFFFFFFF0;  // stale from an earlier decode
	d.cpu.m_amflag = 1;
	// With V60_LOG set, the unhandled field writes its text without a newline and without
	// stopping; with it unset, nothing is printed.
	setenv("V60_LOG", "1", 1);
	testing::internal::CaptureStderr();
	// Length 0 means nothing was consumed, and neither decode changes m_amresult or m_amflag.
	EXPECT_EQ(d.decode(c::am_address, raw({0xE5}, true), 2), 0u);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "CPU - AM2 - 1 (PC=001000)");
	unsetenv("V60_LOG");
	testing::internal::CaptureStderr();
	EXPECT_EQ(d.decode(c::am_address, raw({0xFF}, true), 2), 0u);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(d.cpu.m_amresult, 0xFFFFFFF0u);
	EXPECT_EQ(d.cpu.m_amflag, 1);
	// A handler that takes the stale result as a register stays inside the file.
	uint32_t &r = d.cpu.operand_reg(d.cpu.m_amresult);
	EXPECT_GE(&r, &d.cpu.m_reg[0]);
	EXPECT_LE(&r, &d.cpu.m_reg[31]);
	// The slot chosen for 0xFFFFFFF0 is R16, the value of its low five bits.
	EXPECT_EQ(&r, &d.cpu.m_reg[16]);
}

// ---- invalid encodings ----

struct death_case {
	const char *name;
	operand op;
	int family;
	uint8_t size;
	const char *text;   // printf format with the PC
	bool assertion;     // a failed check rather than a fatal text
};

// Each row names the family and size under which a field is invalid; the texts carry the PC
// through %06x or %x, and some have no PC at all.
const death_case death_cases[] = {
	{"m1 field 7 read", raw({0xE0}, true), c::am_read, 2, "CPU - AM1 - 1 (PC=%06x)\n", false},
	{"m1 field 7 write", raw({0xE0}, true), c::am_write, 2, "CPU - AM3 - 1 (PC=%06x)\n", false},
	{"m1 field 7 bit read", raw({0xFF}, true), c::am_bit_read, 10, "CPU - BAM1 - 1 (PC=%06x)\n", false},
	{"m1 field 7 bit address", raw({0xE0}, true), c::am_bit_address, 10, "CPU - BAM2 - 1 (PC=%06x)\n", false},
	{"group 7 sub 21 read", raw({0xF5}, false), c::am_read, 2, "CPU - AM1 - 2 (PC=%06x)\n", false},
	{"group 7 sub 22 address", raw({0xF6}, false), c::am_address, 2, "CPU - AM2 - 2 (PC=%06x)\n", false},
	{"group 7 sub 23 write", raw({0xF7}, false), c::am_write, 2, "CPU - AM3 - 2 (PC=%06x)\n", false},
	{"group 7 sub 31 bit read", raw({0xFF}, false), c::am_bit_read, 10, "CPU - BAM1 - 2 (PC=%06x)\n", false},
	{"group 7 sub 21 bit address", raw({0xF5}, false), c::am_bit_address, 10, "CPU - BAM2 - 2 (PC=%06x)\n", false},
	{"group 7a bit 4 clear read", raw({0xC3, 0xE5}, true), c::am_read, 2, "CPU - AM1 - 4 (PC=%06x)\n", false},
	{"group 7a bit 4 clear address", raw({0xC3, 0xE0}, true), c::am_address, 2, "CPU - AM2 - 4 (PC=%06x)\n", false},
	{"group 7a bit 4 clear write", raw({0xC3, 0xEF}, true), c::am_write, 2, "CPU - AM3 - 4 (PC=%06x)\n", false},
	{"group 7a bit 4 clear bit read", raw({0xC3, 0xE5}, true), c::am_bit_read, 10, "CPU - BAM1 - 4 (PC=%06x)\n", false},
	{"group 7a bit 4 clear bit address", raw({0xC3, 0xE5}, true), c::am_bit_address, 10, "CPU - BAM2 - 4 (PC=%06x)\n", false},
	{"group 7a sub 4 read", raw({0xC3, 0xF4}, true), c::am_read, 2, "CPU - AM1 - 5 (PC=%06x)\n", false},
	{"group 7a sub 7 address", raw({0xC3, 0xF7}, true), c::am_address, 2, "CPU - AM2 - 5 (PC=%06x)\n", false},
	{"group 7a sub 12 write", raw({0xC3, 0xFC}, true), c::am_write, 2, "CPU - AM3 - 5 (PC=%06x)\n", false},
	{"group 7a sub 15 bit read", raw({0xC3, 0xFF}, true), c::am_bit_read, 10, "CPU - BAM1 - 5 (PC=%06x)\n", false},
	{"group 7a sub 5 bit address", raw({0xC3, 0xF5}, true), c::am_bit_address, 10, "CPU - BAM2 - 5 (PC=%06x)\n", false},
	{"register bit read", reg(5), c::am_bit_read, 10, "CPU - BAM1 - 6 (PC=%06x)\n", false},
	{"quick immediate bit read", imm_quick(3), c::am_bit_read, 10, "CPU - BAM1 - 6 (PC=%06x)\n", false},
	{"immediate bit read", imm(3, 0), c::am_bit_read, 10, "CPU - BAM1 - 6 (PC=%06x)\n", false},
	{"register bit address", reg(5), c::am_bit_address, 11, "CPU - BAM2 - 6 (PC=%06x)\n", false},
	{"quick immediate bit address", imm_quick(3), c::am_bit_address, 11, "CPU - BAM2 - 6 (PC=%06x)\n", false},
	{"immediate bit address", imm(3, 0), c::am_bit_address, 11, "CPU - BAM2 - 6 (PC=%06x)\n", false},
	{"quick immediate write", imm_quick(3), c::am_write, 2, "CPU - AM3 - IMMQ (PC=%06x)\n", false},
	{"immediate write", imm(3, 0), c::am_write, 0, "CPU - AM3 - IMM (PC=%06x)\n", false},
	{"[R+] word bit read", autoinc(6), c::am_bit_read, 2, "CPU - BAM1 - 7\n", false},
	{"[-R] byte bit read", autodec(6), c::am_bit_read, 0, "CPU - BAM1 - 7\n", false},
	{"[R+] word bit address", autoinc(6), c::am_bit_address, 2, "CPU - AM2 - 7 (t0 PC=%x)\n", false},
	{"[-R] word bit address", autodec(6), c::am_bit_address, 2, "CPU - BAM2 - 7 (PC=%06x)\n", false},
	{"doubleword immediate read", raw({0xF4, 1, 2, 3, 4}, false), c::am_read, 3, nullptr, true},
	{"bit-size immediate address", raw({0xF4, 1, 2, 3, 4}, false), c::am_address, 10, nullptr, true},
};

TEST(v60_addressing_death, invalid_encodings_stop_with_their_exact_text)
{
	for (const death_case &k : death_cases) {
		SCOPED_TRACE(k.name);
		// A fresh decoder per case keeps each case from depending on the state the previous one
		// left.
		decoder d;
		if (k.assertion) {
			// Assertion rows expect the standard failed-assert message rather than a formatted
			// text.
			EXPECT_DEATH(d.decode(k.family, k.op, k.size), "Assertion `0' failed");
		} else {
			char text[80];
			// Formats the PC into the expected text; rows without a conversion are copied through
			// unchanged.
			std::snprintf(text, sizeof text, k.text, pc0);
			EXPECT_DEATH(d.decode(k.family, k.op, k.size), fatal_text(text));
		}
	}
}

} // namespace
