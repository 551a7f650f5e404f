/*
 * Tests the set loader. copy_into_region's placement modes are checked on an 8-byte region, and
 * load_rom_set runs against a hand-made member table and zip archives of pattern-filled members,
 * along with its error texts, archive discovery and set recognition. read_member_table joins a
 * list file of names, CRCs and alternate names with a fixed 34-row layout that supplies each row's
 * buffer, offset and mode. One test builds a full set, compares the program's regions with the
 * files tools/romset.py writes, and reads those back through the loose-file loader, whose exits
 * are checked last.
 */
#include "rom_set.h"

#include <sys/stat.h>
#include <zlib.h>

#include "host_test_files.h"
#include "zip_tool.h"

namespace {

using bytes = std::vector<std::uint8_t>;

std::uint32_t crc_of(const bytes& b)
{
    return static_cast<std::uint32_t>(crc32(0L, b.data(), static_cast<uInt>(b.size())));
}

TEST(romset_copy, four_modes_and_the_region_end)
{
    const bytes member = {1, 2, 3, 4, 5};
    struct row { int mode; std::size_t offset; bytes expected; };
    // From the rows: mode 0 copies straight, mode 1 puts member byte k at offset+2k, mode 2 puts
    // pair j at offset+4j, and mode 3 swaps each pair. Every byte past index 7 is dropped, so mode
    // 3 at offset 7 keeps only 2, the first byte of the swapped pair (2,1).
    const row rows[] = {
        {0, 1, {0, 1, 2, 3, 4, 5, 0, 0}},
        {0, 5, {0, 0, 0, 0, 0, 1, 2, 3}},  // stops at the end
        {1, 0, {1, 0, 2, 0, 3, 0, 4, 0}},  // the fifth byte would land at 8
        {1, 1, {0, 1, 0, 2, 0, 3, 0, 4}},
        {2, 0, {1, 2, 0, 0, 3, 4, 0, 0}},  // odd last byte dropped
        {2, 3, {0, 0, 0, 1, 2, 0, 0, 3}},  // a pair cut by the end keeps its first byte
        {3, 0, {2, 1, 4, 3, 0, 0, 0, 0}},
        {3, 7, {0, 0, 0, 0, 0, 0, 0, 2}},
        {0, 8, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 100, {0, 0, 0, 0, 0, 0, 0, 0}},
        {7, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // no such mode
    };
    for (const row& r : rows) {
        bytes region(8, 0);
        copy_into_region(region, r.offset, r.mode, member);
        EXPECT_EQ(region, r.expected) << "mode " << r.mode << " offset " << r.offset;
    }
}

// A synthetic table over the real working buffers and the archives that fill it.
class romset_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 8; ++i)
            member[i] = pattern_bytes(64 + 16 * i + (i == 3 ? 1 : 0), 100 + i);
        table.signature_row = 0;
        // Fields are name, CRC, buffer, offset, mode and alternate name. snd.bin is placed twice,
        // and pcm.bin may also appear as pcm_alt.bin.
        table.rows = {
            {"sig.bin", crc_of(member[0]), 0, 0xFC0000, 0, ""},
            {"tables.bin", crc_of(member[1]), 1, 0x2, 2, ""},
            {"snd.bin", crc_of(member[2]), 4, 0x20000, 3, ""},
            {"snd.bin", crc_of(member[2]), 4, 0x80000, 3, ""},
            {"pcm.bin", crc_of(member[3]), 5, 0x200000, 0, "pcm_alt.bin"},
            {"even.bin", crc_of(member[4]), 0, 0x1000000, 1, ""},
            {"poly.bin", crc_of(member[5]), 7, 0xC00002, 2, ""},
        };
        table.tgp = {"tgp.bin", crc_of(member[6]), true};
        table.io = {"io.bin", crc_of(member[7]), true};
        const char* names[] = {"sig.bin", "tables.bin", "snd.bin", "pcm.bin", "even.bin", "poly.bin"};
        for (int i = 0; i < 6; ++i)
            write_bytes(dir / names[i], member[i]);
        write_bytes(dir / "tgp.bin", member[6]);
        write_bytes(dir / "io.bin", member[7]);
    }

    std::string zip(const std::string& name, const std::string& files, const std::string& options = "-9")
    {
        run_zip(dir.path(), options, name, files);
        return dir / name;
    }

    std::string full_set() { return zip("qn.zip", "sig.bin tables.bin snd.bin pcm.bin even.bin poly.bin"); }

    scratch_dir dir;
    bytes member[8];
    rom_member_table table;
};

TEST_F(romset_fixture, places_every_member_and_finds_both_programs)
{
    const std::string io_zip = zip("torvikio.zip", "io.bin");
    const std::string qn = zip("qn.zip", "sig.bin tables.bin snd.bin pcm.bin even.bin poly.bin tgp.bin");
    const rom_set_result r = load_rom_set({qn, io_zip}, table);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.error.empty());
    const torvik_regions& g = r.regions;
    EXPECT_EQ(g.maincpu.size(), 0x2000000u);
    EXPECT_EQ(g.copro_tables.size(), 0x40000u);
    EXPECT_EQ(g.sndcpu.size(), 0xC0000u);
    EXPECT_EQ(g.pcm1.size(), 0x400000u);
    EXPECT_EQ(g.pcm2.size(), 0x400000u);
    EXPECT_EQ(g.polygons.size(), 0x1000000u);
    EXPECT_EQ(g.maincpu[0], 0xFF);  // maincpu's fill
    // pcm2, which no row targets, stays zero.
    EXPECT_EQ(g.pcm2[0], 0x00);
    EXPECT_TRUE(std::equal(member[0].begin(), member[0].end(), g.maincpu.begin() + 0xFC0000));
    // even.bin uses mode 1 at 0x1000000, so its bytes land two apart and the byte between them
    // keeps the 0xFF fill.
    EXPECT_EQ(g.maincpu[0x1000000], member[4][0]);
    EXPECT_EQ(g.maincpu[0x1000001], 0xFF);
    EXPECT_EQ(g.maincpu[0x1000002], member[4][1]);
    // tables.bin is mode 2 at 0x2: its first pair fills 0x2 and 0x3, and the next pair starts at
    // 0x6.
    EXPECT_EQ(g.copro_tables[0x2], member[1][0]);
    EXPECT_EQ(g.copro_tables[0x3], member[1][1]);
    EXPECT_EQ(g.copro_tables[0x6], member[1][2]);
    for (std::size_t at : {0x20000u, 0x80000u}) {  // one member placed twice
        // Mode 3 swaps each pair, so byte 1 comes first at both offsets.
        EXPECT_EQ(g.sndcpu[at], member[2][1]);
        EXPECT_EQ(g.sndcpu[at + 1], member[2][0]);
    }
    EXPECT_TRUE(std::equal(member[3].begin(), member[3].end(), g.pcm1.begin() + 0x200000));
    EXPECT_EQ(g.polygons[0xC00002], member[5][0]);
    EXPECT_EQ(g.polygons[0xC00006], member[5][2]);
    // tgp.bin is found inside qn.zip and io.bin in the separate torvikio.zip.
    EXPECT_TRUE(r.tgp_found);
    EXPECT_TRUE(r.io_found);
    EXPECT_EQ(g.tgp_program, member[6]);
    EXPECT_EQ(g.ioboard, member[7]);
}

TEST_F(romset_fixture, loads_without_the_optional_programs)
{
    const rom_set_result r = load_rom_set({full_set()}, table);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.tgp_found);
    EXPECT_FALSE(r.io_found);
    EXPECT_TRUE(r.regions.tgp_program.empty());
    EXPECT_TRUE(r.regions.ioboard.empty());

    // Programs the member list has no value for are never looked for.
    rom_member_table unknown = table;
    // io_found being true shows that the *.bin archive holds io.bin, which was written beside
    // tgp.bin. tgp_found being false then comes from known being false.
    unknown.tgp.known = false;
    const rom_set_result u = load_rom_set({zip("all.zip", "*.bin")}, unknown);
    ASSERT_TRUE(u.ok) << u.error;
    EXPECT_FALSE(u.tgp_found);
    EXPECT_TRUE(u.io_found);
}

TEST_F(romset_fixture, members_are_found_by_crc_under_any_name_preferring_their_own)
{
    // pcm.bin is present only under its alternate name, and tables.bin only under a name the table
    // never mentions, so both must be matched by CRC.
    std::filesystem::rename(dir / "pcm.bin", dir / "pcm_alt.bin");
    std::filesystem::rename(dir / "tables.bin", dir / "renamed.bin");
    // An earlier copy under another name is damaged; the member's own name must win.
    write_bytes(dir / "aaa_copy.bin", member[5]);
    // The members are stored (-0) so the data can be damaged in place; aaa_copy.bin comes first in
    // the archive, at offset 0.
    const std::string qn = zip("qn.zip", "aaa_copy.bin sig.bin renamed.bin snd.bin pcm_alt.bin even.bin poly.bin", "-0");
    bytes b = read_bytes(qn);
    // A local header has 30 fixed bytes, then the name (length at 26) and the extra field (length
    // at 28), and the data begins after them. Flipping that first data byte damages aaa_copy.bin,
    // which carries poly.bin's CRC.
    const std::size_t data = 30 + (b[26] | b[27] << 8) + (b[28] | b[29] << 8);
    b[data] ^= 0xFF;
    write_bytes(qn, b);
    const rom_set_result r = load_rom_set({qn}, table);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.regions.copro_tables[0x2], member[1][0]);
    EXPECT_TRUE(std::equal(member[3].begin(), member[3].end(), r.regions.pcm1.begin() + 0x200000));
}

TEST_F(romset_fixture, error_texts)
{
    // Another version of snd.bin, and nothing else of the set but the signature.
    write_bytes(dir / "snd.bin", pattern_bytes(40, 9));
    const std::string other = zip("other.zip", "sig.bin snd.bin");
    // Six of the seven rows are missing, and each snd.bin row carries its own version note. Only
    // the first four are named before "and 2 more".
    const rom_set_result missing = load_rom_set({other}, table);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error,
              "This isn't a complete Quorren set (the arcade \"qn\" set). Missing: tables.bin, "
              "snd.bin (a different version), snd.bin (a different version), pcm.bin and 2 more.");

    rom_member_table four = table;
    // Keeping rows 0 to 4 leaves exactly four missing, listed without a count. snd.bin is absent
    // from sig.zip, so there is no version note.
    four.rows.resize(5);
    const std::string sig_only = zip("sig.zip", "sig.bin");
    EXPECT_EQ(load_rom_set({sig_only}, four).error,
              "This isn't a complete Quorren set (the arcade \"qn\" set). Missing: tables.bin, "
              "snd.bin, snd.bin, pcm.bin.");

    write_text(dir / "not.zip", "this is not a zip archive at all");
    // The unreadable archive is named even though the readable one is listed first.
    EXPECT_EQ(load_rom_set({sig_only, dir / "not.zip"}, table).error,
              "Couldn't read " + (dir / "not.zip") + " as a zip file.");

    // bzip2 needs a member it can shrink, or zip stores it instead.
    const bytes plain(4096, 'q');
    write_bytes(dir / "plain.bin", plain);
    rom_member_table plain_table = table;
    // The table has one row only, so the damaged-copy text is the only error.
    plain_table.rows = {{"plain.bin", crc_of(plain), 3, 0, 0, ""}};
    const std::string bz = zip("bz.zip", "plain.bin", "-Z bzip2");
    EXPECT_EQ(load_rom_set({bz}, plain_table).error, "The zip's copy of plain.bin is damaged.");

    rom_member_table unusable = table;
    unusable.problem = "no member list";
    // A table problem is returned as the error as it stands, even with a full set.
    EXPECT_EQ(load_rom_set({full_set()}, unusable).error, "no member list");
}

TEST_F(romset_fixture, directory_crc_of_another_version_is_named_as_such)
{
    const std::string qn = full_set();
    bytes b = read_bytes(qn);
    // The central-directory record's CRC field is at offset 16. Writing any value other than
    // poly.bin's CRC makes the directory announce a different version, which the text reports even
    // though the data is intact.
    put_le32(b, directory_record_of(b, "poly.bin") + 16, 0x0BADC0DE);
    write_bytes(qn, b);
    EXPECT_EQ(load_rom_set({qn}, table).error,
              "This isn't a complete Quorren set (the arcade \"qn\" set). Missing: poly.bin (a "
              "different version).");
}

TEST_F(romset_fixture, six_missing_members)
{
    rom_member_table big = table;
    // The table gets six rows with CRCs that no archive member has: four are named and the rest
    // counted.
    for (int i = 0; i < 5; ++i)
        big.rows.push_back({"extra" + std::to_string(i) + ".bin", 0x1000u + i, 3, 0, 0, ""});
    big.rows.push_back({"last.bin", 0x2000u, 3, 0, 0, ""});
    EXPECT_EQ(load_rom_set({full_set()}, big).error,
              "This isn't a complete Quorren set (the arcade \"qn\" set). Missing: extra0.bin, "
              "extra1.bin, extra2.bin, extra3.bin and 2 more.");
}

TEST_F(romset_fixture, archives_and_signature)
{
    // An empty folder gives no archives, and a folder named torvikio.zip is skipped because only
    // regular files count.
    EXPECT_TRUE(find_rom_archives(dir.path()).empty());
    const std::string qn = full_set();
    EXPECT_EQ(find_rom_archives(dir.path()), std::vector<std::string>{qn});
    std::filesystem::create_directory(dir / "torvikio.zip");  // not a regular file
    EXPECT_EQ(find_rom_archives(dir.path()), std::vector<std::string>{qn});
    std::filesystem::remove(dir / "torvikio.zip");
    const std::string io = zip("torvikio.zip", "io.bin");
    EXPECT_EQ(find_rom_archives(dir.path()), (std::vector<std::string>{qn, io}));

    EXPECT_TRUE(is_expected_set(qn, table));
    EXPECT_FALSE(is_expected_set(io, table));
    EXPECT_FALSE(is_expected_set(dir / "absent.zip", table));
}

// The member list shipped in assets holds placeholders: whole, but not usable.
TEST(romset_members, shipped_list_says_it_holds_placeholders)
{
    // member_table_file names the list inside assets, read relative to the working directory.
    const rom_member_table t = read_member_table(std::string("assets/") + member_table_file);
    EXPECT_NE(t.problem.find(") holds placeholders (\"?\") instead of the set's file names"), std::string::npos)
        << t.problem;
    EXPECT_EQ(t.problem.find("missing"), std::string::npos) << t.problem;
    // The shipped list parses whole, with nothing missing, but is flagged as placeholders. It has
    // 34 rows with the signature at row 9, the tgp CRC and EEPROM header are unknown, and loading
    // with no archives fails.
    EXPECT_TRUE(t.placeholders);
    EXPECT_EQ(t.rows.size(), 34u);
    EXPECT_EQ(t.signature_row, 9u);
    EXPECT_FALSE(t.tgp.known);
    EXPECT_FALSE(t.eeprom_header.known);
    EXPECT_FALSE(load_rom_set({}, t).ok);
}

std::string hex8(std::uint32_t v)
{
    char text[9];
    // Eight uppercase digits padded with zeros, the CRC form the list requires; nine bytes leave
    // room for the terminator.
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

std::string member_name(std::size_t row)
{
    char text[16];
    std::snprintf(text, sizeof text, "m%02zu.bin", row);
    return text;
}

std::string full_member_list(const std::vector<std::uint32_t>& crcs)
{
    std::string text = "# test list\n";
    for (std::size_t i = 0; i < 34; ++i) {
        // One line per layout row: row number, member name, CRC, and an alternate name or "-" for
        // none. Rows 2 to 5 get alt.bin, and the bad cases below show that row 0 rejects one.
        text += "row " + std::to_string(i) + " " + member_name(i) + " " + hex8(crcs[i]) +
                (i >= 2 && i <= 5 ? " alt.bin\n" : " -\n");
    }
    return text;
}

TEST(romset_members, list_is_joined_with_the_layout_and_checked)
{
    scratch_dir dir;
    std::vector<std::uint32_t> crcs(34);
    for (std::size_t i = 0; i < 34; ++i)
        crcs[i] = 0x10000000u + static_cast<std::uint32_t>(i);
    const std::string good = full_member_list(crcs);
    // The tgp CRC is eight hex digits and io is given as "?", an unknown value that does not mark
    // the list as placeholders.
    write_text(dir / "m.txt", good + "tgp tgp.bin 0000ABCD\nio io.bin ?\n");
    const rom_member_table t = read_member_table(dir / "m.txt");
    ASSERT_TRUE(t.problem.empty()) << t.problem;
    EXPECT_FALSE(t.placeholders) << "an optional program without a value is no placeholder";
    // The name and CRC come from the list, while buffer, offset and mode come from the layout; row
    // 9, for example, lands in buffer 0 at 0xFC0000.
    EXPECT_EQ(t.rows[9].name, "m09.bin");
    EXPECT_EQ(t.rows[9].crc, 0x10000009u);
    EXPECT_EQ(t.rows[9].buffer, 0);
    EXPECT_EQ(t.rows[9].offset, 0xFC0000u);
    EXPECT_EQ(t.rows[20].mode, 3);
    EXPECT_EQ(t.rows[21].offset, 0x80000u);
    EXPECT_EQ(t.rows[33].offset, 0xC00002u);
    EXPECT_EQ(t.rows[3].alt_name, "alt.bin");
    EXPECT_TRUE(t.tgp.known);
    EXPECT_EQ(t.tgp.crc, 0xABCDu);
    EXPECT_FALSE(t.io.known);

    // Each text breaks one rule: row 33 absent, row 3 given twice, a four-digit CRC, an alternate
    // name on row 0, an unknown keyword, and a non-hex CRC digit.
    const std::pair<const char*, std::string> bad[] = {
        {"row missing", good.substr(0, good.find("row 33"))},
        {"row repeated", good + "row 3 x.bin 00000000 -\n"},
        {"short crc", good + "row 40 x.bin 1234 -\n"},
        {"alt on a row without", good.substr(0, good.find("row 0 ")) + "row 0 a.bin 00000001 b.bin\n" + good.substr(good.find("row 1 "))},
        {"unknown word", good + "rows 1 2 3\n"},
        {"bad crc", good.substr(0, good.find("row 7 ")) + "row 7 a.bin 0000000G -\n" + good.substr(good.find("row 8 "))},
    };
    for (const auto& [what, text] : bad) {
        write_text(dir / "m.txt", text);
        EXPECT_FALSE(read_member_table(dir / "m.txt").problem.empty()) << what;
    }
    EXPECT_FALSE(read_member_table(dir / "absent.txt").problem.empty());
}

// The game's EEPROM header is the set's value too: given, a placeholder, or
// absent (unknown either way), and a malformed one makes the list unusable.
TEST(romset_members, eeprom_header_comes_from_the_list)
{
    scratch_dir dir;
    std::vector<std::uint32_t> crcs(34);
    for (std::size_t i = 0; i < 34; ++i)
        crcs[i] = 0x20000000u + static_cast<std::uint32_t>(i);
    const std::string good = full_member_list(crcs);

    // Each word is four hex digits in either case.
    write_text(dir / "m.txt", good + "eeprom_header 4a4B 00ff\n");
    rom_member_table t = read_member_table(dir / "m.txt");
    ASSERT_TRUE(t.problem.empty()) << t.problem;
    EXPECT_TRUE(t.eeprom_header.known);
    EXPECT_EQ(t.eeprom_header.words[0], 0x4A4B);
    EXPECT_EQ(t.eeprom_header.words[1], 0x00FF);

    // Both "? ?" and a missing eeprom_header line leave the header unknown, without a problem.
    for (const std::string& unknown : {good + "eeprom_header ? ?\n", good}) {
        write_text(dir / "m.txt", unknown);
        t = read_member_table(dir / "m.txt");
        EXPECT_TRUE(t.problem.empty()) << t.problem;
        EXPECT_FALSE(t.eeprom_header.known);
    }
    // Rejected: one word, five digits, a non-hex digit, a sign, and three words; each problem text
    // mentions the EEPROM header.
    for (const char* bad : {"eeprom_header 4A4B\n", "eeprom_header 4A4B 12345\n", "eeprom_header 4A4G 0000\n",
                            "eeprom_header -4A4 0000\n", "eeprom_header 4A4B 0000 0000\n"}) {
        write_text(dir / "m.txt", good + bad);
        EXPECT_NE(read_member_table(dir / "m.txt").problem.find("EEPROM header"), std::string::npos) << bad;
    }
}

// The whole 34-row layout, through the program and through tools/romset.py.
TEST(romset_members, full_layout_matches_tools_romset_py)
{
    scratch_dir dir;
    std::vector<std::uint32_t> crcs(34);
    std::string files;
    for (std::size_t i = 0; i < 34; ++i) {
        const bytes m = pattern_bytes(32 + 7 * i, static_cast<std::uint32_t>(500 + i));
        crcs[i] = crc_of(m);
        const std::string name = member_name(i);
        // Row 21 reuses row 20's member: it takes the same CRC, its own file is not written, and
        // its name in the list is replaced with m20.bin below.
        if (i == 21) {  // rows 20 and 21 name one member
            crcs[i] = crcs[20];
            continue;
        }
        write_bytes(dir / name, m);
        files += name + " ";
    }
    std::string list = full_member_list(crcs);
    list.replace(list.find("m21.bin"), 7, "m20.bin");
    write_bytes(dir / "tgp.bin", pattern_bytes(300, 77));
    list += "tgp tgp.bin " + hex8(crc_of(read_bytes(dir / "tgp.bin"))) + "\nio io.bin ?\n";
    write_text(dir / "members.txt", list);
    // The archive holds 33 distinct members plus tgp.bin; io stays "?".
    run_zip(dir.path(), "-9", "qn.zip", files + "tgp.bin");

    const rom_member_table t = read_member_table(dir / "members.txt");
    ASSERT_TRUE(t.problem.empty()) << t.problem;
    EXPECT_TRUE(is_expected_set(dir / "qn.zip", t));
    const rom_set_result r = load_rom_set({dir / "qn.zip"}, t);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.regions.maincpu[0xFC0000], read_bytes(dir / "m09.bin")[0]);

    // The script unpacks the same archive with the same list into one file per region under out.
    // Each file must equal the program's region byte for byte.
    ASSERT_TRUE(run_tool({"python3", "tools/romset.py", dir / "qn.zip", "--members", dir / "members.txt", "--out",
                          dir / "out"}));
    const std::pair<const char*, const bytes*> outputs[] = {
        {"maincpu.bin", &r.regions.maincpu},   {"copro_tables.bin", &r.regions.copro_tables},
        {"polygons.bin", &r.regions.polygons}, {"sndcpu.bin", &r.regions.sndcpu},
        {"pcm1.bin", &r.regions.pcm1},         {"pcm2.bin", &r.regions.pcm2},
        {"tgp_program.bin", &r.regions.tgp_program},
    };
    for (const auto& [file, region] : outputs)
        EXPECT_TRUE(read_bytes(dir / ("out/" + std::string(file))) == *region) << file;
    // With io unknown and absent from the archive, no ioboard.bin is written.
    EXPECT_FALSE(exists(dir / "out/ioboard.bin"));

    // And the developer path reads them back as they are.
    const torvik_regions loose = load_loose_rom_files(dir / "out");
    EXPECT_TRUE(loose.maincpu == r.regions.maincpu);
    EXPECT_TRUE(loose.tgp_program == r.regions.tgp_program);
    EXPECT_TRUE(loose.ioboard.empty());
}

TEST(romset_loose, missing_or_unreadable_required_file_ends_with_code_1)
{
    scratch_dir dir;
    const char* required[] = {"maincpu", "copro_tables", "polygons", "sndcpu", "pcm1"};
    for (int i = 0; i < 5; ++i)
        write_bytes(dir / (std::string(required[i]) + ".bin"), pattern_bytes(16, i + 1));
    // Five of the six required files exist, and pcm2.bin is the missing one.
    const std::string pcm2 = dir / "pcm2.bin";
    EXPECT_EXIT(load_loose_rom_files(dir.path()), ::testing::ExitedWithCode(1),
                "missing " + pcm2 + " \\(run tools/romset.py on your qn.zip\\)\n");
    // A folder at the path cannot be read as a file, and it also ends with code 1.
    std::filesystem::create_directory(pcm2);
    EXPECT_EXIT(read_rom_file(pcm2), ::testing::ExitedWithCode(1), "couldn't read " + pcm2);
    std::filesystem::remove(pcm2);
    ASSERT_EQ(::mkfifo(pcm2.c_str(), 0600), 0);  // opening it would wait for a writer
    EXPECT_EXIT(read_rom_file(pcm2), ::testing::ExitedWithCode(1), "couldn't read " + pcm2);
    std::filesystem::remove(pcm2);

    write_bytes(pcm2, pattern_bytes(16, 6));
    std::filesystem::create_directory(dir / "ioboard.bin");  // optional and unreadable: left empty
    // With every required file present, the loader returns each file's bytes as they are, whatever
    // their size.
    const torvik_regions r = load_loose_rom_files(dir.path());
    EXPECT_EQ(r.maincpu, pattern_bytes(16, 1));
    EXPECT_EQ(r.pcm2, pattern_bytes(16, 6));
    EXPECT_TRUE(r.tgp_program.empty());
    EXPECT_TRUE(r.ioboard.empty());
}

}  // namespace
