// Random damage to real archives: the directory and member readers must
// refuse or read, never touch memory outside the file (the sanitizer build
// runs this too). A fixed seed keeps a failure reproducible.
#include "zip_reader.h"

#include <random>

#include "host_test_files.h"
#include "zip_tool.h"

namespace {

std::vector<std::vector<std::uint8_t>> seed_archives(const scratch_dir& dir)
{
    write_bytes(dir / "noise.bin", pattern_bytes(700, 3));
    std::vector<std::uint8_t> text(2000);
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<std::uint8_t>('a' + i % 7);
    write_bytes(dir / "text.bin", text);
    write_bytes(dir / "empty.bin", {});
    run_zip(dir.path(), "-0", "stored.zip", "noise.bin text.bin empty.bin");
    run_zip(dir.path(), "-9", "deflated.zip", "noise.bin text.bin empty.bin");
    std::vector<std::vector<std::uint8_t>> seeds;
    for (const char* name : {"stored.zip", "deflated.zip"})
        seeds.push_back(read_bytes(dir / name));
    return seeds;
}

void mutate(std::vector<std::uint8_t>& b, std::mt19937& rng)
{
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits && !b.empty(); ++i) {
        const std::size_t at = rng() % b.size();
        switch (rng() % 6) {
        case 0: b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
        case 1: b[at] = static_cast<std::uint8_t>(rng()); break;
        case 2: b[at] = 0xFF; break;
        case 3:  // a length or offset field turned large or small
            for (std::size_t k = at; k < b.size() && k < at + 4; ++k)
                b[k] = (rng() & 1) ? 0xFF : 0x00;
            break;
        case 4: b.resize(at); break;
        default: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng())); break;
        }
    }
}

TEST(zip_mutation, damaged_archives_are_refused_or_read_safely)
{
    scratch_dir dir;
    const auto seeds = seed_archives(dir);
    std::mt19937 rng(20261213);
    int directories_read = 0, members_read = 0;
    for (int round = 0; round < 20000; ++round) {
        zip_archive a;
        a.bytes = seeds[round % seeds.size()];
        mutate(a.bytes, rng);
        if (!parse_zip_directory(a))
            continue;
        ++directories_read;
        for (const zip_entry& e : a.entries) {
            std::vector<std::uint8_t> out;
            if (read_zip_member(a, e, out)) {
                ++members_read;
                EXPECT_EQ(out.size(), e.size);
            }
        }
    }
    RecordProperty("directories_read", directories_read);
    RecordProperty("members_read", members_read);
    // Most single edits miss the structures, so both readers were exercised.
    EXPECT_GT(directories_read, 100);
    EXPECT_GT(members_read, 100);
}

}  // namespace
