// Start-up's choices: the command line, the data folder, the log file and
// the standard streams.
#include "standard_streams.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

command_line_t parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "quorren");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return parse_command_line(int(argv.size()), argv.data(), "build/qn");
}

std::string temp_folder(const char* name)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/qn_startup_" +
                            std::to_string(getpid()) + "_" + name;
    std::filesystem::remove_all(dir);
    return dir;
}

}  // namespace

TEST(startup_command_line, options_and_the_data_folder)
{
    const command_line_t none = parse({});
    EXPECT_EQ(none.data_dir, "build/qn");
    EXPECT_EQ(none.scale, 0);
    EXPECT_EQ(none.shape, -1);
    EXPECT_EQ(none.fullscreen, -1);
    EXPECT_FALSE(none.interp);
    EXPECT_FALSE(none.arcade);

    const command_line_t all = parse({"--scale", "4", "--interp", "--arcade", "--aspect", "16:10", "some/dir"});
    EXPECT_EQ(all.scale, 4);
    EXPECT_EQ(all.shape, 2);
    EXPECT_TRUE(all.interp);
    EXPECT_TRUE(all.arcade);
    EXPECT_EQ(all.data_dir, "some/dir");

    EXPECT_TRUE(all.folder_given);
    EXPECT_TRUE(all.error.empty());
    EXPECT_FALSE(none.folder_given);

    // Unknown options and bad or missing values are said, never taken as the
    // folder; the first mistake is the one reported.
    const std::pair<std::vector<std::string>, std::string> mistakes[] = {
        {{"--aspect", "5:4"}, "--aspect needs auto, 4:3, 16:10, 16:9 or 21:9, not \"5:4\""},
        {{"--aspect"}, "--aspect needs a shape: auto, 4:3, 16:10, 16:9 or 21:9"},
        {{"a", "--scale"}, "--scale needs a number from 1 to 6"},
        {{"--scale", "x"}, "--scale needs a number from 1 to 6, not \"x\""},
        {{"--scale", "3x"}, "--scale needs a number from 1 to 6, not \"3x\""},
        {{"--verbose", "--frob"}, "unknown option --verbose"},
        {{"-"}, "unknown option -"},
    };
    for (const auto& [args, said] : mistakes) {
        const command_line_t c = parse(args);
        EXPECT_EQ(c.error, said) << args[0];
        EXPECT_EQ(c.data_dir, args[0] == "a" ? "a" : "build/qn") << args[0];
    }
    EXPECT_EQ(parse({"a", "b"}).data_dir, "b");
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"-h", "x"}).help);
    // Numbers out of range are no mistake: start-up clamps them, and 0 leaves the setting.
    EXPECT_EQ(parse({"--scale", "-3"}).scale, -3);
    EXPECT_EQ(parse({"--scale", "0"}).scale, 0);
    EXPECT_TRUE(parse({"--scale", "9"}).error.empty());
}

TEST(startup_command_line, a_folder_argument_must_hold_loose_region_files)
{
    const std::string dir = temp_folder("loose");
    EXPECT_NE(loose_folder_problem(dir).find(" doesn't exist."), std::string::npos);
    std::filesystem::create_directories(dir + "/roms");
    EXPECT_EQ(loose_folder_problem(dir), dir + " holds no maincpu.bin. The folder argument names a folder of loose "
                                                "region files (maincpu.bin and the others); for a data folder "
                                                "holding roms/qn.zip, start with QN_DATA=" + dir + " instead.");
    std::ofstream(dir + "/maincpu.bin") << "x";
    EXPECT_EQ(loose_folder_problem(dir), "");
    std::filesystem::remove_all(dir);
}

TEST(startup_command_line, the_later_of_window_and_fullscreen_wins)
{
    EXPECT_EQ(parse({"--fullscreen", "--window"}).fullscreen, 0);
    EXPECT_EQ(parse({"--window", "--fullscreen"}).fullscreen, 1);
}

TEST(startup_data_folder, qn_data_then_portable_then_preference_then_current)
{
    const std::string base = temp_folder("base") + "/";
    std::filesystem::create_directories(base);
    EXPECT_EQ(choose_data_dir("/tmp/x///", base, "/pref/"), "/tmp/x");
    EXPECT_EQ(choose_data_dir(nullptr, base, "/pref/"), "/pref");
    EXPECT_EQ(choose_data_dir(nullptr, "", nullptr), ".");
    std::filesystem::create_directories(base + "roms");
    EXPECT_EQ(choose_data_dir(nullptr, base, "/pref/"), base.substr(0, base.size() - 1));
    std::filesystem::remove_all(base);
}

TEST(startup_data_folder, empty_or_root_qn_data_never_puts_files_in_the_root)
{
    EXPECT_EQ(choose_data_dir("", "", "/pref/"), "/pref");
    EXPECT_EQ(choose_data_dir("/", "", "/pref/"), "/pref");
    EXPECT_EQ(choose_data_dir("///", "", nullptr), ".");
    EXPECT_EQ(strip_trailing_slashes("/"), "/");
    EXPECT_EQ(strip_trailing_slashes("a\\"), "a\\");
    EXPECT_EQ(strip_trailing_slashes("a//"), "a");
}

TEST(startup_log, the_error_stream_moves_to_log_txt_only_once_the_file_is_open)
{
    const std::string dir = temp_folder("log");
    const std::string blocked = temp_folder("blocked");
    std::ofstream(blocked) << "a file where a folder should be";
    // In a child, so this process keeps its own stream.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string stay = dir + "/stay.txt";
        std::filesystem::create_directories(dir);
        FILE* f = std::freopen(stay.c_str(), "w", stderr);
        if (!f) _exit(3);
        // The folder can't be made: the stream stays where it was.
        if (redirect_error_stream(blocked + "/sub")) _exit(4);
        std::fprintf(stderr, "kept\n");
        if (!redirect_error_stream(dir + "/deep")) _exit(5);
        std::fprintf(stderr, "logged\n");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string kept, logged;
    std::getline(std::ifstream(dir + "/stay.txt"), kept);
    std::getline(std::ifstream(dir + "/deep/log.txt"), logged);
    EXPECT_EQ(kept, "kept");
    EXPECT_EQ(logged, "logged");
    std::filesystem::remove_all(dir);
    std::filesystem::remove(blocked);
}

// Started without its error stream, the log opens on the stream's own
// number: it stays there, and across an exec.
TEST(startup_log, the_log_takes_a_closed_error_stream)
{
    const std::string dir = temp_folder("closed");
    EXPECT_EXIT(
        {
            close(2);
            if (!redirect_error_stream(dir)) std::_Exit(3);
            if (fcntl(2, F_GETFD) != 0) std::_Exit(4);
            std::fprintf(stderr, "logged\n");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    std::string logged;
    std::getline(std::ifstream(dir + "/log.txt"), logged);
    EXPECT_EQ(logged, "logged");
    std::filesystem::remove_all(dir);
}

// Whichever of descriptors 0-2 the program starts without gets /dev/null,
// the others stay as they were, and what opens next takes a number past them.
TEST(startup_streams, a_closed_standard_descriptor_gets_dev_null)
{
    struct stat null_info {};
    ASSERT_EQ(stat("/dev/null", &null_info), 0);
    const std::vector<int> cases[] = {{2}, {0}, {1, 2}, {0, 1, 2}, {}};
    for (const std::vector<int>& closed : cases) {
        std::string what = "closed:";
        for (int fd : closed) what += " " + std::to_string(fd);
        EXPECT_EXIT(
            {
                // Each open one on a pipe of its own, to tell it from /dev/null.
                int fds[2];
                for (int fd = 0; fd <= 2; fd++) {
                    if (pipe(fds) != 0 || dup2(fds[1], fd) != fd) std::_Exit(10);
                    close(fds[0]);
                    close(fds[1]);
                }
                for (int fd : closed) close(fd);
                if (!open_standard_streams()) std::_Exit(3);
                for (int fd = 0; fd <= 2; fd++) {
                    struct stat info {};
                    if (fstat(fd, &info) != 0) std::_Exit(4);
                    const bool null = S_ISCHR(info.st_mode) && info.st_rdev == null_info.st_rdev;
                    bool was_closed = false;
                    for (int c : closed) was_closed |= c == fd;
                    if (null != was_closed) std::_Exit(5 + fd);
                }
                const int next = open("/dev/null", O_RDONLY);
                std::_Exit(next > 2 ? 0 : 9);
            },
            testing::ExitedWithCode(0), "")
            << what << " (exit 3: not opened, 5-7: descriptor 0-2 wrong, 9: the next open took 0-2)";
    }
}

// A driver that draws nowhere, come up on its own, is no display; named on
// purpose it is taken as it is, and a real one is never questioned.
TEST(startup_video, a_driver_that_shows_nothing_is_no_display_unless_named)
{
    const struct {
        const char* driver;
        const char* named;
        bool problem;
    } cases[] = {
        {"offscreen", nullptr, true}, {"dummy", nullptr, true},       {"evdev", nullptr, true},
        {"offscreen", "", true},      {"offscreen", "offscreen", false}, {"dummy", "dummy", false},
        {"x11", nullptr, false},      {"wayland", nullptr, false},    {nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        const std::string said = no_display_problem(c.driver, c.named);
        EXPECT_EQ(!said.empty(), c.problem) << (c.driver ? c.driver : "(none)") << " named "
                                            << (c.named ? c.named : "(unset)");
        if (c.problem) {
            EXPECT_EQ(said.find('\n'), std::string::npos) << said;
            EXPECT_NE(said.find(std::string("\"") + c.driver + "\""), std::string::npos) << said;
            EXPECT_NE(said.find("DISPLAY"), std::string::npos) << said;
            EXPECT_NE(said.find("WAYLAND_DISPLAY"), std::string::npos) << said;
            EXPECT_NE(said.find("SDL_VIDEODRIVER"), std::string::npos) << said;
        }
    }
}

// The placeholder list's help names the source folder's list and the two
// commands of the synthetic set, as typed from the working folder.
TEST(startup_member_list, placeholder_help_names_the_file_and_the_synthetic_set)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("qn_placeholder_help_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "assets");
    fs::create_directories(root / "build/release/tools/synth_romset");
    std::ofstream(root / "assets/qn_members.txt") << "row 0 ? ? -\n";
    std::ofstream(root / "build/release/tools/synth_romset/synth_romset") << "";
    const std::string base = (root / "build/release").string() + "/";

    const std::string from_root = placeholder_help(base, root.string());
    EXPECT_NE(from_root.find("fill in assets/qn_members.txt (in the source folder)"), std::string::npos) << from_root;
    EXPECT_NE(from_root.find("\n  build/release/tools/synth_romset/synth_romset build/synth\n"
                             "  build/release/quorren --interp --arcade build/synth"),
              std::string::npos)
        << from_root;
    // From the program's own folder a bare name is no command; from elsewhere, whole paths.
    EXPECT_NE(placeholder_help(base, (root / "build/release").string()).find("  ./quorren --interp"), std::string::npos);
    const std::string elsewhere = placeholder_help(base, (root / "elsewhere").string());
    EXPECT_NE(elsewhere.find(" " + (root / "assets/qn_members.txt").string()), std::string::npos) << elsewhere;

    // A program away from its build: the file named by where it lies in the source folder.
    fs::remove_all(root / "assets");
    fs::remove(root / "build/release/tools/synth_romset/synth_romset");
    const std::string alone = placeholder_help(base, root.string());
    EXPECT_NE(alone.find("assets/qn_members.txt in the program's source folder"), std::string::npos) << alone;
    EXPECT_NE(alone.find("tools/synth_romset as the README says"), std::string::npos) << alone;
    fs::remove_all(root);
}
