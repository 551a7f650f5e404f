// Message boxes, and the open-file dialog through zenity.
//
// zenity is started directly with an argument vector, never through a shell, so
// nothing in a filter, a location or a chosen path is interpreted.
#include "bridge.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern char** environ;

namespace qn_sdl3 {

namespace {

// The non-empty parts of text between separators.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(separator, at);
        if (end == std::string::npos) end = text.size();
        if (end > at) parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// The first executable zenity in an absolute folder of PATH; "" when none.
std::string find_zenity()
{
    const char* path = std::getenv("PATH");
    for (const std::string& folder : split(path ? path : "/usr/local/bin:/usr/bin:/bin", ':')) {
        if (folder[0] != '/') continue; // never the working folder
        const std::string candidate = folder + "/zenity";
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// "zip;ZIP" -> "*.zip *.ZIP"; "*" stays.
std::string zenity_patterns(const char* pattern)
{
    std::string out;
    for (const std::string& part : split(pattern ? pattern : "*", ';')) {
        if (!out.empty()) out += ' ';
        out += part == "*" ? part : "*." + part;
    }
    return out.empty() ? "*" : out;
}

struct dialog_job {
    SDL_DialogFileCallback callback;
    void* userdata;
    std::string program;
    std::vector<std::string> args;
    bool allow_many;
};

// Runs zenity, returns its exit status (-1 when it could not run) and its output.
int run_picker(const dialog_job& job, std::string* output)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        SDL_SetError("Couldn't start the file picker: %s", std::strerror(errno));
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    std::vector<std::string> words = job.args;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, job.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        SDL_SetError("Couldn't start the file picker: %s", std::strerror(spawned));
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got > 0) output->append(buffer, size_t(got));
        else if (got == 0 || errno != EINTR) break;
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) {
            SDL_SetError("Lost the file picker: %s", std::strerror(errno));
            return -1;
        }
    if (!WIFEXITED(status)) {
        SDL_SetError("The file picker ended abnormally");
        return -1;
    }
    return WEXITSTATUS(status);
}

int dialog_thread(void* data)
{
    // Freed before the callback runs: the program may end as soon as it has.
    std::unique_ptr<dialog_job> job(static_cast<dialog_job*>(data));
    const SDL_DialogFileCallback callback = job->callback;
    void* const userdata = job->userdata;
    const bool allow_many = job->allow_many;
    std::string output;
    const int status = run_picker(*job, &output);
    job.reset();
    if (status == 0) {
        // One path a line; the last line's newline is zenity's own.
        if (!output.empty() && output.back() == '\n') output.pop_back();
        std::vector<std::string> paths;
        if (allow_many) paths = split(output, '\n');
        else if (!output.empty()) paths.push_back(output);
        std::vector<const char*> list;
        for (const std::string& p : paths) list.push_back(p.c_str());
        list.push_back(nullptr);
        callback(userdata, list.data(), -1);
    } else if (status == 1) {
        const char* none[] = {nullptr}; // cancelled
        callback(userdata, none, -1);
    } else {
        if (status > 1) SDL_SetError("The file picker failed (exit status %d)", status);
        callback(userdata, nullptr, -1);
    }
    return 0;
}

} // namespace

bool SDL_ShowSimpleMessageBox(SDL_MessageBoxFlags flags, const char* title, const char* message,
                              SDL_Window* window)
{
    // Without a display SDL2 falls back to a zenity that cannot open one, and
    // then reports the box as shown.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return SDL_SetError("No display to show a message box on");
    Uint32 kind = ::SDL_MESSAGEBOX_INFORMATION;
    if (flags & SDL_MESSAGEBOX_ERROR) kind = ::SDL_MESSAGEBOX_ERROR;
    else if (flags & SDL_MESSAGEBOX_WARNING) kind = ::SDL_MESSAGEBOX_WARNING;
    return bridge::ok(::SDL_ShowSimpleMessageBox(kind, title ? title : "", message ? message : "",
                                                 window ? window->native : nullptr));
}

bool qn_file_dialog_available() { return !find_zenity().empty(); }

void SDL_ShowOpenFileDialog(SDL_DialogFileCallback callback, void* userdata, SDL_Window* window,
                            const SDL_DialogFileFilter* filters, int nfilters,
                            const char* default_location, bool allow_many)
{
    (void)window;
    if (!callback) return;
    const std::string program = find_zenity();
    if (program.empty()) {
        SDL_SetError("no picker: zenity is not installed");
        callback(userdata, nullptr, -1);
        return;
    }
    auto* job = new dialog_job{callback, userdata, program, {"zenity", "--file-selection"}, allow_many};
    if (allow_many) {
        job->args.push_back("--multiple");
        job->args.push_back("--separator=\n");
    }
    if (default_location && *default_location)
        job->args.push_back(std::string("--filename=") + default_location);
    for (int i = 0; filters && i < nfilters; ++i)
        job->args.push_back(std::string("--file-filter=") + (filters[i].name ? filters[i].name : "") +
                            " | " + zenity_patterns(filters[i].pattern));
    // An SDL thread, so that SDL2 frees its per-thread error text when it ends.
    ::SDL_Thread* thread = ::SDL_CreateThread(dialog_thread, "file dialog", job);
    if (!thread) {
        delete job;
        callback(userdata, nullptr, -1);
        return;
    }
    ::SDL_DetachThread(thread);
}

} // namespace qn_sdl3
