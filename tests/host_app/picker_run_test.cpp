// The file picker of the first start ends with the program, through the
// real program and a stand-in picker on PATH that waits until it is ended:
// a quit signal while it is open closes it and ends start-up as a cancel
// (exit 0, nothing written), and a program killed outright takes it along.
#include "headless_run.h"
#include "synth_program_copy.h"
#include "terminal_run.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

class picker_run : public headless_run {
protected:
    void SetUp() override
    {
        headless_run::SetUp();
        copy_program_with_synth_set(folder);
        // The first start: no set yet, the set where a pick can find it.
        fs::create_directories(folder + "/picked");
        fs::rename(folder + "/data/roms/qn.zip", folder + "/picked/qn.zip");
        fs::create_directories(folder + "/bin");
        // Boxes are answered at once; the picker answers QN_PICKER_ANSWER
        // when set, else says its pid and waits. It ends by itself after a
        // while, should a run leave it behind.
        std::ofstream(folder + "/bin/zenity") << "#!/bin/sh\n"
                                                 "case \" $* \" in *\" --file-selection \"*)\n"
                                                 "  if [ -n \"$QN_PICKER_ANSWER\" ]; then\n"
                                                 "    printf '%s\\n' \"$QN_PICKER_ANSWER\"; exit 0\n"
                                                 "  fi\n"
                                                 "  echo $$ > \"$QN_PICKER_PID_FILE.part\"\n"
                                                 "  mv \"$QN_PICKER_PID_FILE.part\" \"$QN_PICKER_PID_FILE\"\n"
                                                 "  exec sleep 300 ;;\n"
                                                 "esac\n"
                                                 "exit 0\n";
        fs::permissions(folder + "/bin/zenity", fs::perms::owner_all);
    }
    void TearDown() override
    {
        proc.reset();
        // A stand-in the program left behind.
        if (picker_held) picker_held->kill();
        headless_run::TearDown();
    }

    // No display to show a box on: SDL asks the stand-in for it too.
    std::vector<std::string> env() const
    {
        return {"PATH=" + folder + "/bin:/usr/bin:/bin", "DISPLAY=:qn_no_server", "SDL_VIDEODRIVER=dummy",
                "SDL_AUDIODRIVER=dummy", "QN_DATA=" + folder + "/data", "QN_PICKER_PID_FILE=" + folder + "/picker_pid"};
    }

    // The program started with env() as its whole QN_, SDL_ and PATH setting.
    program_launch_t program_launch(const std::vector<std::string>& args, const std::vector<std::string>& env) const
    {
        program_launch_t l = launch_in(folder, isolation_t::none, folder + "/quorren", args, env);
        l.env_drop = {"DISPLAY=", "WAYLAND_DISPLAY=", "QN_", "SDL_", "PATH="};
        return l;
    }

    // The picker open: its pid.
    testing::AssertionResult picker_opens(const std::function<bool()>& program_running)
    {
        const std::string file = folder + "/picker_pid";
        const auto end = std::chrono::steady_clock::now() + ready_deadline;
        while (!fs::exists(file)) {
            if (!program_running()) return testing::AssertionFailure() << "the program ended before the picker opened";
            if (std::chrono::steady_clock::now() >= end)
                return testing::AssertionFailure() << "no picker opened within the deadline";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        picker = std::atoi(read_file(file).c_str());
        if (picker <= 0) return testing::AssertionFailure() << "the picker's pid file holds " << read_file(file);
        // This test's stand-in: its environment names this test's pid file.
        picker_held = std::make_unique<own_process>(picker, "QN_PICKER_PID_FILE=" + file);
        return testing::AssertionSuccess();
    }

    testing::AssertionResult picker_ended()
    {
        const auto end = std::chrono::steady_clock::now() + ready_deadline;
        while (!process_ended(picker)) {
            if (std::chrono::steady_clock::now() >= end)
                return testing::AssertionFailure() << "the picker (pid " << picker << ") is still there";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return testing::AssertionSuccess();
    }

    void expect_nothing_written()
    {
        for (const char* f : {"settings.ini", "nvram.sav", "eeprom.sav", "roms/qn.zip"})
            EXPECT_FALSE(fs::exists(folder + "/data/" + f)) << f;
    }

    pid_t picker = -1;
    std::unique_ptr<own_process> picker_held;
};

}  // namespace

// Ctrl+C in the terminal the program was started from, with the picker
// open: the picker closes and the program ends as if it had been cancelled.
TEST_F(picker_run, ctrl_c_closes_the_picker_and_ends_as_a_cancel)
{
    terminal_run term(folder, env());
    if (!term.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
    ASSERT_TRUE(term.ready());
    term.type(shell_word(folder + "/quorren") + " --interp; echo \"exit status: $?\"\n");
    ASSERT_TRUE(picker_opens([&] { return true; })) << term.shown();
    // It starts as any program does: nothing blocked, nothing ignored.
    EXPECT_EQ(signal_mask(picker, "SigBlk"), 0u);
    EXPECT_EQ(signal_mask(picker, "SigIgn"), 0u);

    term.type("\x03");
    // The line typed holds the words once, the shell's answer twice.
    ASSERT_TRUE(term.wait_for_text("exit status: ", 2));
    const std::string shown = term.shown();
    EXPECT_EQ(shown.substr(shown.rfind("exit status: ") + 13, 1), "0") << shown;
    EXPECT_NE(shown.find("quit during start-up: the game didn't start and nothing was saved"), std::string::npos)
        << shown;
    EXPECT_TRUE(picker_ended());
    expect_nothing_written();
}

// A quit signal from elsewhere (a kill, a log-out) does the same; a program
// killed outright takes its picker along.
TEST_F(picker_run, the_picker_never_outlives_the_program)
{
    const struct {
        const char* what;
        int sig, code;
    } cases[] = {
        {"terminate", SIGTERM, 0},
        {"hang-up", SIGHUP, 0},
        {"killed", SIGKILL, 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        fs::remove(folder + "/picker_pid");
        proc = std::make_unique<program_run>(program_launch({"--interp"}, env()));
        program_run& run = *proc;
        ASSERT_TRUE(picker_opens([&] { return !process_ended(run.pid()); })) << c.what;
        run.signal(c.sig);
        ASSERT_TRUE(run.exits_with(c.code)) << c.what;
        EXPECT_TRUE(picker_ended()) << c.what;
        if (c.code == 0) {
            EXPECT_NE(read_file(folder + "/data/log.txt").find("quit during start-up"), std::string::npos)
                << c.what << ": " << read_file(folder + "/data/log.txt");
        }
        expect_nothing_written();
    }
}

// A launcher that ignores SIGCHLD (so as not to reap its children) passes
// that on; the program's pick comes through all the same: the chosen set is
// copied in and the game starts.
TEST_F(picker_run, a_pick_comes_through_when_started_with_child_ends_ignored)
{
    std::vector<std::string> e = env();
    e.push_back("QN_PICKER_ANSWER=" + folder + "/picked/qn.zip");
    e.push_back("QN_PERF=1");
    program_launch_t l = program_launch({"--interp", "--arcade", "--scale", "1"}, e);
    l.ignored_signals = {SIGCHLD};
    proc = std::make_unique<program_run>(l);
    program_run& run = *proc;
    const std::string log = folder + "/data/log.txt";
    ASSERT_TRUE(run.wait_for("the game running on the chosen set",
                             [&] { return read_file(log).find("pictures/s") != std::string::npos; }))
        << read_file(log);
    EXPECT_EQ(read_file(folder + "/data/roms/qn.zip"), read_file(folder + "/picked/qn.zip"));
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exits_with(0)) << read_file(log);
}
