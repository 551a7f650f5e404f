#include "save_files.h"

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_test_files.h"

namespace {

TEST(saves_read, taken_only_at_the_exact_size_and_a_wrong_size_is_kept_aside)
{
    scratch_dir dir;
    for (std::size_t size : {127u, 128u, 129u}) {
        const std::string path = dir / ("eeprom_" + std::to_string(size) + ".sav");
        const std::vector<std::uint8_t> image = pattern_bytes(size, static_cast<std::uint32_t>(size));
        write_bytes(path, image);
        std::vector<std::uint8_t> dest(128, 0xAA);
        read_save_file(path, dest.data(), dest.size());
        if (size == 128) {
            EXPECT_EQ(dest, image);
            EXPECT_TRUE(exists(path));
            EXPECT_FALSE(exists(path + ".bad"));
        } else {
            EXPECT_EQ(dest, std::vector<std::uint8_t>(128, 0xAA)) << size;
            // The next save would replace it: the user's file survives as .bad.
            EXPECT_FALSE(exists(path)) << size;
            EXPECT_EQ(read_bytes(path + ".bad"), image) << size;
        }
    }
}

TEST(saves_read, absent_file_or_folder_changes_nothing)
{
    scratch_dir dir;
    std::vector<std::uint8_t> dest(128, 0x55);
    read_save_file(dir / "nvram.sav", dest.data(), dest.size());
    EXPECT_FALSE(exists(dir / "nvram.sav.bad"));
    std::filesystem::create_directory(dir / "eeprom.sav");
    read_save_file(dir / "eeprom.sav", dest.data(), dest.size());
    EXPECT_EQ(dest, std::vector<std::uint8_t>(128, 0x55));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "eeprom.sav"));
    EXPECT_FALSE(exists(dir / "eeprom.sav.bad"));
}

TEST(saves_write, replaces_the_target_and_leaves_no_tmp)
{
    scratch_dir dir;
    const std::string path = dir / "nvram.sav";
    write_text(path, "old contents");
    const std::vector<std::uint8_t> image = pattern_bytes(0x4000, 7);
    save_file_atomically(path, image.data(), image.size());
    EXPECT_EQ(read_bytes(path), image);
    EXPECT_FALSE(exists(path + ".tmp"));
}

TEST(saves_write, an_unopenable_tmp_leaves_the_target)
{
    scratch_dir dir;
    const std::string path = dir / "nvram.sav";
    write_text(path, "old");
    std::filesystem::create_directory(path + ".tmp");
    const std::vector<std::uint8_t> image = pattern_bytes(64, 3);
    save_file_atomically(path, image.data(), image.size());
    EXPECT_EQ(read_text(path), "old");

    save_file_atomically(dir / "absent/nvram.sav", image.data(), image.size());
    EXPECT_FALSE(exists(dir / "absent"));
}

TEST(saves_write, an_unwritable_folder_leaves_the_target)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    scratch_dir dir;
    const std::string folder = dir / "ro";
    std::filesystem::create_directory(folder);
    write_text(folder + "/eeprom.sav", "old");
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    const std::vector<std::uint8_t> image = pattern_bytes(128, 9);
    save_file_atomically(folder + "/eeprom.sav", image.data(), image.size());
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(read_text(folder + "/eeprom.sav"), "old");
    EXPECT_FALSE(exists(folder + "/eeprom.sav.tmp"));
}

// A file-size limit makes the data write (large image) or the flush at close
// (small image, still in the stdio buffer) fail part way, even for root.
TEST(saves_write, a_write_that_fails_part_way_leaves_the_target_and_no_tmp)
{
    scratch_dir dir;
    const std::string path = dir / "nvram.sav";
    write_text(path, "old");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    for (std::size_t size : {std::size_t{100}, std::size_t{1} << 20}) {
        rlimit small = saved;
        small.rlim_cur = 32;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::vector<std::uint8_t> image = pattern_bytes(size, 5);
        save_file_atomically(path, image.data(), image.size());
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(read_text(path), "old") << size;
        EXPECT_FALSE(exists(path + ".tmp")) << size;
    }
    std::signal(SIGXFSZ, previous);
}

}  // namespace

namespace {

// Everything a call writes on stderr, and its result.
template <class F>
std::string stderr_of(F&& f)
{
    ::testing::internal::CaptureStderr();
    f();
    return ::testing::internal::GetCapturedStderr();
}

}  // namespace

// Every rejected file is kept under a name of its own, and the line says which.
TEST(saves_read, each_rejected_file_is_kept_under_its_own_name)
{
    scratch_dir dir;
    const std::string path = dir / "nvram.sav";
    const std::string kept_as[] = {path + ".bad", path + ".bad.2", path + ".bad.3"};
    std::vector<std::uint8_t> dest(128, 0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        write_bytes(path, pattern_bytes(100 + i, i));
        const std::string said = stderr_of([&] { read_save_file(path, dest.data(), dest.size()); });
        EXPECT_EQ(said, path + " is not 128 bytes long; ignored and kept as " + kept_as[i] + "\n");
        EXPECT_FALSE(exists(path));
    }
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(read_bytes(kept_as[i]), pattern_bytes(100 + i, i)) << kept_as[i];
    // A gap left by the user is filled before counting on.
    std::filesystem::remove(kept_as[0]);
    EXPECT_EQ(free_bad_name(path), kept_as[0]);
}

// Root writes into read-only folders, so the failures are made with things in
// the way: a folder where the temporary file or the target should be, or a
// path under a file. Each failure says the file and the reason in one line
// and leaves the previous copy as it was.
TEST(saves_write, each_failure_is_said_in_one_line_and_keeps_the_old_copy)
{
    scratch_dir dir;
    write_text(dir / "a_file", "x");
    std::filesystem::create_directories(dir / "tmp_blocked.sav.tmp");
    std::filesystem::create_directories(dir / "target_is_folder.sav");
    write_text(dir / "tmp_blocked.sav", "old");
    const struct {
        std::string target;
        const char* reason;
    } cases[] = {
        {dir / "tmp_blocked.sav", "Is a directory"},
        {dir / "target_is_folder.sav", "Is a directory"},
        {dir / "a_file/nvram.sav", "Not a directory"},
    };
    const std::vector<std::uint8_t> image = pattern_bytes(64, 1);
    for (const auto& c : cases) {
        bool ok = true;
        const std::string said = stderr_of([&] { ok = save_file_atomically(c.target, image.data(), image.size()); });
        EXPECT_FALSE(ok) << c.target;
        EXPECT_EQ(said.rfind("couldn't save " + c.target + ": ", 0), 0u) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    EXPECT_EQ(read_text(dir / "tmp_blocked.sav"), "old");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "target_is_folder.sav"));
    EXPECT_FALSE(exists(dir / "target_is_folder.sav.tmp"));

    bool ok = false;
    EXPECT_EQ(stderr_of([&] { ok = save_file_atomically(dir / "fine.sav", image.data(), image.size()); }), "");
    EXPECT_TRUE(ok);
}

// "(the previous copy is kept)" ends the line only when an earlier save is
// there to keep.
TEST(saves_write, the_previous_copy_is_named_only_when_there_is_one)
{
    scratch_dir dir;
    write_text(dir / "old.sav", "old");
    std::filesystem::create_directories(dir / "old.sav.tmp");
    std::filesystem::create_directories(dir / "new.sav.tmp");
    std::filesystem::create_directories(dir / "folder.sav");
    const struct {
        std::string target;
        std::string said;
    } cases[] = {
        {dir / "old.sav", ": can't write " + (dir / "old.sav.tmp") + ": Is a directory (the previous copy is kept)\n"},
        {dir / "new.sav", ": can't write " + (dir / "new.sav.tmp") + ": Is a directory\n"},
        {dir / "folder.sav", ": Is a directory\n"},
    };
    const std::vector<std::uint8_t> image = pattern_bytes(64, 2);
    for (const auto& c : cases)
        EXPECT_EQ(stderr_of([&] { save_file_atomically(c.target, image.data(), image.size()); }),
                  "couldn't save " + c.target + c.said);
    EXPECT_EQ(read_text(dir / "old.sav"), "old");
}

// Anything but a regular file under a save's name is said and never opened:
// a FIFO would hold start-up until something wrote to it. It stays where it
// is, not kept aside as a rejected save.
TEST(saves_read, anything_but_a_file_is_said_and_left_alone)
{
    scratch_dir dir;
    ASSERT_EQ(::mkfifo((dir / "nvram.sav").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "eeprom.sav");
    const struct {
        std::string path;
        const char* what;
    } cases[] = {{dir / "nvram.sav", "a FIFO"}, {dir / "eeprom.sav", "a folder"}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> dest(128, 0x5A);
        EXPECT_EQ(stderr_of([&] { read_save_file(c.path, dest.data(), dest.size()); }),
                  "couldn't read " + c.path + ": it is " + c.what + ", not a file; the game starts without it\n");
        EXPECT_EQ(dest, std::vector<std::uint8_t>(128, 0x5A));
        EXPECT_FALSE(exists(c.path + ".bad")) << c.path;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "nvram.sav"));
}
