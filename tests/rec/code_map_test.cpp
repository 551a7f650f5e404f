/*
 * Tests the text code map reader. read_code_map_line turns one line into entries, edges or pcs,
 * and read_code_map adds every line of a file to an existing map. The table pins down scanf-style
 * quirks: keyword case, leading blanks, 0x prefixes, trailing text, and what parses with too few
 * numbers. File tests cover missing and empty files, idempotent rereads, over-long lines that
 * arrive in pieces, and NUL bytes. All three members are sets, so duplicates merge.
 */
#include "code_map.h"
#include "temp_file.h"

#include <gtest/gtest.h>

namespace {

using rec::code_map;

// The map contents expected after reading a single line into an empty map.
struct line_case_t {
    const char* line;
    std::set<std::uint32_t> entries;
    std::map<std::uint32_t, std::set<std::uint32_t>> edges;
    std::set<std::uint32_t> pcs;
};

TEST(code_map_read, each_line_form_and_its_scanf_quirks)
{
    // pc needs both an address and a count, yet only the address is stored. irq stores its second
    // number as an entry. Hex digits are accepted in either case and with or without 0x.
    const line_case_t cases[] = {
        {"pc 201000 5\n", {}, {}, {0x201000}},
        {"pc 201000\n", {}, {}, {}},             // no count: nothing
        {"pc 201000 x\n", {}, {}, {}},
        {"pc 10 20 and more\n", {}, {}, {0x10}}, // text after the numbers is not looked at
        {"edge 201000 202000\n", {}, {{0x201000, {0x202000}}}, {}},
        {"edge 201000\n", {}, {}, {}},
        {"irq 40 2A1B3C\n", {0x2A1B3C}, {}, {}},
        {"irq 40\n", {}, {}, {}},
        {"entry 201000\n", {0x201000}, {}, {}},
        {"entry 0x201000\n", {0x201000}, {}, {}},
        {"entry 20aBcD\n", {0x20ABCD}, {}, {}},
        {"entry 201000\r\n", {0x201000}, {}, {}},
        {"entry \t 201000\n", {0x201000}, {}, {}},
        {"entry201000\n", {0x201000}, {}, {}},   // a blank in the format matches none too
        {" entry 201000\n", {}, {}, {}},         // the keyword must come first
        {"\tpc 201000 1\n", {}, {}, {}},
        {"ENTRY 201000\n", {}, {}, {}},
        {"# entry 201000\n", {}, {}, {}},
        {"\n", {}, {}, {}},
        {"", {}, {}, {}},
        {"entry zz\n", {}, {}, {}},
        {"edge zz 201000\n", {}, {}, {}},
    };
    for (const auto& c : cases) {
        code_map map;
        // A fresh map per case, so each expectation reflects only that line.
        rec::read_code_map_line(map, c.line);
        EXPECT_EQ(map.entries, c.entries) << c.line;
        EXPECT_EQ(map.edges, c.edges) << c.line;
        EXPECT_EQ(map.pcs, c.pcs) << c.line;
    }
}

// A failed read leaves the map exactly as it was. Empty files and lines with no known keyword
// succeed and add nothing.
TEST(code_map_read, missing_file_fails_and_empty_file_succeeds)
{
    temp_file missing("code_map_missing.txt");
    code_map map;
    map.entries.insert(0x200000);
    EXPECT_FALSE(rec::read_code_map(map, missing.path()));
    EXPECT_EQ(map.entries, std::set<std::uint32_t>{0x200000});

    temp_file empty("code_map_empty.txt");
    empty.write("");
    EXPECT_TRUE(rec::read_code_map(map, empty.path()));
    EXPECT_EQ(map.entries, std::set<std::uint32_t>{0x200000});

    temp_file useless("code_map_useless.txt");
    useless.write("# nothing here\n\nwhat\n");
    EXPECT_TRUE(rec::read_code_map(map, useless.path()));
    EXPECT_EQ(map.entries.size(), 1u);
    EXPECT_TRUE(map.edges.empty());
    EXPECT_TRUE(map.pcs.empty());
}

// The three 201010 edges merge into two targets. The pc count overflows, but the address is still
// stored. The final line has no newline, yet it is still parsed, and it repeats an existing entry.
TEST(code_map_read, whole_file_adds_to_the_map_and_reads_idempotently)
{
    temp_file file("code_map_whole.txt");
    file.write("# comment\r\n"
               "entry 201000\r\n"
               "irq 40 2a1b3c\n"
               "edge 201010 201020\n"
               "edge 201010 201030\n"
               "edge 201010 201020\n"
               "pc 201040 99999999999\n"
               "entry 0x201000"); // no newline at the end
    code_map map;
    ASSERT_TRUE(rec::read_code_map(map, file.path()));
    const std::set<std::uint32_t> entries{0x201000, 0x2A1B3C};
    const std::map<std::uint32_t, std::set<std::uint32_t>> edges{{0x201010, {0x201020, 0x201030}}};
    EXPECT_EQ(map.entries, entries);
    EXPECT_EQ(map.edges, edges);
    EXPECT_EQ(map.pcs, std::set<std::uint32_t>{0x201040});

    // A second read of the same file adds only duplicates, so nothing changes.
    ASSERT_TRUE(rec::read_code_map(map, file.path()));
    EXPECT_EQ(map.entries, entries);
    EXPECT_EQ(map.edges, edges);
    EXPECT_EQ(map.pcs, std::set<std::uint32_t>{0x201040});
}

// A 300-character line arrives as pieces of 255 and 45 characters, and each
// piece is parsed as a line of its own.
TEST(code_map_read, long_lines_are_parsed_in_pieces)
{
    std::string first = "entry 201000";
    first.resize(255, ' ');
    std::string second = "entry 2A0000";
    second.resize(45, ' ');
    ASSERT_EQ((first + second).size(), 300u);

    // Every 255-character piece after the first starts with x rather than a keyword, so nothing is
    // added, and the entry on the next line still parses.
    std::string very_long = "# " + std::string(600, 'x'); // pieces that all start mid-comment
    temp_file file("code_map_long.txt");
    file.write(first + second + "\n" + very_long + "\nentry 2B0000\n");
    code_map map;
    ASSERT_TRUE(rec::read_code_map(map, file.path()));
    EXPECT_EQ(map.entries, (std::set<std::uint32_t>{0x201000, 0x2A0000, 0x2B0000}));
}

TEST(code_map_read, embedded_nul_bytes_end_the_line_text)
{
    temp_file file("code_map_nul.txt");
    // The explicit length 26 keeps the NUL and the second entry in the file. Only the text before
    // the NUL counts, and the next line is read normally.
    file.write(std::string("entry 201000\0entry 2A0000\n", 26) + "pc 2B0000 1\n");
    code_map map;
    ASSERT_TRUE(rec::read_code_map(map, file.path()));
    EXPECT_EQ(map.entries, std::set<std::uint32_t>{0x201000});
    EXPECT_EQ(map.pcs, std::set<std::uint32_t>{0x2B0000});
}

} // namespace
