// tools/repeat_test.py on a GoogleTest program of its own: its count of runs
// that passed, of a test's failures, of a copy that crashed or failed at its
// end, and a ctest entry's environment and folder passed on.
#include "program_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Gives each test a fresh folder, which becomes the tool's working folder and is removed with
// everything in it afterwards.
class repeat_tool : public ::testing::Test {
protected:
    void SetUp() override { folder = fresh_test_folder("repeat_tool"); }
    void TearDown() override { fs::remove_all(folder); }

    // The tool with args, its build folder build, ends with code; printed gets what it printed.
    testing::AssertionResult run(int code, const std::vector<std::string>& args, const std::string& build,
                                 std::string& printed)
    {
        // PATH is handed on in the run's own environment list, falling back to /usr/bin:/bin when
        // the caller has none.
        const char* path = std::getenv("PATH");
        // QN_BUILD_DIR tells the tool which build folder to use. The program-path cases pass the
        // test folder itself, and the ctest cases pass a folder holding a CTestTestfile.cmake.
        program_launch_t l = launch_in(folder, isolation_t::none, std::string(QN_SOURCE_DIR) + "/tools/repeat_test.py",
                                       args, {"QN_BUILD_DIR=" + build, std::string("PATH=") + (path ? path : "/usr/bin:/bin")});
        // Standard output goes to its own file, so out() and log() stay apart. printed joins them
        // with the tool's stdout first and its stderr after.
        l.out = "out.txt";
        program_run tool(l);
        // printed is filled whether or not the code matched, so a failing expectation can show
        // everything the tool said.
        testing::AssertionResult ended = tool.exits_with(code);
        printed = tool.out() + tool.log();
        return ended;
    }

    std::string folder;
};

}  // namespace

TEST_F(repeat_tool, counts_the_runs_that_passed)
{
    // The tool's codes here are 0 when every run passed, 1 when some failed, and 2 when it can't
    // start at all. Each copy is one process, so the fixture's static counters run on across that
    // copy's runs. With 12 runs in 2 copies, each copy makes 6 runs, fails on runs 3 and 6, and so
    // fails 4 times in all. A run passes only if every matching test passed, which gives 8 of 12.
    // A crash on run 4 leaves each copy 3 passes, which gives 6 of 12.
    const struct {
        const char* what;
        std::vector<std::string> args;
        int code;
        std::vector<std::string> printed;
    } cases[] = {
        {"all pass, pinned to one CPU", {"--runs", "8", "--copies", "2", "--cpus", "0", "--filter", "fixture.passes"}, 0,
         {"2 copies x 4 runs on CPUs 0", "8 of 8 runs passed"}},
        {"runs rounded up to fill each copy", {"--runs", "7", "--copies", "2", "--cpus", "all", "--filter", "fixture.passes"}, 0,
         {"2 copies x 4 runs", "8 of 8 runs passed"}},
        {"every third run fails, beside a test that passes",
         {"--runs", "12", "--copies", "2", "--cpus", "all", "--filter", "fixture.passes:fixture.fails_every_third_run"}, 1,
         {"2 test(s) matching", "fixture.fails_every_third_run failed 4 times", "8 of 12 runs passed"}},
        {"a parameterised test's failures",
         {"--runs", "6", "--copies", "1", "--cpus", "all", "--filter", "one/fixture_with.*"}, 1,
         {"one/fixture_with.fails_every_second_run/0 failed 3 times", "3 of 6 runs passed"}},
        {"a crash loses the copy's remaining runs",
         {"--runs", "12", "--copies", "2", "--cpus", "all", "--filter", "fixture.crashes_on_its_fourth_run"}, 1,
         {"copy-1.log ended after 3 of 6 runs", "copy-2.log ended after 3 of 6 runs", "6 of 12 runs passed"}},
        {"a program that fails at its end",
         {"--runs", "2", "--copies", "1", "--cpus", "all", "--filter", "fixture.fails_the_program_at_its_end"}, 1,
         {"copy-1.log exited 3 after all its runs passed", "2 of 2 runs passed"}},
        {"a filter that matches nothing", {"--runs", "2", "--filter", "nothing.here"}, 2,
         {"no test of repeat_fixture matches nothing.here"}},
        {"CPUs the machine lacks", {"--runs", "2", "--cpus", "100000", "--filter", "fixture.passes"}, 2,
         {"can't run on CPUs 100000"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The program to repeat follows "--", after all the options.
        args.insert(args.end(), {"--", REPEAT_FIXTURE_PATH});
        std::string printed;
        EXPECT_TRUE(run(c.code, args, folder, printed)) << c.what << ":\n" << printed;
        for (const std::string& text : c.printed) EXPECT_THAT(printed, HasSubstr(text)) << c.what;
    }

    std::string printed;
    // /bin/false prints no test list, so the tool refuses it with code 2.
    EXPECT_TRUE(run(2, {"--runs", "2", "--", "/bin/false"}, folder, printed)) << printed;
    EXPECT_THAT(printed, HasSubstr("is it a GoogleTest program?"));
}

// By its ctest name a test runs as ctest runs it: in its folder, with its
// environment. The same test run straight from the program, without them, fails.
TEST_F(repeat_tool, runs_a_ctest_entry_as_ctest_does)
{
    const std::string build = folder + "/build";
    const std::string work = folder + "/work";
    fs::create_directories(build);
    fs::create_directories(work);
    // The fixture compares the path with its current_path, which has no symlinks in it. The path
    // is made canonical so that a linked temp folder still matches.
    const std::string mark = fs::canonical(work).string();
    std::ofstream(build + "/CTestTestfile.cmake")
        << "add_test(fixture_entry \"" << REPEAT_FIXTURE_PATH << "\")\n"
        << "set_tests_properties(fixture_entry PROPERTIES WORKING_DIRECTORY \"" << mark
        << "\" ENVIRONMENT \"QN_REPEAT_FIXTURE_MARK=" << mark << "\" TIMEOUT 60)\n";

    const std::vector<std::string> args = {"--runs", "4", "--copies", "2", "--cpus", "all", "--filter",
                                           "fixture.sees_what_ctest_sets"};
    std::string printed;
    std::vector<std::string> by_name = args;
    by_name.push_back("fixture_entry");
    // Named by its ctest entry, the tool takes the folder and environment from the file, and it
    // writes its logs under build/repeat_logs/<entry>/.
    EXPECT_TRUE(run(0, by_name, build, printed)) << printed;
    EXPECT_THAT(printed, HasSubstr("fixture_entry: 4 of 4 runs passed"));
    EXPECT_TRUE(fs::exists(build + "/repeat_logs/fixture_entry/copy-2.log"));

    std::vector<std::string> direct = args;
    direct.insert(direct.end(), {"--", REPEAT_FIXTURE_PATH});
    // Run straight from the program, QN_REPEAT_FIXTURE_MARK is unset, so the fixture's ASSERT_NE
    // fails on every run and the tool ends with code 1.
    EXPECT_TRUE(run(1, direct, build, printed)) << printed;
    EXPECT_THAT(printed, HasSubstr("0 of 4 runs passed"));

    // A name the CTestTestfile does not declare is an error of use, code 2.
    EXPECT_TRUE(run(2, {"no_such_entry"}, build, printed)) << printed;
    EXPECT_THAT(printed, HasSubstr("no test named no_such_entry"));
}
