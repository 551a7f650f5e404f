// Addressing-mode decoders: five families (read, address, write, bit read, bit
// address) over one description of the modes.
//
// Every mode is first located: which bytes it consumes, its base address and
// what follows the base (a displacement or an index). Each family then does
// its own thing with that, so a mode's encoding is written down once.
#include "v60_cpu.h"

#include <array>

namespace {

using u8 = v60_cpu::u8;
using u32 = v60_cpu::u32;

// Decodes one operand specifier, starting at m_modeaddr, for five uses: reading a value, taking an
// address, writing a value, reading a bit-string word, and taking a bit address. It returns how
// many bytes the specifier used. am_entry reads the mode byte and indexes am_first with m_modebit;
// group cells then read a second byte or reuse bits of the first to pick from am_group6, am_group7
// or am_group7a. Every cell is an am_handler fixed at compile time to one family and mode; it
// either calls am_error, or has am_locate gather base, displacement and index into an am_operand
// that am_apply then uses. Results go to m_amresult, m_amflag and m_ambitoffset, and m_opsize
// selects the width.
enum mode : int {
	// first level, m = 0
	disp8_r, disp16_r, disp32_r, reg_ind, disp8_ind_r, disp16_ind_r, disp32_ind_r, group7,
	// first level, m = 1
	dbl8_r, dbl16_r, dbl32_r, reg_direct, autoinc, autodec, group6, invalid1,
	// group 6 (indexed)
	disp8_rx, disp16_rx, disp32_rx, reg_ind_x, disp8_ind_rx, disp16_ind_rx, disp32_ind_rx, group7a,
	// group 7
	immq, disp8_pc, disp16_pc, disp32_pc, direct, imm, invalid2, disp8_ind_pc, disp16_ind_pc,
	disp32_ind_pc, direct_ind, dbl8_pc, dbl16_pc, dbl32_pc,
	// group 7a (PC-relative and direct, indexed)
	disp8_pcx, disp16_pcx, disp32_pcx, direct_x, disp8_ind_pcx, disp16_ind_pcx, disp32_ind_pcx,
	direct_ind_x, invalid5,
};

// Only k_memory forms an address from a base. The other kinds are handled whole in am_apply and
// return from am_locate before any stream bytes are fetched.
enum kind : u8 { k_memory, k_register, k_autoinc, k_autodec, k_immq, k_imm };
// b_r uses the register in the mode byte's low five bits, and b_index_base uses the register in
// the second mode byte. b_pc uses the current PC, and b_absolute uses a 32-bit address read from
// the stream. b_none means no address is formed.
enum base_reg : u8 { b_none, b_r, b_pc, b_index_base, b_absolute };

// A memory mode: base register, displacement width in bytes, whether a pointer
// word is fetched at base + displacement, a second displacement after it, an
// index register.
struct mode_desc {
	kind k;
	base_reg base;
	// This is 0 when there is no displacement. am_locate advances the stream position by it once
	// per displacement fetched, which is twice for dbl modes.
	u8 width;
	// When set, the base is replaced by the 32-bit word at base plus the first displacement, read
	// through m_program.
	bool indirect;
	// Every case in describe sets this only together with indirect. A second displacement of the
	// same width follows and is added to the fetched pointer.
	bool dbl;
	// When set, a second mode byte precedes the rest, and the register in the first mode byte's
	// low five bits becomes the index.
	bool indexed;
};

// Group and invalid entries fall through to the neutral default. am_handler never sends those
// modes to am_locate.
constexpr mode_desc describe(int m)
{
	switch (m) {
	case disp8_r: return {k_memory, b_r, 1, false, false, false};
	case disp16_r: return {k_memory, b_r, 2, false, false, false};
	case disp32_r: return {k_memory, b_r, 4, false, false, false};
	// With width 0 and no indirection, the register value itself is the address, and the offset
	// kind stays o_none.
	case reg_ind: return {k_memory, b_r, 0, false, false, false};
	case disp8_ind_r: return {k_memory, b_r, 1, true, false, false};
	case disp16_ind_r: return {k_memory, b_r, 2, true, false, false};
	case disp32_ind_r: return {k_memory, b_r, 4, true, false, false};
	case dbl8_r: return {k_memory, b_r, 1, true, true, false};
	case dbl16_r: return {k_memory, b_r, 2, true, true, false};
	case dbl32_r: return {k_memory, b_r, 4, true, true, false};
	case reg_direct: return {k_register, b_none, 0, false, false, false};
	case autoinc: return {k_autoinc, b_none, 0, false, false, false};
	case autodec: return {k_autodec, b_none, 0, false, false, false};
	case disp8_rx: return {k_memory, b_index_base, 1, false, false, true};
	case disp16_rx: return {k_memory, b_index_base, 2, false, false, true};
	case disp32_rx: return {k_memory, b_index_base, 4, false, false, true};
	case reg_ind_x: return {k_memory, b_index_base, 0, false, false, true};
	case disp8_ind_rx: return {k_memory, b_index_base, 1, true, false, true};
	case disp16_ind_rx: return {k_memory, b_index_base, 2, true, false, true};
	case disp32_ind_rx: return {k_memory, b_index_base, 4, true, false, true};
	case immq: return {k_immq, b_none, 0, false, false, false};
	case disp8_pc: return {k_memory, b_pc, 1, false, false, false};
	case disp16_pc: return {k_memory, b_pc, 2, false, false, false};
	case disp32_pc: return {k_memory, b_pc, 4, false, false, false};
	// The width is 0 because the 32-bit address is read as the base in am_locate, not as a
	// displacement.
	case direct: return {k_memory, b_absolute, 0, false, false, false};
	case imm: return {k_imm, b_none, 0, false, false, false};
	case disp8_ind_pc: return {k_memory, b_pc, 1, true, false, false};
	case disp16_ind_pc: return {k_memory, b_pc, 2, true, false, false};
	case disp32_ind_pc: return {k_memory, b_pc, 4, true, false, false};
	case direct_ind: return {k_memory, b_absolute, 0, true, false, false};
	case dbl8_pc: return {k_memory, b_pc, 1, true, true, false};
	case dbl16_pc: return {k_memory, b_pc, 2, true, true, false};
	case dbl32_pc: return {k_memory, b_pc, 4, true, true, false};
	case disp8_pcx: return {k_memory, b_pc, 1, false, false, true};
	case disp16_pcx: return {k_memory, b_pc, 2, false, false, true};
	case disp32_pcx: return {k_memory, b_pc, 4, false, false, true};
	case direct_x: return {k_memory, b_absolute, 0, false, false, true};
	case disp8_ind_pcx: return {k_memory, b_pc, 1, true, false, true};
	case disp16_ind_pcx: return {k_memory, b_pc, 2, true, false, true};
	case disp32_ind_pcx: return {k_memory, b_pc, 4, true, false, true};
	case direct_ind_x: return {k_memory, b_absolute, 0, true, false, true};
	}
	return {k_memory, b_none, 0, false, false, false};
}

// What follows the base in a located memory operand.
enum offset_kind : u8 { o_none, o_disp, o_index };

// Bytes of the operand's displacement, pointer or immediate, by size code.
constexpr u32 scale_of(u8 size, u8 largest)
{
	// For example, size 2 with largest 2 gives 4, size 3 with largest 3 gives 8, and size 3 with
	// largest 2 gives 0.
	return size <= largest ? 1u << size : 0;
}

} // namespace

struct v60_cpu::am_operand {
	kind k;
	// o_disp means base plus a displacement, o_index means base plus the index, and o_none means
	// the base alone is the address.
	offset_kind off;
	u32 base;   // R, PC, B or absolute address, or the pointer word
	u32 sdisp;  // displacement, sign-extended
	u32 udisp;  // displacement, zero-extended (a bit displacement)
	u32 index;  // X, unscaled
	// This counts specifier bytes from m_modeaddr. It stays 1, the mode byte alone, for non-memory
	// kinds.
	u32 length;
};

template <int family, int m>
v60_cpu::am_operand v60_cpu::am_locate()
{
	constexpr mode_desc d = describe(m);
	am_operand op{d.k, o_none, 0, 0, 0, 0, 1};
	if constexpr (d.k != k_memory)
		return op;

	// This is the stream position just past the mode byte, or past both mode bytes for indexed
	// modes.
	u32 p = m_modeaddr + (d.indexed ? 2 : 1);
	u32 base = 0;
	if constexpr (d.base == b_r)
		base = m_reg[m_modebyte & 0x1F];
	else if constexpr (d.base == b_pc)
		base = m_reg[reg_pc];
	else if constexpr (d.base == b_index_base)
		base = m_reg[m_modebyte2 & 0x1F];
	else if constexpr (d.base == b_absolute) {
		// The absolute address comes first in the stream. Direct modes have width 0, so no
		// displacement follows it.
		base = m_bus->read32(p);
		p += 4;
	}

	// Displacements are little-endian after the mode byte(s); the bit-read
	// family alone fetches Disp8[R]'s byte through the program space.
	auto displacement = [&](u32 at, u32 &sd, u32 &ud) {
		if constexpr (d.width == 1) {
			u8 b;
			if constexpr (family == am_bit_read && m == disp8_r)
				b = m_program->read8(at);
			else
				b = m_bus->read8(at);
			ud = b;
			// For example, byte 0xF0 gives ud 0xF0 and sd 0xFFFFFFF0.
			sd = u32(int32_t(int8_t(b)));
		} else if constexpr (d.width == 2) {
			const uint16_t h = m_bus->read16(at);
			ud = h;
			sd = u32(int32_t(int16_t(h)));
		} else if constexpr (d.width == 4) {
			// A 32-bit displacement needs no extension, so both views are equal.
			ud = sd = m_bus->read32(at);
		}
	};

	u32 sd = 0, ud = 0;
	// For width 0 the lambda fetches nothing, and sd and ud stay 0.
	displacement(p, sd, ud);
	p += d.width;
	if constexpr (d.indirect) {
		// The first displacement only locates the pointer. Without dbl the offset stays o_none, so
		// the pointer itself is the address.
		base = m_program->read32(base + sd);
		if constexpr (d.dbl) {
			// This overwrites sd and ud, so only the second displacement survives into the
			// operand.
			displacement(p, sd, ud);
			p += d.width;
			op.off = o_disp;
		}
	} else if constexpr (d.width != 0) {
		op.off = o_disp;
	}
	if constexpr (d.indexed) {
		// The base of an indexed mode already includes its displacement.
		if (op.off == o_disp)
			base += sd;
		// An indirect indexed mode has o_none here, so its displacement, already spent finding the
		// pointer, is not added again.
		op.off = o_index;
		op.index = m_reg[m_modebyte & 0x1F];
	}
	op.base = base;
	op.sdisp = sd;
	op.udisp = ud;
	// For example, disp16_rx takes two mode bytes plus two displacement bytes, giving 4, and
	// dbl32_pc takes 1 + 4 + 4, giving 9.
	op.length = p - m_modeaddr;
	return op;
}

template <int family>
v60_cpu::u32 v60_cpu::am_apply(const am_operand &op)
{
	// The PC is used only in the fatal messages below.
	const u32 pc = m_reg[reg_pc];
	const u32 n = m_modebyte & 0x1F;
	// This register, named by the mode byte's low five bits, serves the register and
	// autoincrement/autodecrement kinds.
	u32 &r = m_reg[n];

	switch (op.k) {
	case k_memory: {
		if constexpr (family == am_bit_read) {
			u32 a = op.base, bit = 0;
			if (op.off == o_disp) {
				// Here the offset counts bits: its high bits advance whole bytes and its low three
				// bits pick the bit. For example, udisp 0x13 gives a + 2 and bit 3.
				a += op.udisp >> 3;
				bit = op.udisp & 7;
			} else if (op.off == o_index) {
				a += op.index >> 3;
				bit = op.index & 7;
			}
			// A whole 32-bit word is read from that byte, and m_ambitoffset, 0 to 7, gives the bit
			// within it.
			m_amresult = m_program->read32(a);
			m_ambitoffset = bit;
		} else if constexpr (family == am_bit_address) {
			m_amflag = 0;
			m_amresult = op.base;
			// The offset is left unreduced (sdisp or the index), so callers split it into byte and
			// bit, as the bit-string moves do with offset >> 3 and offset & 7.
			m_ambitoffset = op.off == o_disp ? op.sdisp : op.off == o_index ? op.index : 0;
		} else {
			// The index is scaled by operand size, and only the address family allows size 3. For
			// example, m_opsize 1 with index 5 gives ea = base + 10.
			const u32 scale = scale_of(m_opsize, family == am_address ? 3 : 2);
			u32 ea = op.base;
			if (op.off == o_disp)
				ea += op.sdisp;
			else if (op.off == o_index)
				ea += op.index * scale;
			if constexpr (family == am_address) {
				m_amflag = 0;
				// When the scale is zero, an indexed operand leaves m_amresult as it was. Every
				// other case stores ea.
				if (op.off != o_index || scale)
					m_amresult = ea;
			} else if constexpr (family == am_read) {
				switch (m_opsize) {
				case 0: m_amresult = m_program->read8(ea); break;
				case 1: m_amresult = m_program->read16(ea); break;
				case 2: m_amresult = m_program->read32(ea); break;
				}
			} else {
				switch (m_opsize) {
				case 0: m_program->write8(ea, m_amwrite8); break;
				case 1: m_program->write16(ea, m_amwrite16); break;
				case 2: m_program->write32(ea, m_amwrite32); break;
				}
			}
		}
		return op.length;
	}

	case k_register:
		if constexpr (family == am_read) {
			switch (m_opsize) {
			// The read is truncated to the operand width. A size outside 0 to 2 leaves m_amresult
			// unchanged.
			case 0: m_amresult = r & 0xFF; break;
			case 1: m_amresult = r & 0xFFFF; break;
			case 2: m_amresult = r; break;
			}
		} else if constexpr (family == am_address) {
			// m_amflag 1 marks m_amresult as a register number. Every memory-address outcome in
			// this family sets m_amflag to 0.
			m_amresult = n;
			m_amflag = 1;
		} else if constexpr (family == am_write) {
			switch (m_opsize) {
			// A partial write keeps the upper bits. For example, r 0x12345678 with m_amwrite8 0xAB
			// becomes 0x123456AB.
			case 0: r = (r & ~0xFFu) | m_amwrite8; break;
			case 1: r = (r & ~0xFFFFu) | m_amwrite16; break;
			case 2: r = m_amwrite32; break;
			}
		} else {
			am_error(family, 6);
		}
		// A register operand occupies only the mode byte.
		return 1;

	case k_autoinc:
	case k_autodec: {
		u32 step;
		if constexpr (family == am_bit_read || family == am_bit_address) {
			// The bit families step only for m_opsize 10 (by 1) or 11 (by 4). Any other size goes
			// to am_error with 7 for autoincrement or 8 for autodecrement.
			step = m_opsize == 10 ? 1 : m_opsize == 11 ? 4 : 0;
			if (!step)
				am_error(family, op.k == k_autoinc ? 7 : 8);
		} else {
			// The step equals the operand's byte count. For example, m_opsize 2 steps by 4.
			step = scale_of(m_opsize, family == am_address ? 3 : 2);
		}
		// Autodecrement lowers r before the access, so the operand lies at the new r.
		// Autoincrement uses the old r and raises it afterwards.
		if (op.k == k_autodec)
			r -= step;
		const u32 a = r;
		if constexpr (family == am_read) {
			switch (m_opsize) {
			case 0: m_amresult = m_program->read8(a); break;
			case 1: m_amresult = m_program->read16(a); break;
			case 2: m_amresult = m_program->read32(a); break;
			}
		} else if constexpr (family == am_write) {
			switch (m_opsize) {
			case 0: m_program->write8(a, m_amwrite8); break;
			case 1: m_program->write16(a, m_amwrite16); break;
			case 2: m_program->write32(a, m_amwrite32); break;
			}
		} else if constexpr (family == am_bit_read) {
			m_amresult = m_program->read32(a);
			m_ambitoffset = 0;
		} else {
			m_amflag = 0;
			m_amresult = a;
			if constexpr (family == am_bit_address)
				m_ambitoffset = 0;
		}
		if (op.k == k_autoinc)
			r += step;
		return 1;
	}

	case k_immq:
		if constexpr (family == am_read || family == am_address) {
			if constexpr (family == am_address)
				m_amflag = 0;
			// The quick immediate is the mode byte's low four bits, 0 to 15, and no further bytes
			// are read.
			m_amresult = m_modebyte & 0x0F;
		} else if constexpr (family == am_write) {
			v60_fatal("CPU - AM3 - IMMQ (PC=%06x)\n", pc);
		} else {
			am_error(family, 6);
		}
		return 1;

	case k_imm:
		if constexpr (family == am_read || family == am_address) {
			if constexpr (family == am_address)
				m_amflag = 0;
			switch (m_opsize) {
			// The immediate follows the mode byte, so the length is 1 plus its size. For example,
			// a word gives 1 + 4 = 5.
			case 0: m_amresult = m_bus->read8(m_modeaddr + 1); return 2;
			case 1: m_amresult = m_bus->read16(m_modeaddr + 1); return 3;
			case 2: m_amresult = m_bus->read32(m_modeaddr + 1); return 5;
			}
			// This is reached only for a size outside 0 to 2. If V60_CHECK returns, the 0 below
			// becomes the length.
			V60_CHECK(0);
		} else if constexpr (family == am_write) {
			v60_fatal("CPU - AM3 - IMM (PC=%06x)\n", pc);
		} else {
			am_error(family, 6);
		}
	}
	// This is reached by the imm kind when no case above returns, and after any am_error or
	// v60_fatal call that returns.
	return 0;
}

// Texts of the invalid encodings by family (read, address, write, bit read,
// bit address) and error number; 7 is an autoincrement, 8 an autodecrement of
// a size the bit families do not know.
void v60_cpu::am_error(int family, int error)
{
	// A null entry marks an error number not expected for that family, and V60_CHECK trips on it.
	// Entries 0 and 3 are null in every row, and the address row has none for 1 because am_handler
	// only logs invalid1 in that family.
	static const char *const texts[am_family_count][9] = {
		{nullptr, "CPU - AM1 - 1 (PC=%06x)\n", "CPU - AM1 - 2 (PC=%06x)\n", nullptr,
		 "CPU - AM1 - 4 (PC=%06x)\n", "CPU - AM1 - 5 (PC=%06x)\n", nullptr, nullptr, nullptr},
		{nullptr, nullptr, "CPU - AM2 - 2 (PC=%06x)\n", nullptr, "CPU - AM2 - 4 (PC=%06x)\n",
		 "CPU - AM2 - 5 (PC=%06x)\n", nullptr, nullptr, nullptr},
		{nullptr, "CPU - AM3 - 1 (PC=%06x)\n", "CPU - AM3 - 2 (PC=%06x)\n", nullptr,
		 "CPU - AM3 - 4 (PC=%06x)\n", "CPU - AM3 - 5 (PC=%06x)\n", nullptr, nullptr, nullptr},
		{nullptr, "CPU - BAM1 - 1 (PC=%06x)\n", "CPU - BAM1 - 2 (PC=%06x)\n", nullptr,
		 "CPU - BAM1 - 4 (PC=%06x)\n", "CPU - BAM1 - 5 (PC=%06x)\n",
		 "CPU - BAM1 - 6 (PC=%06x)\n", "CPU - BAM1 - 7\n", "CPU - BAM1 - 7\n"},
		{nullptr, "CPU - BAM2 - 1 (PC=%06x)\n", "CPU - BAM2 - 2 (PC=%06x)\n", nullptr,
		 "CPU - BAM2 - 4 (PC=%06x)\n", "CPU - BAM2 - 5 (PC=%06x)\n",
		 "CPU - BAM2 - 6 (PC=%06x)\n", "CPU - AM2 - 7 (t0 PC=%x)\n",
		 "CPU - BAM2 - 7 (PC=%06x)\n"},
	};
	// An out-of-range family or error number is treated as a null entry rather than indexing the
	// table.
	const char *text = (family >= 0 && family < am_family_count && error >= 0 && error < 9)
				   ? texts[family][error]
				   : nullptr;
	V60_CHECK(text != nullptr);
	// Texts without a placeholder ignore the PC argument.
	v60_fatal(text, m_reg[reg_pc]);
}

template <int family, int m>
v60_cpu::u32 v60_cpu::am_handler()
{
	// The choice is made at compile time: group cells forward to the group entries, invalid cells
	// call am_error, and every other mode is located and then applied.
	if constexpr (m == group6)
		return am_group6_entry(family);
	else if constexpr (m == group7)
		return am_group7_entry(family);
	else if constexpr (m == group7a)
		return am_group7a_entry(family);
	else if constexpr (m == invalid1) {
		if constexpr (family == am_address) {
			// The one lenient case: nothing decoded, nothing consumed.
			v60_debug_log("CPU - AM2 - 1 (PC=%06x)", m_reg[reg_pc]);
			return 0;
		} else {
			am_error(family, 1);
		}
	} else if constexpr (m == invalid2)
		am_error(family, 2);
	else if constexpr (m == invalid5)
		am_error(family, 5);
	else
		return am_apply<family>(am_locate<family, m>());
}

v60_cpu::u32 v60_cpu::am_group6_entry(int family)
{
	// The second mode byte is kept in m_modebyte2. Its top three bits pick the group6 cell, and
	// am_locate and am_group7a_entry read it again later.
	m_modebyte2 = m_bus->read8(m_modeaddr + 1);
	return (this->*am_group6[family][m_modebyte2 >> 5])();
}

v60_cpu::u32 v60_cpu::am_group7_entry(int family)
{
	// The low five bits select the cell. For example, values 0 to 15 all land on immq, which then
	// uses the low four bits as the value.
	return (this->*am_group7[family][m_modebyte & 0x1F])();
}

v60_cpu::u32 v60_cpu::am_group7a_entry(int family)
{
	// This is reached from group6 cell 7, so m_modebyte2 is already set. Bit 4 must be set,
	// otherwise error 4, and the low four bits pick the cell.
	if (!(m_modebyte2 & 0x10))
		am_error(family, 4);
	return (this->*am_group7a[family][m_modebyte2 & 0x0F])();
}

// ---- the tables ----

namespace {

// This builds one row of pointers to am_handler instances in list order. A mode's position in the
// list is the encoding value that selects it.
template <int family, int... modes>
constexpr auto am_row()
{
	return std::array<v60_cpu::instruction_handler, sizeof...(modes)>{
		&v60_cpu::am_handler<family, modes>...};
}

template <int f>
constexpr auto first_row()
{
	// Cells 0 to 7 serve m_modebit 0 and cells 8 to 15 serve m_modebit 1, matching am_entry's
	// index of m_modebit * 8 plus the top three bits.
	return am_row<f, disp8_r, disp16_r, disp32_r, reg_ind, disp8_ind_r, disp16_ind_r,
		      disp32_ind_r, group7, dbl8_r, dbl16_r, dbl32_r, reg_direct, autoinc, autodec,
		      group6, invalid1>();
}

template <int f>
constexpr auto group6_row()
{
	return am_row<f, disp8_rx, disp16_rx, disp32_rx, reg_ind_x, disp8_ind_rx, disp16_ind_rx,
		      disp32_ind_rx, group7a>();
}

template <int f>
constexpr auto group7_row()
{
	// Cells 0 to 15 are immq, and cells 16 onward hold the PC-relative, direct and immediate
	// modes. invalid2 fills cells 21 to 23 and 31.
	return am_row<f, immq, immq, immq, immq, immq, immq, immq, immq, immq, immq, immq, immq,
		      immq, immq, immq, immq, disp8_pc, disp16_pc, disp32_pc, direct, imm, invalid2,
		      invalid2, invalid2, disp8_ind_pc, disp16_ind_pc, disp32_ind_pc, direct_ind,
		      dbl8_pc, dbl16_pc, dbl32_pc, invalid2>();
}

template <int f>
constexpr auto group7a_row()
{
	// Cells 0 to 3 and 8 to 11 are valid. Cells 4 to 7 and 12 to 15 are invalid5.
	return am_row<f, disp8_pcx, disp16_pcx, disp32_pcx, direct_x, invalid5, invalid5, invalid5,
		      invalid5, disp8_ind_pcx, disp16_ind_pcx, disp32_ind_pcx, direct_ind_x, invalid5,
		      invalid5, invalid5, invalid5>();
}

} // namespace

using c = v60_cpu;

// Rows are listed read, address, write, bit read, bit address, and they are indexed by the family
// value. This order must therefore match those constants' values.
const std::array<c::instruction_handler, 16> v60_cpu::am_first[am_family_count] = {
	first_row<am_read>(), first_row<am_address>(), first_row<am_write>(),
	first_row<am_bit_read>(), first_row<am_bit_address>()};

const std::array<c::instruction_handler, 8> v60_cpu::am_group6[am_family_count] = {
	group6_row<am_read>(), group6_row<am_address>(), group6_row<am_write>(),
	group6_row<am_bit_read>(), group6_row<am_bit_address>()};

const std::array<c::instruction_handler, 32> v60_cpu::am_group7[am_family_count] = {
	group7_row<am_read>(), group7_row<am_address>(), group7_row<am_write>(),
	group7_row<am_bit_read>(), group7_row<am_bit_address>()};

const std::array<c::instruction_handler, 16> v60_cpu::am_group7a[am_family_count] = {
	group7a_row<am_read>(), group7a_row<am_address>(), group7a_row<am_write>(),
	group7a_row<am_bit_read>(), group7a_row<am_bit_address>()};

// ---- entries ----

v60_cpu::u32 v60_cpu::am_entry(int family)
{
	// m_modebit is collapsed to 0 or 1 so the index stays within 16 cells. For example, m_modebit
	// 2 becomes 1, and mode byte 0x4A then picks cell 8 + 2 = 10, which is dbl32_r.
	m_modebit = m_modebit != 0;
	// m_modeaddr must already point at the specifier. The mode byte is read through m_bus, as
	// displacements are.
	m_modebyte = m_bus->read8(m_modeaddr);
	return (this->*am_first[family][m_modebit * 8 + (m_modebyte >> 5)])();
}

// Each wrapper fixes one family. It returns the specifier length, and the operand itself comes
// back through the m_am fields.
v60_cpu::u32 v60_cpu::read_am() { return am_entry(am_read); }
v60_cpu::u32 v60_cpu::read_am_address() { return am_entry(am_address); }
v60_cpu::u32 v60_cpu::write_am() { return am_entry(am_write); }
v60_cpu::u32 v60_cpu::bit_read_am() { return am_entry(am_bit_read); }
v60_cpu::u32 v60_cpu::bit_read_am_address() { return am_entry(am_bit_address); }
