/*
 * Checks the disassembler's operand decoder and whole-instruction decoder against hand-written
 * tables and exhaustive sweeps. Every decode goes through the disasm_probe helpers, which record
 * the lowest and highest address read. So besides text and result, the tests check that a decode
 * reads exactly its own length, except for error texts starting with $ or containing ERR. The
 * instruction result packs flags above the length bits. The sweeps over every mode byte, every
 * first and second opcode byte, and random bytes assert bounds and invariants rather than exact
 * texts.
 */
#include "disasm_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cctype>
#include <random>

namespace {

using bytes_t = std::vector<std::uint8_t>;

// One operand decode: the instruction address, the bytes from the mode byte on, the m bit, a size
// code and the expected text and length.
struct operand_case_t {
    std::uint32_t ipc;
    bytes_t bytes; // the mode byte first
    bool m;
    // The low bits are the width code (0 byte, 1 halfword, 2 word). Adding 0x80 marks a bit
    // operand, which prints with @ when the mode addresses memory. Width code 3 makes an immediate
    // an error.
    int size;
    const char* text;
    std::uint32_t length;
};

// Checks that a decoded operand or instruction read exactly its own bytes.
void expect_reads_exactly(const disasm_probe_t& p, std::uint32_t start, const std::string& what)
{
    EXPECT_EQ(p.lowest_read, start) << what;
    EXPECT_EQ(p.highest_read, start + p.length() - 1) << what;
}

// PC-relative displacements count from ipc, the opcode address, not the mode byte. At 0x200010, F0
// FE gives 0x200010 - 2 = 20000E. For FC 04 80, the inner displacement gives 200004 and the outer
// one -80.
TEST(disasm_operands, every_mode_prints_its_text_and_length)
{
    const std::uint32_t at = 0x200000;
    const operand_case_t cases[] = {
        // m = 0: displacement, register indirect, displacement indirect
        {at, {0x05, 0x80}, false, 0, "-80[R5]", 2},
        {at, {0x05, 0x7F}, false, 0x80, "7F@[R5]", 2},
        {at, {0x25, 0x00, 0x80}, false, 0, "-8000[R5]", 3},
        {at, {0x45, 0x00, 0x00, 0x00, 0x80}, false, 0, "-80000000[R5]", 5},
        {at, {0x45, 0xFF, 0xFF, 0xFF, 0x7F}, false, 2, "7FFFFFFF[R5]", 5},
        {at, {0x65}, false, 0, "[R5]", 1},
        {at, {0x65}, false, 0x80, "@[R5]", 1},
        {at, {0x9F, 0x10}, false, 0, "[10[SP]]", 2},
        {at, {0x9F, 0x10}, false, 0x80, "@[10[SP]]", 2},
        {at, {0xA1, 0xFE, 0xFF}, false, 1, "[-2[R1]]", 3},
        {at, {0xC2, 0x78, 0x56, 0x34, 0x12}, false, 2, "[12345678[R2]]", 5},
        {at, {0xC2, 0x00, 0x00, 0x00, 0x80}, false, 2, "[-80000000[R2]]", 5},
        // m = 0, group 7
        {at, {0xE5}, false, 0, "#5", 1},
        {at, {0xEF}, false, 0x80, "#F", 1},
        {0x200010, {0xF0, 0xFE}, false, 0, "20000E[PC]", 2},
        {0x200010, {0xF0, 0xFE}, false, 0x80, "20000E@[PC]", 2},
        {at, {0xF1, 0x00, 0x01}, false, 0, "200100[PC]", 3},
        {0x10, {0xF2, 0xE0, 0xFF, 0xFF, 0xFF}, false, 0, "FFFFFFF0[PC]", 5},
        {at, {0xF3, 0x10, 0xA0, 0x20, 0x00}, false, 0, "20A010", 5},
        {at, {0xF3, 0x10, 0xA0, 0x20, 0x00}, false, 0x80, "@20A010", 5},
        {at, {0xF4, 0x12}, false, 0, "#12", 2},
        {at, {0xF4, 0x12}, false, 0x80, "#12", 2},
        {at, {0xF4, 0x34, 0x12}, false, 1, "#1234", 3},
        {at, {0xF4, 0x78, 0x56, 0x34, 0x12}, false, 2, "#12345678", 5},
        {at, {0xF4, 0x78, 0x56, 0x34, 0x12}, false, 0x82, "#12345678", 5},
        {at, {0xF4, 0x78, 0x56, 0x34, 0x12}, false, 3, "!ERRAM6", 1},
        {at, {0xF5}, false, 0, "!ERRAM5", 1},
        {at, {0xF7}, false, 0, "!ERRAM5", 1},
        {at, {0xFF}, false, 0, "!ERRAM5", 1},
        {at, {0xF8, 0x10}, false, 0, "[200010[PC]]", 2},
        {at, {0xF8, 0x10}, false, 0x80, "@[200010[PC]]", 2},
        {at, {0xF9, 0x00, 0x80}, false, 0, "[1F8000[PC]]", 3},
        {at, {0xFA, 0x00, 0x00, 0x01, 0x00}, false, 0, "[210000[PC]]", 5},
        {at, {0xFB, 0x00, 0x10, 0x20, 0x00}, false, 0, "[201000]", 5},
        {at, {0xFB, 0x00, 0x10, 0x20, 0x00}, false, 0x80, "@[201000]", 5},
        {at, {0xFC, 0x04, 0x80}, false, 0, "-80[200004[PC]]", 3},
        {at, {0xFC, 0x04, 0x80}, false, 0x80, "-80@[200004[PC]]", 3},
        {at, {0xFD, 0x01, 0x00, 0x02, 0x00}, false, 0, "2[200001[PC]]", 5},
        {at, {0xFE, 0x00, 0x01, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0xFF}, false, 0, "-10[200100[PC]]", 9},
        // m = 1
        {at, {0x03, 0x10, 0xF0}, true, 0, "-10[10[R3]]", 3},
        {at, {0x03, 0x10, 0xF0}, true, 0x80, "-10@[10[R3]]", 3},
        {at, {0x23, 0x00, 0x80, 0xFF, 0x7F}, true, 0, "7FFF[-8000[R3]]", 5},
        {at, {0x43, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00}, true, 0, "1[-80000000[R3]]", 9},
        {at, {0x7D}, true, 0, "AP", 1},
        {at, {0x7D}, true, 0x80, "AP", 1},
        {at, {0x9E}, true, 0, "[FP+]", 1},
        {at, {0x9E}, true, 0x80, "@[FP+]", 1},
        {at, {0xBF}, true, 0, "[-SP]", 1},
        {at, {0xBF}, true, 0x80, "@[-SP]", 1},
        {at, {0xE0}, true, 0, "!ERRAM1", 1},
        {at, {0xFF}, true, 0, "!ERRAM1", 1},
        // m = 1, indexed, with R3 as the index
        {at, {0xC3, 0x05, 0x80}, true, 0, "-80[R5](R3)", 3},
        {at, {0xC3, 0x05, 0x80}, true, 0x80, "R3@-80[R5]", 3},
        {at, {0xC3, 0x25, 0x34, 0x12}, true, 0, "1234[R5](R3)", 4},
        {at, {0xC3, 0x45, 0x00, 0x00, 0x00, 0x80}, true, 0, "-80000000[R5](R3)", 6},
        {at, {0xC3, 0x65}, true, 0, "[R5](R3)", 2},
        {at, {0xC3, 0x65}, true, 0x80, "R3@[R5]", 2},
        {at, {0xC3, 0x85, 0x10}, true, 0, "[10[R5]](R3)", 3},
        {at, {0xC3, 0x85, 0x10}, true, 0x80, "R3@[10[R5]]", 3},
        {at, {0xC3, 0xA5, 0xFE, 0xFF}, true, 0, "[-2[R5]](R3)", 4},
        {at, {0xC3, 0xC5, 0x00, 0x01, 0x00, 0x00}, true, 0, "[100[R5]](R3)", 6},
        {at, {0xC3, 0xF0, 0x10}, true, 0, "200010[PC](R3)", 3},
        {at, {0xC3, 0xF0, 0x10}, true, 0x80, "R3@200010[PC]", 3},
        {at, {0xC3, 0xF1, 0x00, 0x01}, true, 0, "200100[PC](R3)", 4},
        {at, {0xC3, 0xF2, 0xF0, 0xFF, 0xFF, 0xFF}, true, 0, "1FFFF0[PC](R3)", 6},
        {at, {0xC3, 0xF3, 0x00, 0x10, 0x20, 0x00}, true, 0, "201000(R3)", 6},
        {at, {0xC3, 0xF3, 0x00, 0x10, 0x20, 0x00}, true, 0x80, "R3@201000", 6},
        {at, {0xC3, 0xF8, 0x10}, true, 0, "[200010[PC]](R3)", 3},
        {at, {0xC3, 0xF8, 0x10}, true, 0x80, "R3@[200010[PC]]", 3},
        {at, {0xC3, 0xF9, 0x00, 0x01}, true, 0, "[200100[PC]](R3)", 4},
        {at, {0xC3, 0xFA, 0x00, 0x00, 0x01, 0x00}, true, 0, "[210000[PC]](R3)", 6},
        {at, {0xC3, 0xFB, 0x00, 0x10, 0x20, 0x00}, true, 0, "[201000](R3)", 6},
        {at, {0xC3, 0xFB, 0x00, 0x10, 0x20, 0x00}, true, 0x80, "R3@[201000]", 6},
        {at, {0xC3, 0xF4}, true, 0, "!ERRAM3", 1},
        {at, {0xC3, 0xE0}, true, 0, "!ERRAM3", 1},
    };
    for (const auto& c : cases) {
        const auto p = decode_operand(c.ipc, c.bytes, c.m, c.size);
        const std::string what = std::string(c.text) + " m=" + std::to_string(c.m) + " size=" + std::to_string(c.size);
        EXPECT_EQ(p.text, c.text) << what;
        EXPECT_EQ(p.result, c.length) << what;
        // An error stops decoding early, so its read span is not checked.
        if (!p.is_error())
            expect_reads_exactly(p, c.ipc + 1, what);
    }
}

// Every mode byte with every follower in both table halves and every size:
// the length covers exactly the bytes read, and a bit operand carries its tag
// wherever the mode addresses memory.
TEST(disasm_operands, lengths_match_the_bytes_read_for_every_mode)
{
    const int sizes[] = {0, 1, 2, 3, 0x80, 0x82};
    for (unsigned m = 0; m < 2; ++m)
        for (unsigned mode = 0; mode < 256; ++mode)
            for (unsigned next = 0; next < 256; ++next)
                for (int size : sizes) {
                    const bytes_t bytes = {std::uint8_t(mode), std::uint8_t(next), 0x11, 0x22,
                                           0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
                    const auto p = decode_operand(0x200000, bytes, m, size);
                    const std::string what = "m=" + std::to_string(m) + " mode=" + std::to_string(mode) +
                                             " next=" + std::to_string(next) + " size=" + std::to_string(size);
                    // An operand is 1–6 bytes long, or 9 for the double-displacement modes with
                    // two 32-bit displacements.
                    ASSERT_TRUE(p.result == 1 || p.result == 2 || p.result == 3 || p.result == 4 ||
                                p.result == 5 || p.result == 6 || p.result == 9)
                        << what;
                    if (p.is_error())
                        continue;
                    expect_reads_exactly(p, 0x200001, what);
                    // Register modes (m = 1, 0x60–0x7F) and the quick and full immediates (m = 0,
                    // 0xE0–0xEF and 0xF4) never take the tag. 0xF0–0xF3 address memory through PC
                    // or an absolute address, so they do.
                    const bool register_or_immediate = (m == 1 && mode >> 5 == 3) || (m == 0 && mode >= 0xE0 && mode <= 0xF4 && mode != 0xF0 &&
                                                        mode != 0xF1 && mode != 0xF2 && mode != 0xF3);
                    const bool tagged = p.text.find('@') != std::string::npos;
                    EXPECT_EQ(tagged, (size & 0x80) && !register_or_immediate) << what << " " << p.text;
                }
}

// result is the full value the disassembler returns, flags included.
struct insn_case_t {
    std::uint32_t pc;
    bytes_t bytes;
    const char* text;
    std::uint32_t result;
};

// Each expected result is the flag bits ORed with the length, e.g. 0x30000004 for tb is a
// four-byte instruction. Mnemonics are padded to eight columns, so an eight-character name like
// updpsw.w runs straight into its operands. PC-relative targets wrap at 32 bits, as "be FFFFFFF0"
// from 0x10 shows.
TEST(disasm_instructions, table_of_forms_texts_lengths_and_flags)
{
    const std::uint32_t at = 0x200000;
    const insn_case_t cases[] = {
        {0x200010, {0x6A, 0xFE}, "br      20000E", 0x10000002},
        {at, {0x48, 0x00, 0x01}, "bsr     200100", 0x50000003},
        {at, {0x5C, 0x01}, "$5C", 0x10000001},
        {at, {0xC7, 0xA3, 0x10, 0x00}, "tb      R3, 200010[PC]", 0x30000004},
        {at, {0x13, 0x80, 0xE5, 0xE3}, "updpsw.w#5, #3", 0x10000004},
        {0x10, {0x74, 0xE0, 0xFF}, "be      FFFFFFF0", 0x30000003},
        // no operands
        {at, {0x00}, "halt", 0x10000001},
        {at, {0x10}, "clrtlba", 0x10000001},
        {at, {0xC8}, "brk", 0x50000001},
        {at, {0xC9}, "brkv", 0x70000001},
        {at, {0xCA}, "rsr", 0x90000001},
        {at, {0xCB}, "trapfl", 0x10000001},
        {at, {0xCC}, "dispose", 0x10000001},
        {at, {0xCD}, "nop", 0x10000001},
        // F1: register after the operand when b2 bit 5 is set, before it otherwise
        {at, {0x09, 0x23, 0xF3, 0x00, 0x10, 0x20, 0x00}, "mov.b   201000, R3", 0x10000007},
        {at, {0x09, 0x03, 0xF3, 0x00, 0x10, 0x20, 0x00}, "mov.b   R3, 201000", 0x10000007},
        {at, {0x09, 0x3F, 0xF3, 0x00, 0x10, 0x20, 0x00}, "mov.b   201000, SP", 0x10000007},
        {at, {0x2D, 0x7F, 0x63}, "mov.w   R3, SP", 0x10000003},
        {at, {0x87, 0x22, 0xF4, 0x1F, 0x00, 0x00, 0x00}, "test1   #1F, R2", 0x10000007},
        {at, {0x87, 0x22, 0xE5}, "test1   #5, R2", 0x10000003},
        {at, {0x09, 0x40, 0xE0}, "mov.b   R0, !ERRAM1", 0x10000003},
        {at, {0x41, 0x80, 0x61}, "xch.b   R0, [R1]", 0x10000003},
        // F2
        {at, {0x49, 0x80, 0xF3, 0x00, 0x10, 0x20, 0x00, 0xE5}, "call    201000, #5", 0x50000008},
        {at, {0x49, 0xA0, 0xF1, 0x00, 0x01, 0x7D}, "call    200100[PC], AP", 0x50000006},
        {at, {0x2D, 0xC0, 0x61, 0xF3, 0x00, 0x10, 0x20, 0x00}, "mov.w   R1, 201000", 0x10000008},
        // one operand, m from the opcode's bit 0
        {at, {0xD6, 0xF3, 0x00, 0x10, 0x20, 0x00}, "jmp     201000", 0x10000006},
        {at, {0xD7, 0x63}, "jmp     R3", 0x10000002},
        {at, {0xE8, 0xF1, 0x00, 0x01}, "jsr     200100[PC]", 0x50000004},
        {at, {0xE2, 0xE0}, "ret     #0", 0x90000002},
        {at, {0xEB, 0x63}, "retiu   R3", 0x90000002},
        {at, {0xFA, 0xE0}, "retis   #0", 0x90000002},
        {at, {0xF8, 0xE1}, "trap    #1", 0x50000002},
        {at, {0xDE, 0xF4, 0x10, 0x00, 0x00, 0x00}, "prepare #10", 0x10000006},
        // branches
        {at, {0x65, 0x10}, "bne     200010", 0x30000002},
        {at, {0x7A, 0x00, 0x01}, "br      200100", 0x10000003},
        {at, {0x7F, 0x00, 0x80}, "bgt     1F8000", 0x30000003},
        {at, {0xC7, 0x45, 0xFC, 0xFF}, "dbne    R5, 1FFFFC[PC]", 0x30000004},
        {at, {0xC6, 0xA0, 0x04, 0x00}, "dbr     R0, 200004[PC]", 0x30000004},
        // string, bit-string, decimal and floating-point groups
        {at, {0x58, 0x00, 0x61, 0x85, 0x62, 0x10}, "cmpc.b  [R1], R5, [R2], #10", 0x10000006},
        {at, {0x5A, 0x1B, 0x61, 0x85, 0x62}, "skpcd.h [R1], R5, [R2]", 0x10000005},
        {at, {0x5B, 0x08, 0x61, 0x03, 0x62}, "movbsu  @[R1], #3, @[R2]", 0x10000005},
        {at, {0x5B, 0x00, 0x61, 0x03, 0x62}, "sch0bsu @[R1], #3, [R2]", 0x10000005},
        {at, {0x59, 0x00, 0x61, 0x62, 0x05}, "adddc   [R1], [R2], #5", 0x10000005},
        {at, {0x5D, 0x18, 0x61, 0x62, 0x8A}, "insbfr  [R1], @[R2], R10", 0x10000005},
        {at, {0x5D, 0x08, 0x61, 0x04, 0x62}, "extbfs  @[R1], #4, [R2]", 0x10000005},
        {at, {0x5C, 0x58, 0x63, 0x64}, "addf.s  R3, [R4]", 0x10000004},
        {at, {0x5E, 0x10, 0xF4, 0x02, 0x00, 0x63}, "sclf.l  #2, [R3]", 0x10000006},
        {at, {0x5F, 0x11, 0x61, 0x62}, "cvt.wl  [R1], [R2]", 0x10000004},
        {at, {0x58, 0x00, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0x02},
         "cmpc.b  0[200000[PC]], #1, 0[200000[PC]], #2", 0x10000016},
        // reserved and undefined
        {at, {0x59, 0x03}, "$59", 0x10000001},
        {at, {0x5A, 0x1F}, "$5A", 0x10000001},
        {at, {0x06}, "$06", 0x10000001},
        {at, {0x6B, 0x10}, "$6B", 0x10000001},
        {at, {0x1F}, "$1F", 0x10000001},
    };
    for (const auto& c : cases) {
        const auto p = disassemble_bytes(c.pc, c.bytes);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.result, c.result) << c.text;
        if (!p.is_error())
            expect_reads_exactly(p, c.pc, c.text);
    }
}

// Calling an empty std::function throws bad_function_call, so the test shows the disassembler
// calls the reader without checking it first.
TEST(disasm_instructions, alignment_one_and_an_empty_reader_throws)
{
    v60_disassembler d;
    EXPECT_EQ(d.opcode_alignment(), 1u);
    std::ostringstream out;
    EXPECT_THROW(d.disassemble(out, 0x200000, {}), std::bad_function_call);
}

// Flags must be the supported bit alone or with exactly one of the four higher bits.
bool flags_are_a_listed_combination(std::uint32_t flags)
{
    const std::uint32_t s = v60_disassembler::supported;
    return flags == s || flags == (s | 0x20000000) || flags == (s | 0x40000000) ||
           flags == (s | 0x60000000) || flags == (s | 0x80000000);
}

// The checks every decoded instruction must pass, whatever its bytes.
void check_invariants(std::uint32_t pc, const disasm_probe_t& p, const std::string& what)
{
    ASSERT_GE(p.length(), 1u) << what;
    // 22 is the longest instruction in the table: a cmpc with two 9-byte operands, 2 + 9 + 1 + 9 +
    // 1 bytes.
    ASSERT_LE(p.length(), 22u) << what;
    ASSERT_TRUE(flags_are_a_listed_combination(p.flags())) << what;
    ASSERT_FALSE(p.text.empty()) << what;
    ASSERT_EQ(p.text.find('\n'), std::string::npos) << what;
    // An undefined opcode is shown as $ and its hex value and counts as one byte. Anything else
    // must start with a lowercase mnemonic.
    if (p.text[0] == '$')
        ASSERT_EQ(p.length(), 1u) << what;
    else
        ASSERT_TRUE(std::islower(static_cast<unsigned char>(p.text[0]))) << what << " " << p.text;
    if (!p.is_error()) {
        ASSERT_EQ(p.lowest_read, pc) << what << " " << p.text;
        ASSERT_EQ(p.highest_read, pc + p.length() - 1) << what << " " << p.text;
    }
}

// Which second bytes (AND 0x1F) each group 0x58-0x5F defines.
std::bitset<32> defined_entries(unsigned group)
{
    auto set = [](std::initializer_list<unsigned> entries) {
        std::bitset<32> b;
        for (unsigned e : entries)
            b.set(e);
        return b;
    };
    switch (group) {
    case 0x58: case 0x5A: return set({0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x18, 0x19, 0x1A, 0x1B});
    case 0x59: return set({0x00, 0x01, 0x02, 0x10, 0x18});
    case 0x5B: return set({0x00, 0x01, 0x02, 0x03, 0x08, 0x09, 0x0A, 0x0B, 0x10, 0x11, 0x12, 0x13, 0x14,
                           0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B});
    case 0x5C: case 0x5E: return set({0x00, 0x08, 0x09, 0x0A, 0x10, 0x18, 0x19, 0x1A, 0x1B});
    case 0x5D: return set({0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x18, 0x19});
    default: return set({0x00, 0x01, 0x08, 0x09, 0x10, 0x11});
    }
}

// All 65,536 pairs of first and second bytes are tried with four tails (0x00, 0xFF, 0xF4 and
// 0x63). The tails give operands of different lengths, while the opcode's flags must stay the
// same.
TEST(disasm_instructions, sweep_of_every_first_and_second_byte)
{
    const std::bitset<256> undefined = [] {
        std::bitset<256> b;
        for (unsigned op : {0x06, 0x07, 0x0E, 0x0F, 0x11, 0x16, 0x17, 0x18, 0x1A, 0x1E, 0x1F, 0x26, 0x27,
                            0x28, 0x2A, 0x2E, 0x2F, 0x3E, 0x46, 0x56, 0x57, 0x6B, 0x7B, 0x8E, 0x8F, 0x9E,
                            0x9F, 0xAE, 0xAF, 0xBE, 0xBF, 0xCE, 0xCF})
            b.set(op);
        for (unsigned op = 0x30; op <= 0x37; ++op)
            b.set(op);
        for (unsigned op = 0xC0; op <= 0xC5; ++op)
            b.set(op);
        return b;
    }();
    const bytes_t tails[] = {bytes_t(24, 0x00), bytes_t(24, 0xFF), bytes_t(24, 0xF4), bytes_t(24, 0x63)};
    for (unsigned op = 0; op < 256; ++op)
        for (unsigned b2 = 0; b2 < 256; ++b2) {
            std::uint32_t first_flags = 0;
            for (const auto& tail : tails) {
                bytes_t bytes = tail;
                bytes[0] = std::uint8_t(op);
                bytes[1] = std::uint8_t(b2);
                const auto p = disassemble_bytes(0x2FFF00, bytes);
                const std::string what = "op=" + std::to_string(op) + " b2=" + std::to_string(b2);
                check_invariants(0x2FFF00, p, what);
                // The all-zero tail sets the flags that the other three tails must match.
                if (&tail == &tails[0])
                    first_flags = p.flags();
                // Transfer flags depend on the opcode (and sub-opcode) only.
                ASSERT_EQ(p.flags(), first_flags) << what;

                bool expect_dollar = undefined.test(op);
                // For the groups, the sub-op table decides whether the text is undefined, and only
                // the bare group text such as "$5C" is accepted.
                if (op >= 0x58 && op <= 0x5F)
                    expect_dollar = !defined_entries(op).test(b2 & 0x1F);
                ASSERT_EQ(p.text[0] == '$', expect_dollar) << what << " " << p.text;
                if (expect_dollar && op >= 0x58 && op <= 0x5F) {
                    char group[4];
                    std::snprintf(group, sizeof group, "$%02X", op);
                    ASSERT_EQ(p.text, group);
                }
            }
        }
}

// A fixed seed keeps the 200,000 runs reproducible. PCs cover the whole 24-bit space, so
// PC-relative arithmetic is exercised wherever it would wrap.
TEST(disasm_instructions, random_bytes_decode_within_bounds)
{
    std::mt19937 rng(0x5EED60);
    std::uniform_int_distribution<unsigned> byte(0, 255);
    std::uniform_int_distribution<std::uint32_t> address(0, 0xFFFFFF);
    bytes_t bytes(24);
    for (int i = 0; i < 200000; ++i) {
        for (auto& b : bytes)
            b = std::uint8_t(byte(rng));
        const std::uint32_t pc = address(rng);
        const auto p = disassemble_bytes(pc, bytes);
        check_invariants(pc, p, "run " + std::to_string(i));
        // Stops the test at the first invariant failure. Without this, the loop would keep going
        // and report the same fault thousands of times.
        if (HasFatalFailure())
            return;
    }
}

} // namespace
