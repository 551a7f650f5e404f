// A GoogleTest program for the repeat tool's test to count: tests that pass,
// fail on some runs, crash on one, fail the program at its end, or check
// what ctest gave them. Each run's number is counted within one process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

TEST(fixture, passes)
{
    SUCCEED();
}

TEST(fixture, fails_every_third_run)
{
    static int run = 0;
    EXPECT_NE(++run % 3, 0) << "run " << run;
}

// Its result lines name the parameter after the test.
class fixture_with : public ::testing::TestWithParam<int> {};

TEST_P(fixture_with, fails_every_second_run)
{
    static int run = 0;
    EXPECT_NE(++run % 2, 0) << "run " << run << " of parameter " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(one, fixture_with, ::testing::Values(7));

TEST(fixture, crashes_on_its_fourth_run)
{
    static int run = 0;
    if (++run == 4) std::abort();
}

TEST(fixture, fails_the_program_at_its_end)
{
    static const bool once = [] { return std::atexit([] { _exit(3); }) == 0; }();
    EXPECT_TRUE(once);
}

// Run through a ctest entry: its environment and working folder arrive.
TEST(fixture, sees_what_ctest_sets)
{
    const char* mark = std::getenv("QN_REPEAT_FIXTURE_MARK");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(std::filesystem::current_path().string(), mark);
}
