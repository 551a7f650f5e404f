// Start-up, errors, paths, clocks and message boxes.
#include "SDL3/SDL.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

TEST(sdl_base, base_path_is_the_executables_folder)
{
    char exe[PATH_MAX];
    // readlink writes no terminating NUL and returns the length, so the string is built from
    // exactly n bytes.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string folder(exe, size_t(n));
    // Erasing from just past the last slash keeps that slash, so /tmp/b/sdl_base becomes /tmp/b/,
    // the form the base path is compared in.
    folder.erase(folder.rfind('/') + 1);
    const char* base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr) << SDL_GetError();
    EXPECT_EQ(base, folder);
    EXPECT_EQ(SDL_GetBasePath(), base); // kept, not handed out afresh
}

TEST(sdl_base, pref_path_is_made_under_the_users_data_folder)
{
    const std::string home = ::testing::TempDir() + "sdl_base_" + std::to_string(getpid());
    // The result is not checked: a folder left by an earlier run is used as it is.
    mkdir(home.c_str(), 0755);
    setenv("XDG_DATA_HOME", home.c_str(), 1);

    char* path = SDL_GetPrefPath(nullptr, "Quorren Zuvedo");
    ASSERT_NE(path, nullptr) << SDL_GetError();
    EXPECT_EQ(std::string(path), home + "/Quorren Zuvedo/");
    struct stat info;
    EXPECT_EQ(stat(path, &info), 0);
    SDL_free(path);

    path = SDL_GetPrefPath("Org", "App");
    ASSERT_NE(path, nullptr) << SDL_GetError();
    EXPECT_EQ(std::string(path), home + "/Org/App/");
    SDL_free(path);

    // rmdir only removes empty folders, so the innermost goes first.
    rmdir((home + "/Org/App").c_str());
    rmdir((home + "/Org").c_str());
    rmdir((home + "/Quorren Zuvedo").c_str());
    rmdir(home.c_str());
}

TEST(sdl_base, errors_are_set_formatted_and_cleared)
{
    // SDL_SetError returns false, so a failing function can return its result directly.
    EXPECT_FALSE(SDL_SetError("a %dx%d picture is too large", 2976, 2304));
    EXPECT_STREQ(SDL_GetError(), "a 2976x2304 picture is too large");
    EXPECT_TRUE(SDL_ClearError());
    EXPECT_STREQ(SDL_GetError(), "");
}

TEST(sdl_base, clocks_and_processors)
{
    EXPECT_GE(SDL_GetNumLogicalCPUCores(), 1);
    // Only the cores the caller may run on count: one CPU allowed, one core.
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    // Takes the lowest CPU the process may run on, so the narrowed set holds exactly one.
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    int narrowed = 0;
    // sched_setaffinity with pid 0 narrows only the calling thread, so a throwaway thread is used
    // and the test thread keeps its own set; if the call fails, narrowed stays 0 and the check
    // fails.
    std::thread([&] {
        if (sched_setaffinity(0, sizeof one, &one) == 0) narrowed = SDL_GetNumLogicalCPUCores();
    }).join();
    EXPECT_EQ(narrowed, 1);
    const Uint64 before = SDL_GetTicksNS();
    SDL_DelayNS(2000000);
    const Uint64 after = SDL_GetTicksNS();
    // 2000000 ns is 2 ms; the subtraction is unsigned, which is fine because the clock does not go
    // back.
    EXPECT_GE(after - before, 2000000u);
    // Milliseconds are read before nanoseconds, so the later value divided down can only be equal
    // or larger.
    EXPECT_LE(SDL_GetTicks(), SDL_GetTicksNS() / 1000000u);
}

int seen_argc = 0;
std::string seen_first, seen_last;

int record_arguments(int argc, char* argv[])
{
    seen_argc = argc;
    seen_first = argv[0];
    seen_last = argv[argc - 1];
    // 7 only when the vector handed over ends with a null pointer, as argv must.
    return argv[argc] == nullptr ? 7 : 8;
}

TEST(sdl_base, run_app_hands_over_the_command_line)
{
    char a0[] = "quorren", a1[] = "--scale", a2[] = "3";
    char* args[] = {a0, a1, a2, nullptr};
    EXPECT_EQ(SDL_RunApp(3, args, record_arguments, nullptr), 7);
    EXPECT_EQ(seen_argc, 3);
    EXPECT_EQ(seen_last, "3");

    // Without one, the process's own.
    EXPECT_EQ(SDL_RunApp(0, nullptr, record_arguments, nullptr), 7);
    EXPECT_GE(seen_argc, 1);
    // argv[0] is the running binary's path, which the check expects to contain sdl_base.
    EXPECT_NE(seen_first.find("sdl_base"), std::string::npos) << seen_first;
}

TEST(sdl_base, subsystems_start_and_stop)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), SDL_INIT_VIDEO);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMEPAD), 0u);
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMEPAD | SDL_INIT_VIDEO), SDL_INIT_GAMEPAD | SDL_INIT_VIDEO);
    // A mask of 0 asks for every subsystem that is running.
    EXPECT_TRUE(SDL_WasInit(0) & SDL_INIT_JOYSTICK); // the gamepad needs the joystick
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMEPAD), 0u);
    SDL_Quit();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(sdl_base, a_message_box_without_a_display_reports_failure)
{
    // The ROM-set dialogue gives up when its box cannot be shown.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    EXPECT_FALSE(SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Quorren", "text", nullptr));
    EXPECT_STRNE(SDL_GetError(), "");
    SDL_Quit();
}

} // namespace
