// The disassembler against the assembler: every instruction of an assembled
// program must come back as the text its source line gives in a comment,
// with the assembler's length.
#include "m68k.h"
#include "m68k_test_bus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using m68k_test::bus;

namespace {

struct line_t {
    std::string source;
    std::string want;
};

// Instruction lines are indented and carry "| text" after the operands.
std::vector<line_t> expected_lines(const std::string& path) {
    std::ifstream f(path);
    std::vector<line_t> out;
    std::string s;
    while (std::getline(f, s)) {
        if (s.empty() || s[0] != ' ') continue;
        size_t bar = s.find('|');
        size_t first = s.find_first_not_of(' ');
        if (bar == std::string::npos || first == bar || s[first] == '.') continue;
        out.push_back({s.substr(first, bar - first), s.substr(bar + 2)});
    }
    return out;
}

TEST(m68k_disasm, matches_the_assembled_source) {
    bus.clear();
    bus.load(std::string(M68K_PROGRAM_DIR) + "/disasm.bin");
    std::vector<line_t> lines = expected_lines(std::string(M68K_PROGRAM_SOURCE_DIR) + "/disasm.s");
    ASSERT_GT(lines.size(), 80u);
    unsigned pc = 0;
    for (const line_t& l : lines) {
        char text[80];
        unsigned length = m68k_disassemble(text, sizeof text, pc);
        EXPECT_EQ(text, l.want) << "at " << pc << ": " << l.source;
        ASSERT_GE(length, 2u);
        pc += length;
    }
    // Nothing left over: the lengths added up to the image.
    EXPECT_EQ(bus.ram[pc], 0);
    EXPECT_EQ(bus.ram[pc + 1], 0);
}

// Every opcode the core runs has a name and operands; everything else is a
// data word.
TEST(m68k_disasm, names_every_opcode_the_core_runs) {
    bus.clear();
    m68k_init();
    int named = 0;
    for (uint32_t op = 0; op < 0x10000; op++) {
        bus.poke16(0x100, {uint16_t(op), 0x0001, 0x0002, 0x0003});
        char text[80];
        unsigned length = m68k_disassemble(text, sizeof text, 0x100);
        std::string s = text;
        ASSERT_EQ(s.find('?'), std::string::npos) << std::hex << op << ": " << s;
        ASSERT_TRUE(length >= 2 && length <= 10) << std::hex << op;
        if (s.rfind("dc.w", 0) != 0) named++;
    }
    // Line A and line F, 8,192 opcodes, are never named.
    EXPECT_LT(named, 0x10000 - 0x2000);
    EXPECT_GT(named, 40000);
}

TEST(m68k_disasm, cuts_the_text_to_the_buffer) {
    bus.clear();
    bus.poke16(0x100, {0x207C, 0x1234, 0x5678});  // movea.l #$12345678,a0
    char text[8];
    EXPECT_EQ(m68k_disassemble(text, sizeof text, 0x100), 6u);
    EXPECT_STREQ(text, "movea.l");
}

}  // namespace
