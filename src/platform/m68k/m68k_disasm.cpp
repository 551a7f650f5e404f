// The 68000 disassembler: one instruction in Motorola syntax, its words read
// through the disassembler callbacks. Opcodes the decode table treats as
// illegal come out as data words.
#include "m68k_cpu.h"
#include "m68k_decode.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// Indexed by the 4-bit condition field in bits 11-8. Bcc prints "bra" and "bsr" for 0 and 1
// instead of "t" and "f", and DBcc prints "dbra" for 1.
const char* const cc_names[16] = {"t", "f", "hi", "ls", "cc", "cs", "ne", "eq",
                                  "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The attribute lets the compiler check the arguments against the format. Text longer than 95
// characters is cut to fit the 96-byte buffer before it becomes a string.
std::string format(const char* fmt, ...) {
    char buf[96];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// Joins pieces by appending, which keeps the compiler's string checks quiet.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out.append(p.data(), p.size());
    return out;
}

std::string hex(uint32_t v) { return format("$%X", v); }
// The magnitude is taken in unsigned arithmetic, so INT32_MIN prints as "-$80000000" without
// overflowing; -4 gives "-$4".
std::string signed_hex(int32_t v) { return v < 0 ? format("-$%X", 0u - uint32_t(v)) : hex(uint32_t(v)); }

// pc advances by each word or long word consumed, so after decoding it points past the
// instruction. m68k_disassemble uses that to compute the length. Addresses are masked to 24 bits
// only when read.
struct reader {
    uint32_t pc;
    uint32_t word() {
        uint32_t v = m68k_read_disassembler_16(pc & 0xFFFFFF) & 0xFFFF;
        pc += 2;
        return v;
    }
    uint32_t longword() {
        uint32_t v = m68k_read_disassembler_32(pc & 0xFFFFFF);
        pc += 4;
        return v;
    }
};

// Any size other than 1 or 2 is treated as long.
const char* size_suffix(int size) { return size == 1 ? ".b" : size == 2 ? ".w" : ".l"; }
// The size field of most instructions: 0 byte, 1 word, 2 long.
int field_size(uint32_t op) { return 1 << (op >> 6 & 3); }

// Index extension word: bit 15 picks an address or data register, bits 14-12 give its number and
// bit 11 gives the index size. For example, 0x9800 gives "a1.l".
std::string index_suffix(uint32_t ext) {
    return format("%c%u.%c", ext & 0x8000 ? 'a' : 'd', ext >> 12 & 7, ext & 0x800 ? 'l' : 'w');
}

// Modes 0-6 name the register in reg. Mode 7 uses reg to choose among absolute, PC-relative and
// immediate forms. Extension words are read in stream order.
std::string ea(reader& r, int mode, int reg, int size) {
    switch (mode) {
    case 0: return format("d%d", reg);
    case 1: return format("a%d", reg);
    case 2: return format("(a%d)", reg);
    case 3: return format("(a%d)+", reg);
    case 4: return format("-(a%d)", reg);
    // The 16-bit displacement is sign-extended, so 0xFFFE with a3 prints "-$2(a3)".
    case 5: return cat({signed_hex(int16_t(r.word())), format("(a%d)", reg)});
    case 6: {
        uint32_t ext = r.word();
        // The low byte of the extension word is the signed 8-bit displacement.
        return cat({signed_hex(int8_t(ext)), format("(a%d,", reg), index_suffix(ext), ")"});
    }
    default: break;
    }
    switch (reg) {
    // An absolute short address is sign-extended and then cut to 24 bits, so 0x8000 shows as
    // $FF8000.
    case 0: return cat({hex(uint32_t(int32_t(int16_t(r.word()))) & 0xFFFFFF), ".w"});
    case 1: return hex(r.longword());
    case 2: {
        // The base is taken before the extension word is read, because PC-relative addresses count
        // from that word. With the word at 0x1002 holding 0x0010, the target is $1012.
        uint32_t base = r.pc;
        return cat({hex((base + uint32_t(int32_t(int16_t(r.word())))) & 0xFFFFFF), "(pc)"});
    }
    case 3: {
        uint32_t base = r.pc;
        uint32_t ext = r.word();
        return cat({hex((base + uint32_t(int32_t(int8_t(ext)))) & 0xFFFFFF), "(pc,", index_suffix(ext), ")"});
    }
    case 4:
        // A byte immediate still occupies a full word; only its low 8 bits are shown.
        if (size == 4) return cat({"#", hex(r.longword())});
        return cat({"#", hex(size == 1 ? r.word() & 0xFF : r.word())});
    // Mode 7 with reg 5-7 names no addressing form.
    default: return "?";
    }
}

// The effective address in bits 5-0, the source or only operand of most opcodes.
std::string ea_of(reader& r, uint32_t op, int size) { return ea(r, op >> 3 & 7, op & 7, size); }

// MOVEM register list; through -(An) bit 0 is A7.
std::string register_list(uint32_t list, bool reversed) {
    // In the predecrement form the mask is stored bit-reversed. Flipping it makes bit i mean d0-d7
    // for 0-7 and a0-a7 for 8-15 again.
    if (reversed) {
        uint32_t flipped = 0;
        for (int i = 0; i < 16; i++)
            if (list >> i & 1) flipped |= 1u << (15 - i);
        list = flipped;
    }
    std::string out;
    for (int i = 0; i < 16;) {
        if (!(list >> i & 1)) { i++; continue; }
        int j = i;
        while (j + 1 < 16 && (list >> (j + 1) & 1) && (j + 1) / 8 == i / 8) j++;
        if (!out.empty()) out += "/";
        out += format("%c%d", i < 8 ? 'd' : 'a', i & 7);
        if (j > i) out += format("-%c%d", j < 8 ? 'd' : 'a', j & 7);
        i = j + 1;
    }
    return out;
}

// The checks are ordered because later tests assume earlier forms are gone. The order is:
// immediate to CCR/SR, MOVEP, dynamic bit ops (bit 8 set), static bit ops (0x08xx), and finally
// the immediate ALU ops.
std::string line0(reader& r, uint32_t op) {
    static const char* const imm_names[8] = {"ori", "andi", "subi", "addi", "?", "eori", "cmpi", "?"};
    static const char* const bit_names[4] = {"btst", "bchg", "bclr", "bset"};
    // The EA field is the immediate form (111100). Bit 6 set means a word to SR, clear means a
    // byte to CCR.
    if ((op & 0xF1BF) == 0x003C) {
        int size = op & 0x40 ? 2 : 1;
        std::string imm = cat({"#", hex(size == 1 ? r.word() & 0xFF : r.word())});
        return cat({imm_names[op >> 9 & 7], " ", imm, size == 1 ? ",ccr" : ",sr"});
    }
    // MOVEP is bit 8 set with mode 1. Bit 7 set moves register to memory, and bit 6 selects long.
    if ((op & 0x138) == 0x108) {
        int size = op & 0x40 ? 4 : 2;
        std::string mem = cat({signed_hex(int16_t(r.word())), format("(a%u)", op & 7)});
        std::string dn = format("d%u", op >> 9 & 7);
        return op & 0x80 ? cat({"movep", size_suffix(size), " ", dn, ",", mem}) : cat({"movep", size_suffix(size), " ", mem, ",", dn});
    }
    if (op & 0x100) return cat({bit_names[op >> 6 & 3], format(" d%u,", op >> 9 & 7), ea_of(r, op, 1)});
    if ((op & 0xF00) == 0x800) {
        // The bit number's extension word precedes the effective address's extension words, so it
        // is read into a local first.
        std::string bit = cat({"#", hex(r.word() & 0xFF)});
        return cat({bit_names[op >> 6 & 3], " ", bit, ",", ea_of(r, op, 1)});
    }
    int size = field_size(op);
    // The immediate comes before the destination's extension words in the stream, so it is read
    // first.
    std::string imm = ea(r, 7, 4, size);
    return cat({imm_names[op >> 9 & 7], size_suffix(size), " ", imm, ",", ea_of(r, op, size)});
}

// Exact opcodes are checked first, then register-field forms, then EA forms. 0x4840 is matched as
// SWAP through mask 0xFFF8 before it could be taken as PEA, so PEA is only reached when the mode
// is not 0.
std::string line4(reader& r, uint32_t op) {
    switch (op) {
    case 0x4AFC: return "illegal";
    case 0x4E70: return "reset";
    case 0x4E71: return "nop";
    case 0x4E72: return cat({"stop #", hex(r.word())});
    case 0x4E73: return "rte";
    case 0x4E75: return "rts";
    case 0x4E76: return "trapv";
    case 0x4E77: return "rtr";
    default: break;
    }
    uint32_t reg = op & 7;
    switch (op & 0xFFF8) {
    case 0x4840: return format("swap d%u", reg);
    case 0x4880: return format("ext.w d%u", reg);
    case 0x48C0: return format("ext.l d%u", reg);
    case 0x4E50: return cat({format("link a%u,#", reg), signed_hex(int16_t(r.word()))});
    case 0x4E58: return format("unlk a%u", reg);
    case 0x4E60: return format("move a%u,usp", reg);
    case 0x4E68: return format("move usp,a%u", reg);
    default: break;
    }
    if ((op & 0xFFF0) == 0x4E40) return format("trap #%u", op & 15);
    switch (op & 0xFFC0) {
    case 0x40C0: return cat({"move sr,", ea_of(r, op, 2)});
    case 0x44C0: return cat({"move ", ea_of(r, op, 2), ",ccr"});
    case 0x46C0: return cat({"move ", ea_of(r, op, 2), ",sr"});
    case 0x4800: return cat({"nbcd ", ea_of(r, op, 1)});
    case 0x4840: return cat({"pea ", ea_of(r, op, 4)});
    case 0x4AC0: return cat({"tas ", ea_of(r, op, 1)});
    case 0x4E80: return cat({"jsr ", ea_of(r, op, 4)});
    case 0x4EC0: return cat({"jmp ", ea_of(r, op, 4)});
    default: break;
    }
    if ((op & 0xFB80) == 0x4880) {
        int size = op & 0x40 ? 4 : 2;
        // The register mask word precedes the EA's extension words. The mask is reversed only for
        // register-to-memory (bit 10 clear) through -(An) (mode 4).
        std::string list = register_list(r.word(), (op & 0x438) == 0x020);
        std::string mem = ea_of(r, op, size);
        // Bit 10 set loads registers from memory.
        return op & 0x400 ? cat({"movem", size_suffix(size), " ", mem, ",", list}) : cat({"movem", size_suffix(size), " ", list, ",", mem});
    }
    if ((op & 0xF1C0) == 0x41C0) return cat({"lea ", ea_of(r, op, 4), format(",a%u", op >> 9 & 7)});
    if ((op & 0xF1C0) == 0x4180) return cat({"chk.w ", ea_of(r, op, 2), format(",d%u", op >> 9 & 7)});
    static const char* const names[8] = {"negx", "clr", "neg", "not", "?", "tst", "?", "?"};
    int size = field_size(op);
    return cat({names[op >> 9 & 7], size_suffix(size), " ", ea_of(r, op, size)});
}

// ADD, SUB, AND, OR, CMP, EOR and their A, X and M forms; MUL, DIV, ABCD, SBCD, EXG.
std::string two_operand(reader& r, uint32_t op, const char* name) {
    // rx is bits 11-9 and ry is bits 2-0.
    uint32_t rx = op >> 9 & 7, ry = op & 7;
    uint32_t line = op >> 12;
    if ((op & 0xC0) == 0xC0) {
        if (line == 0x8 || line == 0xC) {
            const char* n = line == 0x8 ? (op & 0x100 ? "divs" : "divu") : (op & 0x100 ? "muls" : "mulu");
            return cat({n, ".w ", ea_of(r, op, 2), format(",d%u", rx)});
        }
        int size = op & 0x100 ? 4 : 2;
        return cat({name, "a", size_suffix(size), " ", ea_of(r, op, size), format(",a%u", rx)});
    }
    int size = field_size(op);
    // EXG sits where ABCD's slot has a nonzero size field. Opmode 0x140 pairs data registers,
    // 0x148 pairs address registers and the rest pairs a data with an address register.
    if (line == 0xC && (op & 0x130) == 0x100 && (op & 0xC0) != 0) {
        if ((op & 0x1F8) == 0x140) return format("exg d%u,d%u", rx, ry);
        if ((op & 0x1F8) == 0x148) return format("exg a%u,a%u", rx, ry);
        return format("exg d%u,a%u", rx, ry);
    }
    // X forms, ABCD/SBCD and CMPM; line B's data register form is EOR.
    if ((op & 0x130) == 0x100 && (line != 0xB || (op & 0x38) == 0x08)) {
        // Bit 3 selects the -(An),-(An) memory form over the register pair.
        bool memory = op & 8;
        std::string n = line == 0xB ? "cmpm" : line == 0x8 ? "sbcd" : line == 0xC ? "abcd" : cat({name, "x"});
        if (line == 0xB) return cat({n, size_suffix(size), format(" (a%u)+,(a%u)+", ry, rx)});
        // BCD instructions are byte-only and carry no size suffix.
        if (line == 0x8 || line == 0xC) size = 1;
        std::string suffix = line == 0x8 || line == 0xC ? "" : size_suffix(size);
        if (memory) return cat({n, suffix, format(" -(a%u),-(a%u)", ry, rx)});
        return cat({n, suffix, format(" d%u,d%u", ry, rx)});
    }
    // With bit 8 set, Dn is the source and the effective address is the destination.
    if (op & 0x100) {
        const char* n = line == 0xB ? "eor" : name;
        return cat({n, size_suffix(size), format(" d%u,", rx), ea_of(r, op, size)});
    }
    return cat({name, size_suffix(size), " ", ea_of(r, op, size), format(",d%u", rx)});
}

// A size field of 3 is the one-place memory shift, typed by bits 10-9. Register forms are typed by
// bits 4-3, with bit 5 choosing a count register. An immediate count of 0 means 8, so field 0
// gives "#8" and field 3 gives "#3".
std::string line_e(reader& r, uint32_t op) {
    static const char* const names[4] = {"as", "ls", "rox", "ro"};
    const char* dir = op & 0x100 ? "l" : "r";
    if ((op & 0xC0) == 0xC0) return cat({names[op >> 9 & 3], dir, ".w ", ea_of(r, op, 2)});
    int size = field_size(op);
    std::string count = op & 0x20 ? format("d%u", op >> 9 & 7) : format("#%u", (((op >> 9) - 1) & 7) + 1);
    return cat({names[op >> 3 & 3], dir, size_suffix(size), " ", count, format(",d%u", op & 7)});
}

// The interpreter's decode table decides what is undefined, so both agree. Undefined and line A/F
// opcodes print as "dc.w $XXXX", but 0x4AFC prints as ILLEGAL.
std::string decode(reader& r, uint32_t op) {
    m68k_cpu::handler_t h = m68k_cpu::s_table[op];
    if (h == m68k::op_line_a || h == m68k::op_line_f || (h == m68k::op_illegal && op != 0x4AFC))
        return cat({"dc.w ", hex(op)});
    switch (op >> 12) {
    case 0x0: return line0(r, op);
    case 0x1: case 0x2: case 0x3: {
        // MOVE's size field in bits 13-12: 1 is byte, 3 is word, 2 is long.
        int size = op >> 12 == 1 ? 1 : op >> 12 == 2 ? 4 : 2;
        std::string src = ea_of(r, op, size);
        // The destination's mode and register fields are swapped (bits 8-6 and 11-9). Its
        // extension words follow the source's, so it is read second.
        std::string dst = ea(r, op >> 6 & 7, op >> 9 & 7, size);
        return cat({(op >> 6 & 7) == 1 ? "movea" : "move", size_suffix(size), " ", src, ",", dst});
    }
    case 0x4: return line4(r, op);
    case 0x5: {
        if ((op & 0xC0) != 0xC0) {
            int size = field_size(op);
            // A size field other than 3 is ADDQ/SUBQ; the count field 0 stands for 8.
            return cat({op & 0x100 ? "subq" : "addq", size_suffix(size),
                        format(" #%u,", (((op >> 9) - 1) & 7) + 1), ea_of(r, op, size)});
        }
        const char* cc = cc_names[op >> 8 & 15];
        // Mode 1 with size field 3 is DBcc. Its target is relative to the displacement word.
        if ((op & 0x38) == 0x08) {
            uint32_t base = r.pc;
            uint32_t target = (base + uint32_t(int32_t(int16_t(r.word())))) & 0xFFFFFF;
            return cat({"db", (op >> 8 & 15) == 1 ? "ra" : cc, format(" d%u,", op & 7), hex(target)});
        }
        return cat({"s", cc, " ", ea_of(r, op, 1)});
    }
    case 0x6: {
        // The base is the address after the opcode word. A zero 8-bit displacement means a 16-bit
        // one follows; at 0x1000, 0x6006 branches to $1008.
        uint32_t base = r.pc;
        int32_t disp = int8_t(op);
        std::string size = ".s";
        if (disp == 0) { disp = int16_t(r.word()); size = ".w"; }
        uint32_t cc = op >> 8 & 15;
        std::string name = cc == 0 ? "bra" : cc == 1 ? "bsr" : cat({"b", cc_names[cc]});
        return cat({name, size, " ", hex((base + uint32_t(disp)) & 0xFFFFFF)});
    }
    case 0x7: return format("moveq #%d,d%u", int8_t(op), op >> 9 & 7);
    case 0x8: return two_operand(r, op, "or");
    case 0x9: return two_operand(r, op, "sub");
    case 0xB: return two_operand(r, op, "cmp");
    case 0xC: return two_operand(r, op, "and");
    case 0xD: return two_operand(r, op, "add");
    // Lines not listed above arrive here; line E holds the shifts and rotates.
    default: return line_e(r, op);
    }
}

}  // namespace

// The decode table is built on first use. A size of 0 writes nothing but still returns the length;
// otherwise the text is cut to size - 1 characters and terminated.
unsigned m68k_disassemble(char* buffer, size_t size, unsigned pc) {
    if (!m68k_cpu::s_table_built) m68k_cpu::build_table();
    reader r{pc};
    uint32_t op = r.word();
    std::string text = decode(r, op);
    if (size) std::snprintf(buffer, size, "%s", text.c_str());
    return r.pc - pc;
}
