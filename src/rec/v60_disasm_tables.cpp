/*
 * Builds the opcode descriptors the disassembler looks up: a 256-entry main table, eight 32-entry
 * sub-tables for the group opcodes 0x58 to 0x5F, and two 8-entry loop-branch tables for 0xC6 and
 * 0xC7. The tables are filled once, on the first call to main_op or sub_op. They are built from
 * compact lists, each row holding a code, a name, a form, two operand size codes and transfer
 * flags. Main-table codes that no list names keep the default descriptor, whose form is undefined.
 * Sub-table slots that no list names are filled as reserved. The disassembler reads main_op first
 * and turns to sub_op when the main entry's form is group.
 */
#include "v60_disasm_tables.h"

#include "v60_disassembler.h"

#include <array>

namespace v60_disasm {
namespace {

using std::uint8_t;
using std::uint32_t;

// Short names for the disassembler's transfer flags, which the printer ORs into its result word
// above the length bits; bit is the size-code flag that marks a bit-address operand.
constexpr uint32_t cond = v60_disassembler::step_cond;
constexpr uint32_t call = v60_disassembler::step_over;
constexpr uint32_t ret = v60_disassembler::step_out;
constexpr uint8_t bit = v60_disassembler::bit_operand;

// One row of main_list or pair_list. size1 and size2 are operand size codes: 0, 1 and 2 select
// byte, halfword and word operands, which is how the immediate decoder reads 1, 2 and 4 bytes for
// them, and bit is added for bit addresses.
struct entry_t {
    uint8_t code;
    const char* name;
    form shape;
    uint8_t size1;
    uint8_t size2;
    uint32_t flags;
};

// Each row lands at main[code]. brk, call and bsr carry step_over, rsr carries step_out, and brkv
// carries both step_over and step_cond. Rows with the group form and no name mark the opcodes
// whose second byte picks the instruction: 0x58 to 0x5F through the sub-tables, and 0xC6 and 0xC7
// through the loop-branch tables.
constexpr entry_t main_list[] = {
    {0x00, "halt", form::none, 0, 0, 0}, {0x10, "clrtlba", form::none, 0, 0, 0},
    {0xC8, "brk", form::none, 0, 0, call}, {0xC9, "brkv", form::none, 0, 0, call | cond},
    {0xCA, "rsr", form::none, 0, 0, ret}, {0xCB, "trapfl", form::none, 0, 0, 0},
    {0xCC, "dispose", form::none, 0, 0, 0}, {0xCD, "nop", form::none, 0, 0, 0},

    {0x01, "ldtask", form::f1_f2, 2, 2, 0}, {0x02, "stpr", form::f1_f2, 2, 2, 0},
    {0x03, "getra", form::f1_f2, 0, 2, 0}, {0x04, "getpte", form::f1_f2, 0, 2, 0},
    {0x05, "getate", form::f1_f2, 0, 3, 0}, {0x08, "rvbit", form::f1_f2, 0, 0, 0},
    {0x09, "mov.b", form::f1_f2, 0, 0, 0}, {0x0A, "movs.bh", form::f1_f2, 0, 1, 0},
    {0x0B, "movz.bh", form::f1_f2, 0, 1, 0}, {0x0C, "movs.bw", form::f1_f2, 0, 2, 0},
    {0x0D, "movz.bw", form::f1_f2, 0, 2, 0}, {0x12, "ldpr", form::f1_f2, 2, 2, 0},
    {0x13, "updpsw.w", form::f1_f2, 2, 2, 0}, {0x14, "updpte", form::f1_f2, 0, 2, 0},
    {0x15, "update", form::f1_f2, 0, 3, 0}, {0x19, "movt.hb", form::f1_f2, 1, 0, 0},
    {0x1B, "mov.h", form::f1_f2, 1, 1, 0}, {0x1C, "movs.hw", form::f1_f2, 1, 2, 0},
    {0x1D, "movz.hw", form::f1_f2, 1, 2, 0}, {0x20, "in.b", form::f1_f2, 0, 0, 0},
    {0x21, "out.b", form::f1_f2, 0, 0, 0}, {0x22, "in.h", form::f1_f2, 1, 1, 0},
    {0x23, "out.h", form::f1_f2, 1, 1, 0}, {0x24, "in.w", form::f1_f2, 2, 2, 0},
    {0x25, "out.w", form::f1_f2, 2, 2, 0}, {0x29, "movt.wb", form::f1_f2, 2, 0, 0},
    {0x2B, "movt.wh", form::f1_f2, 2, 1, 0}, {0x2C, "rvbyt", form::f1_f2, 2, 2, 0},
    {0x2D, "mov.w", form::f1_f2, 2, 2, 0}, {0x38, "not.b", form::f1_f2, 0, 0, 0},
    {0x39, "neg.b", form::f1_f2, 0, 0, 0}, {0x3A, "not.h", form::f1_f2, 1, 1, 0},
    {0x3B, "neg.h", form::f1_f2, 1, 1, 0}, {0x3C, "not.w", form::f1_f2, 2, 2, 0},
    {0x3D, "neg.w", form::f1_f2, 2, 2, 0}, {0x3F, "mov.d", form::f1_f2, 3, 3, 0},
    {0x40, "movea.b", form::f1_f2, 0, 2, 0}, {0x42, "movea.h", form::f1_f2, 1, 2, 0},
    {0x44, "movea.w", form::f1_f2, 2, 2, 0}, {0x47, "setf", form::f1_f2, 0, 0, 0},
    {0x49, "call", form::f1_f2, 0, 2, call}, {0x4A, "updpsw.h", form::f1_f2, 2, 2, 0},
    {0x4B, "chlvl", form::f1_f2, 0, 0, 0}, {0x4D, "chkar", form::f1_f2, 0, 0, 0},
    {0x4E, "chkaw", form::f1_f2, 0, 0, 0}, {0x4F, "chkae", form::f1_f2, 0, 0, 0},
    {0x50, "rem.b", form::f1_f2, 0, 0, 0}, {0x51, "remu.b", form::f1_f2, 0, 0, 0},
    {0x52, "rem.h", form::f1_f2, 1, 1, 0}, {0x53, "remu.h", form::f1_f2, 1, 1, 0},
    {0x54, "rem.w", form::f1_f2, 2, 2, 0}, {0x55, "remu.w", form::f1_f2, 2, 2, 0},
    {0x80, "add.b", form::f1_f2, 0, 0, 0}, {0x81, "mul.b", form::f1_f2, 0, 0, 0},
    {0x82, "add.h", form::f1_f2, 1, 1, 0}, {0x83, "mul.h", form::f1_f2, 1, 1, 0},
    {0x84, "add.w", form::f1_f2, 2, 2, 0}, {0x85, "mul.w", form::f1_f2, 2, 2, 0},
    {0x86, "mulx", form::f1_f2, 2, 3, 0}, {0x87, "test1", form::f1_f2, 2, 2, 0},
    {0x88, "or.b", form::f1_f2, 0, 0, 0}, {0x89, "rot.b", form::f1_f2, 0, 0, 0},
    {0x8A, "or.h", form::f1_f2, 1, 1, 0}, {0x8B, "rot.h", form::f1_f2, 0, 1, 0},
    {0x8C, "or.w", form::f1_f2, 2, 2, 0}, {0x8D, "rot.w", form::f1_f2, 0, 2, 0},
    {0x90, "addc.b", form::f1_f2, 0, 0, 0}, {0x91, "mulu.b", form::f1_f2, 0, 0, 0},
    {0x92, "addc.h", form::f1_f2, 1, 1, 0}, {0x93, "mulu.h", form::f1_f2, 1, 1, 0},
    {0x94, "addc.w", form::f1_f2, 2, 2, 0}, {0x95, "mulu.w", form::f1_f2, 2, 2, 0},
    {0x96, "mulux", form::f1_f2, 2, 3, 0}, {0x97, "set1", form::f1_f2, 2, 2, 0},
    {0x98, "subc.b", form::f1_f2, 0, 0, 0}, {0x99, "rotc.b", form::f1_f2, 0, 0, 0},
    {0x9A, "subc.h", form::f1_f2, 1, 1, 0}, {0x9B, "rotc.h", form::f1_f2, 0, 1, 0},
    {0x9C, "subc.w", form::f1_f2, 2, 2, 0}, {0x9D, "rotc.w", form::f1_f2, 0, 2, 0},
    {0xA0, "and.b", form::f1_f2, 0, 0, 0}, {0xA1, "div.b", form::f1_f2, 0, 0, 0},
    {0xA2, "and.h", form::f1_f2, 1, 1, 0}, {0xA3, "div.h", form::f1_f2, 1, 1, 0},
    {0xA4, "and.w", form::f1_f2, 2, 2, 0}, {0xA5, "div.w", form::f1_f2, 2, 2, 0},
    {0xA6, "divx", form::f1_f2, 2, 3, 0}, {0xA7, "clr1", form::f1_f2, 2, 2, 0},
    {0xA8, "sub.b", form::f1_f2, 0, 0, 0}, {0xA9, "shl.b", form::f1_f2, 0, 0, 0},
    {0xAA, "sub.h", form::f1_f2, 1, 1, 0}, {0xAB, "shl.h", form::f1_f2, 0, 1, 0},
    {0xAC, "sub.w", form::f1_f2, 2, 2, 0}, {0xAD, "shl.w", form::f1_f2, 0, 2, 0},
    {0xB0, "xor.b", form::f1_f2, 0, 0, 0}, {0xB1, "divu.b", form::f1_f2, 0, 0, 0},
    {0xB2, "xor.h", form::f1_f2, 1, 1, 0}, {0xB3, "divu.h", form::f1_f2, 1, 1, 0},
    {0xB4, "xor.w", form::f1_f2, 2, 2, 0}, {0xB5, "divu.w", form::f1_f2, 2, 2, 0},
    {0xB6, "divux", form::f1_f2, 2, 3, 0}, {0xB7, "not1", form::f1_f2, 2, 2, 0},
    {0xB8, "cmp.b", form::f1_f2, 0, 0, 0}, {0xB9, "sha.b", form::f1_f2, 0, 0, 0},
    {0xBA, "cmp.h", form::f1_f2, 1, 1, 0}, {0xBB, "sha.h", form::f1_f2, 0, 1, 0},
    {0xBC, "cmp.w", form::f1_f2, 2, 2, 0}, {0xBD, "sha.w", form::f1_f2, 0, 2, 0},

    {0x41, "xch.b", form::f1, 0, 0, 0}, {0x43, "xch.h", form::f1, 1, 1, 0},
    {0x45, "xch.w", form::f1, 2, 2, 0}, {0x4C, "caxi", form::f1, 2, 2, 0},

    {0x48, "bsr", form::rel16, 0, 0, call},

    {0x58, nullptr, form::group, 0, 0, 0}, {0x59, nullptr, form::group, 0, 0, 0},
    {0x5A, nullptr, form::group, 0, 0, 0}, {0x5B, nullptr, form::group, 0, 0, 0},
    {0x5C, nullptr, form::group, 0, 0, 0}, {0x5D, nullptr, form::group, 0, 0, 0},
    {0x5E, nullptr, form::group, 0, 0, 0}, {0x5F, nullptr, form::group, 0, 0, 0},
    {0xC6, nullptr, form::group, 0, 0, 0}, {0xC7, nullptr, form::group, 0, 0, 0},
};

// One-operand instructions come in pairs whose low opcode bit is the m bit.
constexpr entry_t pair_list[] = {
    {0xD0, "dec.b", form::single, 0, 0, 0}, {0xD2, "dec.h", form::single, 1, 0, 0},
    {0xD4, "dec.w", form::single, 2, 0, 0}, {0xD6, "jmp", form::single, 0, 0, 0},
    {0xD8, "inc.b", form::single, 0, 0, 0}, {0xDA, "inc.h", form::single, 1, 0, 0},
    {0xDC, "inc.w", form::single, 2, 0, 0}, {0xDE, "prepare", form::single, 2, 0, 0},
    {0xE0, "tasi", form::single, 0, 0, 0}, {0xE2, "ret", form::single, 2, 0, ret},
    {0xE4, "popm", form::single, 2, 0, 0}, {0xE6, "pop", form::single, 2, 0, 0},
    {0xE8, "jsr", form::single, 0, 0, call}, {0xEA, "retiu", form::single, 1, 0, ret},
    {0xEC, "pushm", form::single, 2, 0, 0}, {0xEE, "push", form::single, 2, 0, 0},
    {0xF0, "test.b", form::single, 0, 0, 0}, {0xF2, "test.h", form::single, 1, 0, 0},
    {0xF4, "test.w", form::single, 2, 0, 0}, {0xF6, "getpsw", form::single, 2, 0, 0},
    {0xF8, "trap", form::single, 0, 0, call}, {0xFA, "retis", form::single, 1, 0, ret},
    {0xFC, "sttask", form::single, 2, 0, 0}, {0xFE, "clrtlb", form::single, 0, 0, 0},
};

// Branch conditions by the low nibble of 0x60-0x7F; 0xB is undefined.
constexpr const char* branch_names[16] = {"bv", "bnv", "bl", "bnl", "be", "bne", "bnh", "bh",
                                          "bn", "bp", "br", nullptr, "blt", "bge", "ble", "bgt"};

// A row of sub_list: group is the opcode from 0x58 to 0x5F, and entry is the low five bits of the
// second byte; sub-table entries get no transfer flags.
struct sub_entry_t {
    uint8_t group; // 0x58-0x5F
    uint8_t entry;
    const char* name;
    form shape;
    uint8_t size1;
    uint8_t size2;
};

// Size codes with bit set make the operand decoder print an "@" tag. insbfr and insbfl use the
// decimal form, so they print two operands and a trailing count rather than operand, count,
// operand.
constexpr sub_entry_t sub_list[] = {
    {0x58, 0x00, "cmpc.b", form::string, 0, 0}, {0x58, 0x01, "cmpcf.b", form::string, 0, 0},
    {0x58, 0x02, "cmpcs.b", form::string, 0, 0}, {0x58, 0x08, "movcu.b", form::string, 0, 0},
    {0x58, 0x09, "movcd.b", form::string, 0, 0}, {0x58, 0x0A, "movcfu.b", form::string, 0, 0},
    {0x58, 0x0B, "movcfd.b", form::string, 0, 0}, {0x58, 0x0C, "movcs.b", form::string, 0, 0},
    {0x58, 0x18, "schcu.b", form::bits, 0, 0}, {0x58, 0x19, "schcd.b", form::bits, 0, 0},
    {0x58, 0x1A, "skpcu.b", form::bits, 0, 0}, {0x58, 0x1B, "skpcd.b", form::bits, 0, 0},

    {0x5A, 0x00, "cmpc.h", form::string, 1, 1}, {0x5A, 0x01, "cmpcf.h", form::string, 1, 1},
    {0x5A, 0x02, "cmpcs.h", form::string, 1, 1}, {0x5A, 0x08, "movcu.h", form::string, 1, 1},
    {0x5A, 0x09, "movcd.h", form::string, 1, 1}, {0x5A, 0x0A, "movcfu.h", form::string, 1, 1},
    {0x5A, 0x0B, "movcfd.h", form::string, 1, 1}, {0x5A, 0x0C, "movcs.h", form::string, 1, 1},
    {0x5A, 0x18, "schcu.h", form::bits, 1, 1}, {0x5A, 0x19, "schcd.h", form::bits, 1, 1},
    {0x5A, 0x1A, "skpcu.h", form::bits, 1, 1}, {0x5A, 0x1B, "skpcd.h", form::bits, 1, 1},

    {0x59, 0x00, "adddc", form::decimal, 0, 0}, {0x59, 0x01, "subdc", form::decimal, 0, 0},
    {0x59, 0x02, "subrdc", form::decimal, 0, 0}, {0x59, 0x10, "cvtd.pz", form::decimal, 0, 1},
    {0x59, 0x18, "cvtd.zp", form::decimal, 1, 0},

    {0x5B, 0x00, "sch0bsu", form::bits, bit, 2}, {0x5B, 0x01, "sch0bsd", form::bits, bit, 2},
    {0x5B, 0x02, "sch1bsu", form::bits, bit, 2}, {0x5B, 0x03, "sch1bsd", form::bits, bit, 2},
    {0x5B, 0x08, "movbsu", form::bits, bit, bit}, {0x5B, 0x09, "movbsd", form::bits, bit, bit},
    {0x5B, 0x0A, "notbsu", form::bits, bit, bit}, {0x5B, 0x0B, "notbsd", form::bits, bit, bit},
    {0x5B, 0x10, "andbsu", form::bits, bit, bit}, {0x5B, 0x11, "andbsd", form::bits, bit, bit},
    {0x5B, 0x12, "andnbsu", form::bits, bit, bit}, {0x5B, 0x13, "andnbsd", form::bits, bit, bit},
    {0x5B, 0x14, "orbsu", form::bits, bit, bit}, {0x5B, 0x15, "orbsd", form::bits, bit, bit},
    {0x5B, 0x16, "ornbsu", form::bits, bit, bit}, {0x5B, 0x17, "ornbsd", form::bits, bit, bit},
    {0x5B, 0x18, "xorbsu", form::bits, bit, bit}, {0x5B, 0x19, "xorbsd", form::bits, bit, bit},
    {0x5B, 0x1A, "xornbsu", form::bits, bit, bit}, {0x5B, 0x1B, "xornbsd", form::bits, bit, bit},

    {0x5C, 0x00, "cmpf.s", form::f2, 2, 2}, {0x5C, 0x08, "movf.s", form::f2, 2, 2},
    {0x5C, 0x09, "negf.s", form::f2, 2, 2}, {0x5C, 0x0A, "absf.s", form::f2, 2, 2},
    {0x5C, 0x18, "addf.s", form::f2, 2, 2}, {0x5C, 0x19, "subf.s", form::f2, 2, 2},
    {0x5C, 0x1A, "mulf.s", form::f2, 2, 2}, {0x5C, 0x1B, "divf.s", form::f2, 2, 2},
    {0x5C, 0x10, "sclf.s", form::f2, 1, 2},

    {0x5D, 0x00, "cmpbfs", form::bits, bit | 2, 2}, {0x5D, 0x01, "cmpbfz", form::bits, bit | 2, 2},
    {0x5D, 0x02, "cmpbfl", form::bits, bit | 2, 2}, {0x5D, 0x08, "extbfs", form::bits, bit | 2, 2},
    {0x5D, 0x09, "extbfz", form::bits, bit | 2, 2}, {0x5D, 0x0A, "extbfl", form::bits, bit | 2, 2},
    {0x5D, 0x18, "insbfr", form::decimal, 2, bit | 2}, {0x5D, 0x19, "insbfl", form::decimal, 2, bit | 2},

    {0x5E, 0x00, "cmpf.l", form::f2, 2, 2}, {0x5E, 0x08, "movf.l", form::f2, 2, 2},
    {0x5E, 0x09, "negf.l", form::f2, 2, 2}, {0x5E, 0x0A, "absf.l", form::f2, 2, 2},
    {0x5E, 0x18, "addf.l", form::f2, 2, 2}, {0x5E, 0x19, "subf.l", form::f2, 2, 2},
    {0x5E, 0x1A, "mulf.l", form::f2, 2, 2}, {0x5E, 0x1B, "divf.l", form::f2, 2, 2},
    {0x5E, 0x10, "sclf.l", form::f2, 1, 2},

    {0x5F, 0x00, "cvt.ws", form::f2, 2, 0}, {0x5F, 0x01, "cvt.sw", form::f2, 0, 2},
    {0x5F, 0x08, "cvt.ls", form::f2, 1, 0}, {0x5F, 0x09, "cvt.lw", form::f2, 1, 2},
    {0x5F, 0x10, "cvt.sl", form::f2, 0, 1}, {0x5F, 0x11, "cvt.wl", form::f2, 2, 1},
};

// Loop branches by b2 shifted right by 5.
constexpr const char* db_names[2][8] = {
    {"dbv", "dbl", "dbe", "dbnh", "dbn", "dbr", "dblt", "dble"},
    {"dbnv", "dbnl", "dbne", "dbh", "dbp", "tb", "dbge", "dbgt"},
};

// The built tables: main is indexed by opcode; groups by opcode minus 0x58 and then by the second
// byte's low five bits; db by opcode bit 0 and then by the second byte's top three bits.
struct tables_t {
    std::array<op_t, 256> main{};
    std::array<std::array<op_t, 32>, 8> groups{};
    std::array<std::array<op_t, 8>, 2> db{};

    tables_t()
    {
        for (const entry_t& e : main_list)
            main[e.code] = {e.name, e.shape, e.size1, e.size2, e.flags};
        // Pair codes are even, so code | m covers both halves: 0xD6 jmp fills 0xD6 and 0xD7, and
        // the single form later reads m back from bit 0.
        for (const entry_t& e : pair_list)
            for (unsigned m = 0; m < 2; ++m)
                main[e.code | m] = {e.name, e.shape, e.size1, e.size2, e.flags};
        // 0x60 to 0x6F take an 8-bit displacement and 0x70 to 0x7F a 16-bit one, with the same
        // condition names; the undefined condition 0xB is skipped, leaving 0x6B and 0x7B with the
        // default undefined form.
        for (unsigned c = 0; c < 16; ++c) {
            if (!branch_names[c])
                continue;
            // Condition 0xA is br, so it alone among these branches is not marked step_cond.
            const uint32_t flags = c == 0xA ? 0 : cond;
            main[0x60 | c] = {branch_names[c], form::rel8, 0, 0, flags};
            main[0x70 | c] = {branch_names[c], form::rel16, 0, 0, flags};
        }
        // Filling every slot as reserved first means that a second byte which sub_list does not
        // name prints as the group's opcode rather than with a null name.
        for (auto& group : groups)
            group.fill({nullptr, form::reserved, 0, 0, 0});
        for (const sub_entry_t& e : sub_list)
            groups[e.group - 0x58][e.entry] = {e.name, e.shape, e.size1, e.size2, 0};
        for (unsigned t = 0; t < 2; ++t)
            for (unsigned c = 0; c < 8; ++c)
                db[t][c] = {db_names[t][c], form::db, 0, 0, cond};
    }
};

// A function-local static, so the tables are built on the first lookup, and the language makes
// that construction happen only once even with concurrent callers.
const tables_t& tables()
{
    static const tables_t t;
    return t;
}

} // namespace

// Every opcode byte has an entry, so no range check is needed; unlisted codes return the default
// descriptor.
const op_t& main_op(uint8_t opcode) { return tables().main[opcode]; }

const op_t& sub_op(uint8_t opcode, uint8_t b2)
{
    // For example 0xC7 with b2 = 0x45 gives db[1][2], dbne, and leaves the low five bits of b2
    // (register 5) for the printer.
    if (opcode == 0xC6 || opcode == 0xC7)
        return tables().db[opcode & 1][b2 >> 5];
    // The & 7 keeps the index inside the eight sub-tables for any opcode passed; for example 0x5C
    // with b2 = 0x18 reads groups[4][0x18], addf.s.
    return tables().groups[(opcode - 0x58) & 7][b2 & 0x1F];
}

} // namespace v60_disasm
