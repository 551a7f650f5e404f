/*
 * Checks the ZIP directory and member readers against archives that Info-ZIP's zip builds in a
 * scratch folder, some of them then patched at fixed offsets of the standard ZIP records. The
 * fixture keeps the bytes of two source files. make turns zip options into a fresh archive, and
 * expect_both_members reads it back, comparing names, sizes, zlib CRCs and contents with those
 * kept bytes. The tests cover stored, deflated and streamed archives, names with folders or
 * climbing parts, and the longest comment. They also cover damage that must make the directory
 * read fail, and damage that must let the directory read but make the member read fail.
 */
#include "zip_reader.h"

#include <zlib.h>

#include "host_test_files.h"
#include "zip_tool.h"

namespace {

// Scans byte by byte for the central directory signature and returns the first offset where it
// appears, or npos. Member data that happens to hold those four bytes would match first.
std::size_t first_directory_record(const std::vector<std::uint8_t>& b)
{
    for (std::size_t at = 0; at + 4 <= b.size(); ++at)
        if (le32(b, at) == 0x02014B50)
            return at;
    return std::string::npos;
}

std::uint32_t crc_of(const std::vector<std::uint8_t>& b)
{
    // zlib's crc32 started from 0 gives the same CRC-32 that a ZIP record stores, so the
    // directory's value can be compared with it directly.
    return static_cast<std::uint32_t>(crc32(0L, b.data(), static_cast<uInt>(b.size())));
}

// Two members: noise (stores badly, so zip keeps it stored unless forced) and
// text (deflates well).
class zip_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        noise = pattern_bytes(3000, 42);
        // 5000 bytes: 500 copies of the 10-character line.
        text.assign(5000, 0);
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<std::uint8_t>("hello zip\n"[i % 10]);
        write_bytes(dir / "noise.bin", noise);
        write_bytes(dir / "text.bin", text);
    }

    std::string make(const std::string& options, const std::string& files = "noise.bin text.bin")
    {
        // Naming the archives t1.zip, t2.zip and so on gives each call a new file, so zip never
        // adds members to an archive that an earlier call in the same test made.
        const std::string name = "t" + std::to_string(++made) + ".zip";
        run_zip(dir.path(), options, name, files);
        return dir / name;
    }

    // Reads the directory and every member; expects both members intact.
    void expect_both_members(const std::string& path)
    {
        zip_archive a;
        // These ASSERTs return from this helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(read_zip_directory(a, path));
        ASSERT_EQ(a.entries.size(), 2u);
        // Entries are expected in the order the file names were given to zip, noise first.
        const std::vector<std::uint8_t>* expected[] = {&noise, &text};
        const char* names[] = {"noise.bin", "text.bin"};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(a.entries[i].name, names[i]);
            EXPECT_EQ(a.entries[i].crc, crc_of(*expected[i]));
            EXPECT_EQ(a.entries[i].size, expected[i]->size());
            std::vector<std::uint8_t> out;
            ASSERT_TRUE(read_zip_member(a, a.entries[i], out)) << names[i];
            EXPECT_EQ(out, *expected[i]);
        }
    }

    scratch_dir dir;
    std::vector<std::uint8_t> noise, text;
    int made = 0;
};

TEST_F(zip_fixture, stored_and_deflated_members)
{
    const std::string stored = make("-0");
    expect_both_members(stored);
    zip_archive a;
    ASSERT_TRUE(read_zip_directory(a, stored));
    // Only the text member's method is checked, since noise may stay stored even at -9. Method 0
    // is stored and 8 is deflate.
    EXPECT_EQ(a.entries[1].method, 0);

    const std::string deflated = make("-9");
    expect_both_members(deflated);
    ASSERT_TRUE(read_zip_directory(a, deflated));
    EXPECT_EQ(a.entries[1].method, 8);
}

TEST_F(zip_fixture, streamed_archive_is_read_by_its_directory)
{
    // Written to a pipe, zip can't go back: local headers carry no sizes.
    const std::string path = dir / "streamed.zip";
    const std::string command =
        "cd '" + dir.path() + "' && zip -q -X - noise.bin text.bin | cat > streamed.zip";
    // Piping through cat gives zip an output it cannot seek back in.
    ASSERT_TRUE(run_shell(command));
    const std::vector<std::uint8_t> b = read_bytes(path);
    ASSERT_EQ(le32(b, 0), 0x04034B50u);
    // Offset 18 of a local header is its compressed size. It is zero here, so the reader must take
    // the sizes from the central directory.
    ASSERT_EQ(le32(b, 18), 0u);  // local compressed size unknown
    expect_both_members(path);
}

TEST_F(zip_fixture, members_in_sub_folders_are_named_by_their_last_component)
{
    std::filesystem::create_directories(dir / "set/deep");
    write_bytes(dir / "set/deep/noise.bin", noise);
    write_bytes(dir / "set/text.bin", text);
    const std::string path = make("-r", "set");
    zip_archive a;
    ASSERT_TRUE(read_zip_directory(a, path));
    std::vector<std::string> names;
    for (const zip_entry& e : a.entries)
        if (e.size)
            names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"noise.bin", "text.bin"}));
}

TEST_F(zip_fixture, climbing_and_absolute_names_are_reduced_and_nothing_is_written)
{
    write_bytes(dir / "aaanoise.bin", noise);
    write_bytes(dir / "bbbbbbbbbbbbbbbbtext.bin", text);
    const std::string path = make("-0", "aaanoise.bin bbbbbbbbbbbbbbbbtext.bin");
    std::vector<std::uint8_t> b = read_bytes(path);
    // Rename both in the local headers and the directory, keeping the lengths.
    const std::pair<std::string, std::string> renames[] = {
        {"aaanoise.bin", "../noise.bin"}, {"bbbbbbbbbbbbbbbbtext.bin", "/etc/qn_test/text.bin"}};
    for (const auto& [from, to] : renames) {
        std::string to_padded = to;
        // Leading slashes pad each new name to the old length, so no offset or length field has to
        // change. The 21-character absolute name gets three slashes to fill 24; the climbing name
        // is 12 characters like its source and gets none.
        to_padded.insert(0, from.size() - to.size(), '/');
        for (std::size_t at = 0; at + from.size() <= b.size(); ++at)
            if (std::equal(from.begin(), from.end(), b.begin() + at))
                std::copy(to_padded.begin(), to_padded.end(), b.begin() + at);
    }
    write_bytes(path, b);
    // Counting the folder's entries before and after the reads shows that no member was written
    // out under its stored name.
    const auto before = std::distance(std::filesystem::directory_iterator(dir.path()),
                                      std::filesystem::directory_iterator());
    expect_both_members(path);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              before);
    EXPECT_FALSE(exists("/etc/qn_test"));
}

TEST_F(zip_fixture, longest_comment_is_read)
{
    const std::string path = make("-0");
    std::vector<std::uint8_t> b = read_bytes(path);
    // With -X and no comment, the end record is the last 22 bytes of the file.
    const std::size_t end_record = b.size() - 22;
    ASSERT_EQ(le32(b, end_record), 0x06054B50u);
    // Bytes 20 and 21 of the end record hold the comment length. Setting them to 0xFFFF and
    // appending 65535 bytes puts the record 65557 bytes from the end, the farthest a backward
    // search for it has to reach.
    b[end_record + 20] = 0xFF;
    b[end_record + 21] = 0xFF;
    b.insert(b.end(), 65535, 'c');
    write_bytes(path, b);
    expect_both_members(path);
}

TEST_F(zip_fixture, refused_archives)
{
    const std::string good = make("-0");
    const std::vector<std::uint8_t> b = read_bytes(good);
    const std::size_t end_record = b.size() - 22;
    // Offset 16 of the end record holds where the central directory starts.
    const std::size_t directory = le32(b, end_record + 16);

    struct row { const char* what; std::vector<std::uint8_t> bytes; };
    std::vector<row> rows;
    // 21 bytes is one short of the smallest end record, dropping the last 10 bytes cuts into the
    // end record, and cutting at the directory start removes both the directory and the end
    // record.
    rows.push_back({"21 bytes", std::vector<std::uint8_t>(b.begin(), b.begin() + 21)});
    rows.push_back({"truncated", std::vector<std::uint8_t>(b.begin(), b.end() - 10)});
    rows.push_back({"no end record", std::vector<std::uint8_t>(b.begin(), b.begin() + directory)});
    std::vector<std::uint8_t> far = b;
    // An offset equal to the file size leaves no byte of the directory inside the file.
    put_le32(far, end_record + 16, static_cast<std::uint32_t>(b.size()));
    rows.push_back({"directory past the end", far});
    std::vector<std::uint8_t> wrapped = b;
    // This offset lies far beyond the file and is close enough to 2^32 that adding a 46-byte
    // record to it overflows 32 bits.
    put_le32(wrapped, end_record + 16, 0xFFFFFFF0u);
    rows.push_back({"directory offset near 4 GB", wrapped});
    std::vector<std::uint8_t> extra_count = b;
    // Offset 10 is the total entry count; 3 claims one more record than the two present.
    extra_count[end_record + 10] = 3;
    rows.push_back({"count larger than the directory", extra_count});
    std::vector<std::uint8_t> long_name = b;
    // Bytes 28 and 29 of the first directory record are its name length; 0xFFFF runs the name past
    // the end of the file.
    long_name[directory + 28] = 0xFF;
    long_name[directory + 29] = 0xFF;
    rows.push_back({"name runs past the end", long_name});
    std::vector<std::uint8_t> bad_signature = b;
    bad_signature[directory] ^= 1;
    rows.push_back({"directory signature", bad_signature});

    for (const row& r : rows) {
        write_bytes(dir / "bad.zip", r.bytes);
        zip_archive a;
        EXPECT_FALSE(read_zip_directory(a, dir / "bad.zip")) << r.what;
    }
    zip_archive a;
    // A missing path and a folder must both fail rather than yield an empty archive.
    EXPECT_FALSE(read_zip_directory(a, dir / "absent.zip"));
    EXPECT_FALSE(read_zip_directory(a, dir.path()));  // a folder
}

TEST_F(zip_fixture, forced_zip64_is_refused)
{
    zip_archive a;
    // -fz makes zip write ZIP64 records even for small files.
    EXPECT_FALSE(read_zip_directory(a, make("-fz")));
}

TEST_F(zip_fixture, empty_archive_has_no_entries)
{
    // A 22-byte end record with only its signature set: zero entries, zero directory size and
    // offset, and no comment.
    std::vector<std::uint8_t> b(22, 0);
    put_le32(b, 0, 0x06054B50);
    write_bytes(dir / "empty.zip", b);
    zip_archive a;
    EXPECT_TRUE(read_zip_directory(a, dir / "empty.zip"));
    EXPECT_TRUE(a.entries.empty());
}

// Members the directory lists but that must not be delivered.
TEST_F(zip_fixture, damaged_members)
{
    struct row {
        const char* what;
        std::string options;
        const char* file;
        std::function<void(std::vector<std::uint8_t>&)> patch;
    };
    const auto flip_data = [](std::vector<std::uint8_t>& b) {
        // The first local header starts at offset 0, and its data begins after the 30 fixed bytes,
        // the name (length at 26) and the extra field (length at 28). Flipping bit 4 of the sixth
        // data byte leaves the directory intact, but the data no longer matches its CRC.
        const std::size_t data = 30 + (b[26] | b[27] << 8) + (b[28] | b[29] << 8);
        b[data + 5] ^= 0x10;
    };
    const auto directory_field = [](std::size_t field, std::uint32_t value) {
        // The returned patch writes a 32-bit value into the first central directory record. Field
        // 16 is the CRC, 20 the compressed size, 24 the uncompressed size and 42 the local header
        // offset.
        return [field, value](std::vector<std::uint8_t>& b) {
            const std::size_t record = first_directory_record(b);
            ASSERT_NE(record, std::string::npos);
            put_le32(b, record + field, value);
        };
    };
    // 2999 compressed against 3000 uncompressed cannot hold for a stored member. 0x4000001 is one
    // byte over 64 MiB. Offset 1 has no local header signature.
    const row rows[] = {
        {"bzip2", "-Z bzip2", "text.bin", nullptr},
        {"encrypted", "-P secret", "text.bin", nullptr},
        {"flipped stored byte", "-0", "noise.bin", flip_data},
        {"flipped deflated byte", "-9", "text.bin", flip_data},
        {"other CRC in the directory", "-0", "noise.bin", directory_field(16, 0x12345678)},
        {"sizes differ for a stored member", "-0", "noise.bin", directory_field(20, 2999)},
        {"larger than 64 MB", "-0", "noise.bin", directory_field(24, 0x4000001)},
        {"compressed size past the end", "-9", "text.bin", directory_field(20, 0x7FFFFFFF)},
        {"compressed size one past the end", "-9", "text.bin", [](std::vector<std::uint8_t>& b) {
             const std::size_t record = first_directory_record(b);
             const std::size_t data = 30 + (b[26] | b[27] << 8) + (b[28] | b[29] << 8);
             // Sets the compressed size to the bytes from the data start to the file end, plus
             // one. For example, data at 39 in a 200-byte file gives 162, while only 161 bytes
             // remain.
             put_le32(b, record + 20, static_cast<std::uint32_t>(b.size() - data + 1));
         }},
        {"local header past the end", "-0", "noise.bin", directory_field(42, 0xFFFFFFF0u)},
        {"local header not at the offset", "-0", "noise.bin", directory_field(42, 1)},
    };
    for (const row& r : rows) {
        const std::string path = make(r.options, r.file);
        if (r.patch) {
            std::vector<std::uint8_t> b = read_bytes(path);
            r.patch(b);
            write_bytes(path, b);
        }
        zip_archive a;
        // Each patch here damages member data or member fields, so the directory must still read
        // with its one entry.
        ASSERT_TRUE(read_zip_directory(a, path)) << r.what;
        ASSERT_EQ(a.entries.size(), 1u) << r.what;
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(read_zip_member(a, a.entries[0], out)) << r.what;
    }
}

TEST_F(zip_fixture, empty_members_read_stored_or_deflated)
{
    write_bytes(dir / "empty.bin", {});
    for (const char* options : {"-0", "-9"}) {
        zip_archive a;
        ASSERT_TRUE(read_zip_directory(a, make(options, "empty.bin")));
        ASSERT_EQ(a.entries.size(), 1u);
        // The output is filled with three bytes beforehand, so the check shows that a successful
        // read replaces earlier contents rather than leaving them.
        std::vector<std::uint8_t> out(3, 1);
        EXPECT_TRUE(read_zip_member(a, a.entries[0], out)) << options;
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
