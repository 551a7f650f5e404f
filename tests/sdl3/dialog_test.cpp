// The open-file dialog, with zenity missing and with a stand-in zenity on PATH.
#include "SDL3/SDL.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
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
  big)
    i=0
    while [ $i -lt 5000 ]; do printf '/roms/big set %05d.zip\n' $i; i=$((i + 1)); done
    exit 0 ;;
  fds)
    /usr/bin/find /proc/$$/fd -mindepth 1 -fprintf "$QN_FAKE_ZENITY_LOG.fds" '%f %l\n'
    exit 1 ;;
  orphan)
    printf '%s\n' /roms/kept.zip
    /bin/sleep 300 &
    printf '%s\n' $! > "$QN_FAKE_ZENITY_LOG.pid"
    printf '%s\n' $$ > "$QN_FAKE_ZENITY_LOG.picker"
    exit 0 ;;
esac
for a in "$@"; do
  case "$a" in --filename=*) printf '%s\n' "${a#--filename=}" ;; esac
done
exit 0
)";

// The stand-in's "big" answer: far more than a pipe holds.
std::vector<std::string> big_answer()
{
    std::vector<std::string> paths;
    char path[64];
    for (int i = 0; i < 5000; ++i) {
        std::snprintf(path, sizeof path, "/roms/big set %05d.zip", i);
        paths.push_back(path);
    }
    return paths;
}

// Entries of /proc/self/fd, less the one reading it.
int open_descriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(dir)) ++count;
    closedir(dir);
    return count;
}

// This process's descriptors past the standard three that stay open across
// exec: whatever ran the tests left them, and every program started here gets them.
std::set<int> handed_down_descriptors()
{
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return fds;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != dirfd(dir) && !(fcntl(fd, F_GETFD) & FD_CLOEXEC)) fds.insert(fd);
    }
    closedir(dir);
    return fds;
}

// Polls until done() holds or the deadline passes; whether it held.
template <typename Done> bool wait_until(Done done, std::chrono::seconds deadline)
{
    const auto give_up = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class sdl_dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SIGCHLD at its default, as the program has it, however the tests
        // were started: the picker is waited for.
        wait_for_own_children();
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
        std::remove((log + ".picker").c_str());
        std::remove((log + ".fds").c_str());
        std::remove((folder + "/zenity").c_str());
        std::remove(log.c_str());
        rmdir(folder.c_str());
    }

    void install_fake_zenity(const char* text = fake_zenity)
    {
        const std::string script = folder + "/zenity";
        std::ofstream(script) << text;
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

    // The pid a "wait", "stubborn" or "orphan" stand-in wrote (the orphan's
    // own in ".picker"); 0 when none came.
    pid_t written_pid(const char* file = ".pid")
    {
        pid_t pid = 0;
        wait_until([&] { return bool(std::ifstream(log + file) >> pid) && pid > 0; },
                   std::chrono::seconds(60));
        return pid;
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
        const pid_t picker = written_pid();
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

// Far more than a pipe holds, from a picker that ends as soon as it has
// written: the whole answer every time, not what had come when it ended.
TEST_F(sdl_dialog, a_long_answer_comes_back_whole)
{
    install_fake_zenity();
    setenv("QN_FAKE_ZENITY_MODE", "big", 1);
    const std::vector<std::string> expected = big_answer();
    const int runs = 50;
    int whole = 0;
    std::string others;
    for (int run = 0; run < runs; ++run) {
        dialog_result result;
        SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, nullptr, 0, nullptr, true);
        ASSERT_TRUE(result.wait()) << "run " << run;
        ASSERT_FALSE(result.failed) << "run " << run << ": " << result.error;
        if (result.files == expected) ++whole;
        else others += " " + std::to_string(result.files.size());
    }
    EXPECT_EQ(whole, runs) << "paths in the others:" << others << " of " << expected.size();
}

// No descriptor outlives its pick, however the pick ends. The picker runs on
// a detached thread that may still be closing when the callback has run, so
// the count is given a while to come back.
TEST_F(sdl_dialog, every_descriptor_is_closed_after_a_pick)
{
    install_fake_zenity();
    const int before = open_descriptors();
    ASSERT_GT(before, 0);
    const struct {
        const char* mode;
        bool many;
    } picks[] = {{"big", true}, {"default", false}, {"many", true}, {"cancel", false}, {"broken", false}};
    for (int round = 0; round < 8; ++round) {
        for (const auto& pick : picks) {
            setenv("QN_FAKE_ZENITY_MODE", pick.mode, 1);
            dialog_result result;
            SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, nullptr, 0, "/roms/a.zip",
                                   pick.many);
            ASSERT_TRUE(result.wait()) << pick.mode;
        }
    }
    // Closed by the program, and closed before the picker could start.
    setenv("QN_FAKE_ZENITY_MODE", "wait", 1);
    for (int round = 0; round < 3; ++round) {
        std::remove((log + ".pid").c_str());
        dialog_result result;
        SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, nullptr, 0, nullptr, false);
        ASSERT_GT(written_pid(), 0);
        qn_close_file_dialogs();
        ASSERT_TRUE(result.wait());
    }
    dialog_result early;
    SDL_ShowOpenFileDialog(dialog_result::callback, &early, nullptr, nullptr, 0, nullptr, false);
    qn_close_file_dialogs();
    ASSERT_TRUE(early.wait());
    // The picker ended while a child of its still holds the answer: the wait
    // ends after the grace, or at once when the program closes the dialogs.
    setenv("QN_FAKE_ZENITY_MODE", "orphan", 1);
    for (const bool close_after_end : {false, false, true, true}) {
        std::remove((log + ".pid").c_str());
        std::remove((log + ".picker").c_str());
        dialog_result result;
        SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, nullptr, 0, nullptr, false);
        if (close_after_end) {
            const pid_t picker = written_pid(".picker");
            ASSERT_GT(picker, 0);
            ASSERT_TRUE(wait_until([&] { return process_ended(picker); }, std::chrono::seconds(60)));
            qn_close_file_dialogs();
        }
        ASSERT_TRUE(result.wait()) << (close_after_end ? "closed" : "the grace");
    }
    // Could not be run at all.
    install_fake_zenity("#!/nonexistent/sh\n");
    for (int round = 0; round < 3; ++round) {
        dialog_result result;
        SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, nullptr, 0, nullptr, false);
        ASSERT_TRUE(result.wait());
        EXPECT_TRUE(result.failed);
        EXPECT_NE(result.error.find("Couldn't start the file picker"), std::string::npos) << result.error;
    }
    int after = -1;
    const bool back = wait_until([&] { return (after = open_descriptors()) == before; },
                                 std::chrono::seconds(30));
    EXPECT_TRUE(back) << "open descriptors went from " << before << " to " << after;
}

// The picker has the answer pipe on stdout and /dev/null on stdin and
// stderr, and nothing else of the program's.
TEST_F(sdl_dialog, the_picker_gets_only_its_standard_descriptors)
{
    install_fake_zenity();
    setenv("QN_FAKE_ZENITY_MODE", "fds", 1);
    const std::set<int> handed_down = handed_down_descriptors();
    dialog_result result;
    SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, nullptr, 0, nullptr, false);
    ASSERT_TRUE(result.wait());
    EXPECT_FALSE(result.failed) << result.error;

    char* real = realpath((folder + "/zenity").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string script = real;
    std::free(real);
    std::ifstream in(log + ".fds");
    std::map<int, std::string> fds;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int fd = -1;
        std::string target;
        words >> fd;
        std::getline(words >> std::ws, target);
        fds[fd] = target;
    }
    ASSERT_FALSE(fds.empty()) << "the picker listed no descriptors";
    EXPECT_EQ(fds[0], "/dev/null");
    EXPECT_EQ(fds[1].rfind("pipe:", 0), 0u) << fds[1];
    EXPECT_EQ(fds[2], "/dev/null");
    for (const auto& [fd, target] : fds) {
        if (fd <= 2 || target == script) continue; // the shell reading the script
        EXPECT_TRUE(handed_down.count(fd)) << "the picker got " << fd << " -> " << target;
    }
}

// A program started without some of its standard descriptors: the pipe may
// land on them, and the picker must still answer on stdout.
TEST_F(sdl_dialog, a_pick_works_with_standard_descriptors_closed)
{
    install_fake_zenity();
    const std::string chosen = folder + "/roms/set.zip";
    enum { whole, cancelled, failed, other_paths, no_answer };
    const struct {
        const char* name;
        std::vector<int> closed;
    } starts[] = {{"stdin and stdout", {0, 1}}, {"stdout and stderr", {1, 2}}, {"all three", {0, 1, 2}}};
    for (const auto& start : starts) {
        EXPECT_EXIT(
            {
                for (int fd : start.closed) close(fd);
                dialog_result result;
                SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, nullptr, 0,
                                       chosen.c_str(), false);
                if (!result.wait()) _exit(no_answer);
                if (result.failed) _exit(failed);
                if (result.files.empty()) _exit(cancelled);
                _exit(result.files == std::vector<std::string>{chosen} ? whole : other_paths);
            },
            ::testing::ExitedWithCode(whole), "")
            << start.name << " closed (exit codes: 1 a cancel, 2 an error, 3 other paths, 4 no answer)";
    }
}

// A picker's own child that keeps the answer pipe open after the picker
// ended: the answer comes all the same, a while later, and the child is ended.
TEST_F(sdl_dialog, a_child_left_holding_the_answer_is_ended)
{
    install_fake_zenity();
    setenv("QN_FAKE_ZENITY_MODE", "orphan", 1);
    dialog_result result;
    SDL_ShowOpenFileDialog(dialog_result::callback, &result, nullptr, nullptr, 0, nullptr, false);
    // Held while it is still there (the answer comes after the grace), and
    // only when it is this test's: never a process that got its pid later.
    const pid_t pid = written_pid();
    own_process sleeper(pid, "QN_FAKE_ZENITY_LOG=" + log);
    const bool answered = result.wait();
    const bool sleeper_ended = wait_until([&] { return sleeper.ended(); }, std::chrono::seconds(10));
    if (!sleeper_ended) sleeper.kill();
    ASSERT_TRUE(answered);
    EXPECT_FALSE(result.failed) << result.error;
    EXPECT_EQ(result.files, std::vector<std::string>{"/roms/kept.zip"});
    ASSERT_TRUE(sleeper.held()) << "the picker's child (pid " << pid << ") was not found";
    EXPECT_TRUE(sleeper_ended) << "the picker's child " << pid << " was left running";
}

} // namespace
