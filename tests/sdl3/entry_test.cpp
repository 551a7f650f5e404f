// The process entry that SDL_main.h supplies: main hands the command line to
// SDL_main, which here runs the tests (in place of GoogleTest's own main).
#include "SDL3/SDL_main.h"

#include <gtest/gtest.h>

#include <string>

namespace {
int entry_argc = 0;
std::string entry_program;
} // namespace

int SDL_main(int argc, char* argv[])
{
    entry_argc = argc;
    entry_program = argv[0];
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST(sdl_base, main_hands_the_command_line_to_sdl_main)
{
    EXPECT_GE(entry_argc, 1);
    EXPECT_NE(entry_program.find("sdl_base"), std::string::npos) << entry_program;
}
