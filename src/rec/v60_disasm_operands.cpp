// The V60's general operands (addressing mode fields) as text.

#include "v60_disasm_text.h"
#include "v60_disassembler.h"

#include <cstdio>
#include <iterator>

using std::uint32_t;
using namespace v60_disasm;

namespace {

// Indexed by V60 register number; the first 32 are the general registers up to SP, the only ones
// reg() can reach, and the rest are reached only through register_name, which checks the index
// against the 68 entries.
constexpr const char* register_names[68] = {
    "R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10", "R11", "R12", "R13", "R14",
    "R15", "R16", "R17", "R18", "R19", "R20", "R21", "R22", "R23", "R24", "R25", "R26", "R27",
    "R28", "AP", "FP", "SP", "PC", "PSW", "Unk", "Unk", "ISP", "L0SP", "L1SP", "L2SP", "L3SP",
    "SBR", "TR", "SYCW", "TKCW", "PIR", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
    "PSW2", "ATBR0", "ATLR0", "ATBR1", "ATLR1", "ATBR2", "ATLR2", "ATBR3", "ATLR3", "TRMODE",
    "ADTR0", "ADTR1", "ADTMR0", "ADTMR1", "Reserved", "Reserved", "Reserved"};

// A signed displacement split into its sign text and magnitude. The magnitude
// is taken in unsigned arithmetic so that -128, -32768 and -2^31 come out as
// 80, 8000 and 80000000 (negating them as signed values would overflow).
struct signed_t {
    const char* sign;
    uint32_t magnitude;
};

// For example d = -128 (0xFFFFFF80) gives sign "-" and magnitude 0 - 0xFFFFFF80 = 0x80, so the
// text reads "-80"; d = 5 gives "" and 5.
signed_t split(std::int32_t d)
{
    if (d < 0)
        return {"-", 0u - uint32_t(d)};
    return {"", uint32_t(d)};
}

// Displacement width in bytes for the 8/16/32-bit variants 0, 1, 2 of a mode.
int width_of(unsigned variant) { return 1 << variant; }

// Prints one general operand to m_out and reports how many bytes it takes, counting from the mode
// byte at m_pc; decode_am builds one instance for each operand.
class operand_decoder {
public:
    // A size code with bit_operand set makes m_tag "@", which the memory forms place in their
    // text; the register and immediate forms leave it out.
    operand_decoder(uint32_t ipc, uint32_t pc, int opsize, const v60_disassembler::reader& read,
                    std::ostream& out)
        : m_ipc(ipc), m_pc(pc), m_size(opsize), m_tag(opsize & v60_disassembler::bit_operand ? "@" : ""),
          m_read(read), m_out(out)
    {
    }

    uint32_t decode(bool m)
    {
        const unsigned f = m_read(m_pc);
        // The m flag comes from the instruction, not from the mode byte, and the same mode byte
        // means a different mode in each of the two tables.
        return m ? decode_m1(f) : decode_m0(f);
    }

private:
    // Masks to five bits, so a mode byte's register field always names R0 through SP.
    const char* reg(unsigned n) const { return register_names[n & 0x1F]; }
    // Offsets are from the mode byte, so offset 1 is the byte just after it.
    std::int32_t disp(uint32_t offset, int width) const { return read_signed(m_read, m_pc + offset, width); }
    uint32_t word(uint32_t offset) const { return read_u32(m_read, m_pc + offset); }

    uint32_t decode_m0(unsigned f)
    {
        // The top three bits pick the mode group and the low five bits the register; for example
        // 0x23 is group 1, a 16-bit displacement from R3, taking three bytes.
        const unsigned group = f >> 5, g = f & 0x1F;
        if (group <= 2) { // displacement
            const int w = width_of(group);
            const signed_t d = split(disp(1, w));
            put(m_out, "%s%X%s[%s]", d.sign, d.magnitude, m_tag, reg(g));
            return 1 + w;
        }
        if (group == 3) { // register indirect
            put(m_out, "%s[%s]", m_tag, reg(g));
            return 1;
        }
        if (group <= 6) { // displacement indirect
            const int w = width_of(group - 4);
            const signed_t d = split(disp(1, w));
            put(m_out, "%s[%s%X[%s]]", m_tag, d.sign, d.magnitude, reg(g));
            return 1 + w;
        }
        return decode_m0_group7(g);
    }

    uint32_t decode_m0_group7(unsigned g)
    {
        // Values 0 to 15 are the operand itself, with no extension bytes.
        if (g < 16) { // short immediate
            put(m_out, "#%X", g);
            return 1;
        }
        switch (g) {
        case 16: case 17: case 18: { // PC displacement
            const int w = width_of(g - 16);
            // The target is computed from m_ipc, the instruction's address, not from the mode
            // byte's address; with ipc 0x1000 and displacement -4 the text is FFC[PC].
            put(m_out, "%X%s[PC]", m_ipc + uint32_t(disp(1, w)), m_tag);
            return 1 + w;
        }
        case 19: // direct address
            put(m_out, "%s%X", m_tag, word(1));
            return 5;
        case 20: // immediate
            // The bit flag is dropped so that a bit-address size code still selects the immediate
            // width; codes 0, 1 and 2 read 1, 2 and 4 bytes, and any other code prints an error
            // marker.
            switch (m_size & ~v60_disassembler::bit_operand) {
            case 0: put(m_out, "#%X", unsigned(m_read(m_pc + 1))); return 2;
            case 1: put(m_out, "#%X", read_u16(m_read, m_pc + 1)); return 3;
            case 2: put(m_out, "#%X", word(1)); return 5;
            default: m_out << "!ERRAM6"; return 1;
            }
        case 24: case 25: case 26: { // PC displacement indirect
            const int w = width_of(g - 24);
            put(m_out, "%s[%X[PC]]", m_tag, m_ipc + uint32_t(disp(1, w)));
            return 1 + w;
        }
        case 27: // direct address deferred
            put(m_out, "%s[%X]", m_tag, word(1));
            return 5;
        case 28: case 29: case 30: { // PC double displacement
            const int w = width_of(g - 28);
            // The inner displacement comes first at offset 1 and the outer one follows at 1 + w,
            // so both have the same width; with w = 4 the operand is 9 bytes long.
            const signed_t outer = split(disp(1 + w, w));
            put(m_out, "%s%X%s[%X[PC]]", outer.sign, outer.magnitude, m_tag, m_ipc + uint32_t(disp(1, w)));
            return 1 + 2 * w;
        }
        default:
            m_out << "!ERRAM5";
            return 1;
        }
    }

    uint32_t decode_m1(unsigned f)
    {
        const unsigned group = f >> 5, g = f & 0x1F;
        switch (group) {
        case 0: case 1: case 2: { // double displacement
            const int w = width_of(group);
            const signed_t inner = split(disp(1, w)), outer = split(disp(1 + w, w));
            put(m_out, "%s%X%s[%s%X[%s]]", outer.sign, outer.magnitude, m_tag, inner.sign,
                inner.magnitude, reg(g));
            return 1 + 2 * w;
        }
        case 3: // register
            m_out << reg(g);
            return 1;
        case 4: // autoincrement
            put(m_out, "%s[%s+]", m_tag, reg(g));
            return 1;
        case 5: // autodecrement
            put(m_out, "%s[-%s]", m_tag, reg(g));
            return 1;
        case 6:
            // The mode byte's register is the index; the byte after the mode byte holds the base
            // mode.
            return decode_indexed(reg(g));
        default:
            m_out << "!ERRAM1";
            return 1;
        }
    }

    // Indexed modes: the byte after the mode byte gives the base mode. Each
    // prints its base as "inner(I)", or as "I@inner" for a bit operand.
    uint32_t decode_indexed(const char* index)
    {
        // x is the base mode byte, split into group and register like a mode byte; reg(x) keeps
        // only its low five bits.
        const unsigned x = m_read(m_pc + 1), group = x >> 5;
        const char* base = reg(x);
        char inner[512];
        auto emit = [&](uint32_t length) {
            if (*m_tag)
                put(m_out, "%s@%s", index, inner);
            else
                put(m_out, "%s(%s)", inner, index);
            return length;
        };
        if (group <= 2) { // displacement indexed
            const int w = width_of(group);
            // Displacements start at offset 2 here because the mode byte and the base byte come
            // first.
            const signed_t d = split(disp(2, w));
            std::snprintf(inner, sizeof inner, "%s%X[%s]", d.sign, d.magnitude, base);
            return emit(2 + w);
        }
        if (group == 3) { // register indirect indexed
            std::snprintf(inner, sizeof inner, "[%s]", base);
            return emit(2);
        }
        if (group <= 6) { // displacement indirect indexed
            const int w = width_of(group - 4);
            const signed_t d = split(disp(2, w));
            std::snprintf(inner, sizeof inner, "[%s%X[%s]]", d.sign, d.magnitude, base);
            return emit(2 + w);
        }
        const unsigned g = x & 0x1F;
        switch (g) {
        case 16: case 17: case 18: { // PC displacement indexed
            const int w = width_of(g - 16);
            std::snprintf(inner, sizeof inner, "%X[PC]", m_ipc + uint32_t(disp(2, w)));
            return emit(2 + w);
        }
        case 19: // direct address indexed
            std::snprintf(inner, sizeof inner, "%X", word(2));
            return emit(6);
        case 24: case 25: case 26: { // PC displacement indirect indexed
            const int w = width_of(g - 24);
            std::snprintf(inner, sizeof inner, "[%X[PC]]", m_ipc + uint32_t(disp(2, w)));
            return emit(2 + w);
        }
        case 27: // direct address deferred indexed
            std::snprintf(inner, sizeof inner, "[%X]", word(2));
            return emit(6);
        default:
            m_out << "!ERRAM3";
            return 1;
        }
    }

    uint32_t m_ipc;
    uint32_t m_pc;
    int m_size;
    const char* m_tag;
    const v60_disassembler::reader& m_read;
    std::ostream& m_out;
};

} // namespace

// Any number from 68 up prints as "Unk", the same text the table holds for numbers 34 and 35.
const char* v60_disassembler::register_name(unsigned n)
{
    return n < std::size(register_names) ? register_names[n] : "Unk";
}

uint32_t v60_disassembler::decode_am(uint32_t ipc, uint32_t pc, bool m, int opsize, const reader& read,
                                     std::ostream& stream)
{
    // Each call builds a fresh decoder, so no state carries over from one operand to the next.
    return operand_decoder(ipc, pc, opsize, read, stream).decode(m);
}
