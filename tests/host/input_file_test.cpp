// What stands at a path the program reads: only a regular file is opened; a
// FIFO (whose opening would wait for a writer), a device or a folder is said.
#include "input_file.h"

#include <sys/stat.h>

#include "host_test_files.h"

namespace {

TEST(input_file, opens_only_a_regular_file_and_says_what_else_stands_there)
{
    scratch_dir dir;
    write_text(dir / "file", "contents");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "file", dir / "link");
    const struct {
        std::string path;
        bool opened;
        bool absent;
        bool not_a_file;
        std::string why_not;
    } cases[] = {
        {dir / "file", true, false, false, ""},
        {dir / "link", true, false, false, ""},
        {dir / "absent", false, true, false, ""},
        {dir / "file/below", false, true, false, ""},
        {dir / "folder", false, false, true, "it is a folder, not a file"},
        {dir / "fifo", false, false, true, "it is a FIFO, not a file"},
        {"/dev/null", false, false, true, "it is a device, not a file"},
    };
    for (const auto& c : cases) {
        const input_file_t in = open_input_file(c.path);
        EXPECT_EQ(bool(in), c.opened) << c.path;
        EXPECT_EQ(in.absent, c.absent) << c.path;
        EXPECT_EQ(in.not_a_file, c.not_a_file) << c.path;
        EXPECT_EQ(in.why_not, c.why_not) << c.path;
        if (in) {
            std::string text;
            EXPECT_TRUE(read_rest(in.get(), text));
            EXPECT_EQ(text, "contents");
        }
    }
}

}  // namespace
