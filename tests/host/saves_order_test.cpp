// The order in which a save reaches the disk, watched at the system calls: the
// link step routes this binary's fsync, rename, unlink and remove through the
// wrappers below, which note each call and can make a removal fail.
#include "save_files.h"
#include "settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "host_test_files.h"

extern "C" {
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_unlink(const char* path);
int __real_remove(const char* path);
}

namespace {

std::vector<std::string> calls;  // "fsync PATH", "rename FROM TO", "unlink PATH"
bool watching = false;
std::string refuse_unlink_of;  // removing this path fails with EBUSY
std::string refuse_fsync_of;   // flushing a file of this path fails with EIO

std::string fd_path(int fd)
{
    char link[PATH_MAX + 1];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, PATH_MAX);
    return n > 0 ? std::string(link, std::size_t(n)) : "fd " + std::to_string(fd);
}

// Watches the calls made while it lives; paths are given by their real names.
struct watch_t {
    watch_t()
    {
        calls.clear();
        watching = true;
    }
    ~watch_t()
    {
        watching = false;
        refuse_unlink_of.clear();
        refuse_fsync_of.clear();
    }
};

std::string real(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? resolved : path;
}

}  // namespace

extern "C" int __wrap_fsync(int fd)
{
    if (!watching) return __real_fsync(fd);
    const std::string path = fd_path(fd);
    calls.push_back("fsync " + path);
    if (path == refuse_fsync_of) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

extern "C" int __wrap_rename(const char* from, const char* to)
{
    if (watching) calls.push_back(std::string("rename ") + from + " " + to);
    return __real_rename(from, to);
}

namespace {

bool refused(const char* path)
{
    if (watching) calls.push_back(std::string("unlink ") + path);
    if (!watching || path != refuse_unlink_of) return false;
    errno = EBUSY;
    return true;
}

}  // namespace

extern "C" int __wrap_unlink(const char* path) { return refused(path) ? -1 : __real_unlink(path); }

extern "C" int __wrap_remove(const char* path) { return refused(path) ? -1 : __real_remove(path); }

namespace {

// The two kinds of file the program saves: a save image and settings.ini.
struct save_case {
    const char* what;
    std::string target;
    std::function<void()> save;
};

std::vector<save_case> both_saves(const std::string& folder, const std::vector<std::uint8_t>& image)
{
    return {
        {"save image", folder + "/nvram.sav",
         [folder, &image] { save_file_atomically(folder + "/nvram.sav", image.data(), image.size()); }},
        {"settings", folder + "/settings.ini",
         [folder] { save_settings(default_settings(4, false), folder + "/settings.ini"); }},
    };
}

// Save images and settings.ini alike: the temporary file's data are flushed
// before it takes the target's name, and the folder after, so a crash of the
// machine leaves the old file or the whole new one.
TEST(saves_order, data_flushed_before_the_rename_and_the_folder_after)
{
    scratch_dir dir;
    const std::string folder = real(dir.path());
    const std::vector<std::uint8_t> image = pattern_bytes(0x4000, 3);
    const std::vector<save_case> cases = both_saves(folder, image);
    for (const auto& c : cases) {
        for (int round = 0; round < 2; round++) {  // a new file, then one replacing it
            watch_t watch;
            c.save();
            const std::vector<std::string> want = {
                "fsync " + c.target + ".tmp",
                "rename " + c.target + ".tmp " + c.target,
                "fsync " + folder,
            };
            EXPECT_EQ(calls, want) << c.what << " round " << round;
            EXPECT_TRUE(exists(c.target)) << c.what;
            EXPECT_FALSE(exists(c.target + ".tmp")) << c.what;
        }
    }
    EXPECT_EQ(read_bytes(folder + "/nvram.sav"), image);
}

// A rejected file whose own name can't be removed stays under the kept name
// too: the next save replaces the original name, and the kept one still holds
// what may be the player's only copy.
TEST(saves_order, a_kept_file_stays_kept_when_its_name_cannot_be_removed)
{
    scratch_dir dir;
    const std::string path = dir / "nvram.sav";
    const std::vector<std::uint8_t> rejected = pattern_bytes(100, 9);
    write_bytes(path, rejected);
    std::vector<std::uint8_t> dest(128, 0x11);
    std::string said;
    {
        watch_t watch;
        refuse_unlink_of = path;
        ::testing::internal::CaptureStderr();
        read_save_file(path, dest.data(), dest.size());
        said = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(said, path + " is not 128 bytes long; ignored and kept as " + path + ".bad (" + path +
                        " itself couldn't be removed: Device or resource busy)\n");
    EXPECT_EQ(dest, std::vector<std::uint8_t>(128, 0x11));
    EXPECT_EQ(read_bytes(path + ".bad"), rejected);

    const std::vector<std::uint8_t> next = pattern_bytes(128, 4);
    save_file_atomically(path, next.data(), next.size());
    EXPECT_EQ(read_bytes(path), next);
    EXPECT_EQ(read_bytes(path + ".bad"), rejected);
}

// A flush of the new data that fails (a full or failing disk) is a failed
// save: one line says so, the temporary file goes, and the previous file is
// never replaced.
TEST(saves_order, a_failed_flush_is_a_failed_save)
{
    scratch_dir dir;
    const std::string folder = real(dir.path());
    const std::vector<std::uint8_t> image = pattern_bytes(0x4000, 5);
    const std::vector<save_case> cases = both_saves(folder, image);
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> previous = pattern_bytes(300, 8);
        write_bytes(c.target, previous);
        std::string said;
        {
            watch_t watch;
            refuse_fsync_of = c.target + ".tmp";
            ::testing::internal::CaptureStderr();
            c.save();
            const std::vector<std::string> made = calls;  // before the capture removes its own file
            said = ::testing::internal::GetCapturedStderr();
            const std::vector<std::string> want = {"fsync " + c.target + ".tmp", "unlink " + c.target + ".tmp"};
            EXPECT_EQ(made, want) << c.what;
        }
        EXPECT_EQ(said, "couldn't save " + c.target + ": Input/output error (the previous copy is kept)\n") << c.what;
        EXPECT_EQ(read_bytes(c.target), previous) << c.what;
        EXPECT_FALSE(exists(c.target + ".tmp")) << c.what;
    }
}

}  // namespace
