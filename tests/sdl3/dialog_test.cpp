// The open-file dialog, with zenity missing and with a stand-in zenity on PATH.
#include "SDL3/SDL.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What the callback was told; it may run on another thread.
struct dialog_result {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool failed = false;
    std::string error;
    std::vector<std::string> files;
    int filter = 0;

    static void callback(void* userdata, const char* const* filelist, int filter)
    {
        auto* self = static_cast<dialog_result*>(userdata);
        std::lock_guard<std::mutex> hold(self->lock);
        if (!filelist) {
            self->failed = true;
            self->error = SDL_GetError();
        } else {
            for (int i = 0; filelist[i]; ++i) self->files.push_back(filelist[i]);
        }
        self->filter = filter;
        self->done = true;
        self->changed.notify_all();
    }

    bool wait()
    {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(60), [this] { return done; });
    }
};

const SDL_DialogFileFilter zip_filter[] = {{"Arcade ROM sets (zip)", "zip"}};

// Records its arguments one a line, then answers as zenity does.
const char* const fake_zenity = R"(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done > "$QN_FAKE_ZENITY_LOG"
case "$QN_FAKE_ZENITY_MODE" in
  cancel) exit 1 ;;
  signals)
    while read -r line; do
      case "$line" in SigBlk:*|SigIgn:*) printf '%s\n' "$line" ;; esac
    done < /proc/$$/status >> "$QN_FAKE_ZENITY_LOG"
    exit 1 ;;
  wait) printf '%s\n' $$ > "$QN_FAKE_ZENITY_LOG.pid"; exec /bin/sleep 300 ;;
  stubborn)
    trap '' TERM
    printf '%s\n' $$ > "$QN_FAKE_ZENITY_LOG.pid"
    while :; do /bin/sleep 1; done ;;
  broken) exit 5 ;;
  many) printf '%s\n%s\n' "/one/a b.zip" "/two/c'd.zip"; exit 0 ;;
esac
for a in "$@"; do
  case "$a" in --filename=*) printf '%s\n' "${a#--filename=}" ;; esac
done
exit 0
)";

class sdl_dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        saved_path = path ? path : "";
        folder = ::testing::TempDir() + "sdl_dialog_" + std::to_string(getpid());
        mkdir(folder.c_str(), 0755);
        log = folder + "/args.txt";
        setenv("QN_FAKE_ZENITY_LOG", log.c_str(), 1);
        unsetenv("QN_FAKE_ZENITY_MODE");
    }
    void TearDown() override
    {
        setenv("PATH", saved_path.c_str(), 1);
        std::remove((log + ".pid").c_str());
        std::remove((folder + "/zenity").c_str());
        std::remove(log.c_str());
        rmdir(folder.c_str());
    }

    void install_fake_zenity()
    {
        const std::string script = folder + "/zenity";
        std::ofstream(script) << fake_zenity;
        chmod(script.c_str(), 0755);
        // Relative folders in PATH are never searched.
        setenv("PATH", ("relative/bin::" + folder).c_str(), 1);
    }

    std::vector<std::string> recorded_args()
    {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string saved_path, folder, log;
};

TEST_F(sdl_dialog, without_a_picker_the_callback_reports_no_picker)
{
    setenv("PATH", folder.c_str(), 1); // a folder without zenity
    EXPECT_FALSE(qn_file_dialog_available());
    dialog_result result;
    SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, zip_filter, 1, nullptr, false);
    ASSERT_TRUE(result.wait());
    EXPECT_TRUE(result.failed);
    EXPECT_NE(result.error.find("no picker"), std::string::npos) << result.error;
    EXPECT_TRUE(result.files.empty());
}

TEST_F(sdl_dialog, a_chosen_path_comes_back_untouched_by_any_shell)
{
    install_fake_zenity();
    EXPECT_TRUE(qn_file_dialog_available());
    const std::string marker = folder + "/shell-ran";
    const std::string chosen = folder + "/my \"roms\" it's here; $(touch " + marker + ") `touch " +
                               marker + "` | & * ?/qn set.zip";
    dialog_result result;
    SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, zip_filter, 1, chosen.c_str(),
                           false);
    ASSERT_TRUE(result.wait());
    ASSERT_FALSE(result.failed) << result.error;
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0], chosen);
    EXPECT_EQ(result.filter, -1); // zenity does not say which filter was in use
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a shell ran the path";

    const std::vector<std::string> args = recorded_args();
    EXPECT_EQ(args, (std::vector<std::string>{"--file-selection", "--filename=" + chosen,
                                              "--file-filter=Arcade ROM sets (zip) | *.zip"}));
}

TEST_F(sdl_dialog, cancel_gives_an_empty_list_and_a_failing_picker_an_error)
{
    install_fake_zenity();
    setenv("QN_FAKE_ZENITY_MODE", "cancel", 1);
    dialog_result cancelled;
    SDL_ShowOpenFileDialog(dialog_result::callback, &cancelled, nullptr, zip_filter, 1, nullptr, false);
    ASSERT_TRUE(cancelled.wait());
    EXPECT_FALSE(cancelled.failed);
    EXPECT_TRUE(cancelled.files.empty());

    setenv("QN_FAKE_ZENITY_MODE", "broken", 1);
    dialog_result broken;
    SDL_ShowOpenFileDialog(dialog_result::callback, &broken, nullptr, zip_filter, 1, nullptr, false);
    ASSERT_TRUE(broken.wait());
    EXPECT_TRUE(broken.failed);
    EXPECT_NE(broken.error.find("5"), std::string::npos) << broken.error;
}

TEST_F(sdl_dialog, several_files_and_filters)
{
    install_fake_zenity();
    setenv("QN_FAKE_ZENITY_MODE", "many", 1);
    const SDL_DialogFileFilter filters[] = {{"Archives", "zip;7z"}, {"Everything", "*"}};
    dialog_result result;
    SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, filters, 2, nullptr, true);
    ASSERT_TRUE(result.wait());
    ASSERT_FALSE(result.failed) << result.error;
    EXPECT_EQ(result.files, (std::vector<std::string>{"/one/a b.zip", "/two/c'd.zip"}));
    const std::vector<std::string> args = recorded_args();
    // The separator argument is a newline of its own, so it spans two recorded lines.
    EXPECT_EQ(args, (std::vector<std::string>{"--file-selection", "--multiple", "--separator=", "",
                                              "--file-filter=Archives | *.zip *.7z",
                                              "--file-filter=Everything | *"}));
}

// The picker starts as any program does, whatever the program's thread has
// blocked and the program ignores: nothing blocked, nothing ignored.
TEST_F(sdl_dialog, the_picker_starts_with_no_signal_blocked_or_ignored)
{
    install_fake_zenity();
    setenv("QN_FAKE_ZENITY_MODE", "signals", 1);
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    dialog_result result;
    std::thread caller([&] {
        sigset_t quit;
        sigemptyset(&quit);
        for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&quit, sig);
        pthread_sigmask(SIG_BLOCK, &quit, nullptr);
        SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, zip_filter, 1, nullptr, false);
    });
    caller.join();
    const bool reported = result.wait();
    sigaction(SIGPIPE, &before, nullptr);
    ASSERT_TRUE(reported);
    std::vector<std::string> lines;
    for (const std::string& line : recorded_args())
        if (line.rfind("Sig", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"SigBlk:\t0000000000000000", "SigIgn:\t0000000000000000"}));
}

// Closing the dialogs ends the picker (one that ignores the polite signal
// too, a moment later) and reports a cancel.
TEST_F(sdl_dialog, closing_ends_the_picker_and_reports_a_cancel)
{
    install_fake_zenity();
    for (const char* mode : {"wait", "stubborn"}) {
        std::remove((log + ".pid").c_str());
        setenv("QN_FAKE_ZENITY_MODE", mode, 1);
        dialog_result result;
        SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, zip_filter, 1, nullptr, false);
        pid_t picker = 0;
        for (int i = 0; i < 3000 && picker <= 0; i++) {
            std::ifstream(log + ".pid") >> picker;
            if (picker <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GT(picker, 0) << mode << ": the picker never started";
        EXPECT_EQ(kill(picker, 0), 0) << mode;
        qn_close_file_dialogs();
        ASSERT_TRUE(result.wait()) << mode;
        EXPECT_FALSE(result.failed) << mode << ": " << result.error;
        EXPECT_TRUE(result.files.empty()) << mode;
        // Reaped before the callback: gone entirely.
        EXPECT_NE(kill(picker, 0), 0) << mode;
    }
    // Closed before its picker could start: a cancel all the same.
    setenv("QN_FAKE_ZENITY_MODE", "wait", 1);
    dialog_result early;
    SDL_ShowOpenFileDialog(dialog_result::callback, &early, nullptr, zip_filter, 1, nullptr, false);
    qn_close_file_dialogs();
    ASSERT_TRUE(early.wait());
    EXPECT_FALSE(early.failed) << early.error;
    EXPECT_TRUE(early.files.empty());
}

} // namespace
