/*
 * Makes the start-up decisions that need no window: it parses the command line into a
 * command_line_t, picks the data folder, checks a folder argument and the video driver, builds the
 * help shown while the member list holds placeholders, and moves the error stream into the data
 * folder's log. Each check returns "" when all is well and otherwise one message for the user. The
 * small file tests at the end serve those steps, file_readable and holds_loose_set through
 * open_input_file.
 */
#include "startup.h"

#include "host_state.h"
#include "input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

bool pc_play_style = true;

const char* const command_line_usage =
    "usage: quorren [options] [FOLDER]\n"
    "  --scale N          picture scale, 1 to 6\n"
    "  --aspect SHAPE     picture shape: auto, 4:3, 16:10, 16:9 or 21:9\n"
    "  --fullscreen       start in full screen (--window: in a window)\n"
    "  --interp           run the game on the interpreter only\n"
    "  --arcade           the arcade play style (coins and start as on the cabinet)\n"
    "  --help             this text\n"
    "FOLDER is a folder of loose region files (maincpu.bin and the others that\n"
    "tools/romset.py writes); they are read from there, and the settings and saves\n"
    "are kept there too. A folder holding roms/qn.zip is not a FOLDER: name it with\n"
    "QN_DATA=folder instead. Without FOLDER the data folder is QN_DATA, the\n"
    "program's folder when it has a roms/ folder, or the user's preference folder,\n"
    "and the set comes from its roms/qn.zip or the first-start dialogue.\n";

namespace {

// The whole text must be a decimal integer (sign allowed).
bool parse_int(const char* text, int& value)
{
    // errno is cleared so an ERANGE seen afterwards is this call's. "3" passes; "", "x", "3x" and
    // "2.5" fail, as does anything beyond 1000000 either way, which keeps the int cast in range.
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || v < -1000000 || v > 1000000) return false;
    value = int(v);
    return true;
}

}  // namespace

command_line_t parse_command_line(int argc, char** argv, const std::string& data_dir)
{
    command_line_t c;
    c.data_dir = data_dir;
    // Only the first problem is kept, so the message names the earliest mistake.
    auto fail = [&](const std::string& why) {
        if (c.error.empty()) c.error = why;
    };
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // The next argument is taken as the value whatever it looks like: "--scale --interp"
        // reports "--interp" as a bad number instead of seeing the option.
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(a, "--scale")) {
            if (!has_value) {
                fail("--scale needs a number from 1 to 6");
            } else if (!parse_int(argv[++i], c.scale)) {
                fail(std::string("--scale needs a number from 1 to 6, not \"") + argv[i] + "\"");
                // parse_int left c.scale untouched on failure; setting 0 also drops a scale from
                // an earlier --scale.
                c.scale = 0;
            }
        } else if (!std::strcmp(a, "--interp")) {
            c.interp = true;
        } else if (!std::strcmp(a, "--arcade")) {
            c.arcade = true;
        } else if (!std::strcmp(a, "--aspect")) {
            if (!has_value) {
                fail("--aspect needs a shape: auto, 4:3, 16:10, 16:9 or 21:9");
                continue;
            }
            const char* name = argv[++i];
            int shape = -1;
            // Exact, case-sensitive match against the names of the first five picture_shapes
            // entries; the matching index becomes the shape.
            for (int s = 0; s < 5; s++)
                if (!std::strcmp(name, picture_shapes[s].name)) shape = s;
            if (shape < 0) fail(std::string("--aspect needs auto, 4:3, 16:10, 16:9 or 21:9, not \"") + name + "\"");
            else c.shape = shape;
        } else if (!std::strcmp(a, "--fullscreen")) {
            c.fullscreen = 1;
        } else if (!std::strcmp(a, "--window")) {
            c.fullscreen = 0;
        } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            c.help = true;
        } else if (a[0] == '-') {
            fail(std::string("unknown option ") + a);
        } else {
            c.data_dir = a;
            c.folder_given = true;
        }
    }
    return c;
}

std::string loose_folder_problem(const std::string& folder)
{
    // holds_loose_set counts anything at maincpu.bin, even an unreadable file, so "" comes back
    // and the loader later says what is wrong with it.
    if (holds_loose_set(folder)) return "";
    if (!std::filesystem::exists(folder))
        return folder + " doesn't exist. The folder argument names a folder of loose region files (maincpu.bin and the others).";
    return folder + " holds no maincpu.bin. The folder argument names a folder of loose region files "
                    "(maincpu.bin and the others); for a data folder holding roms/qn.zip, start with QN_DATA=" +
           folder + " instead.";
}

std::string strip_trailing_slashes(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string choose_data_dir(const char* qn_data, const std::string& base, const char* pref)
{
    // The strspn test passes only when qn_data has a character other than '/'. base ends in '/',
    // so base + "roms" is its roms folder: with QN_DATA unset and /opt/q/roms present, base
    // "/opt/q/" gives "/opt/q". Without pref the working folder "." is used.
    if (qn_data && qn_data[std::strspn(qn_data, "/")] != '\0') return strip_trailing_slashes(qn_data);
    if (!base.empty() && is_directory(base + "roms")) return strip_trailing_slashes(base);
    return strip_trailing_slashes(pref ? pref : ".");
}

std::string no_display_problem(const char* driver, const char* named_driver)
{
    if (named_driver && *named_driver) return "";
    const std::string d = driver ? driver : "";
    // Only these three drivers count as showing nothing; any other name passes.
    if (d != "offscreen" && d != "dummy" && d != "evdev") return "";
    return "No display was found to show the game on (the video came up on SDL's \"" + d +
           "\" driver, which shows nothing): set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to your display, "
           "or name a video driver on purpose with SDL_VIDEODRIVER.";
}

namespace {

// path as typed from cwd: relative when it lies under it ("./" before a
// bare name, so that it runs as a command).
std::string as_seen_from(const std::string& path, const std::string& cwd)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, ec);
    if (ec || cwd.empty()) return path;
    const std::string rel = full.lexically_relative(cwd).string();
    // An empty result (no relative route) or one climbing out of cwd gives the full path. With cwd
    // /home/u/q: /home/u/q/build/quorren gives build/quorren, /home/u/q/quorren gives ./quorren,
    // /opt/x stays /opt/x.
    if (rel.empty() || rel == ".." || rel.rfind("../", 0) == 0) return full.string();
    return rel.find('/') == std::string::npos ? "./" + rel : rel;
}

}  // namespace

std::string placeholder_help(const std::string& base, const std::string& cwd)
{
    std::string list = "assets/qn_members.txt in the program's source folder";
    // The list is looked for two folders above the program's; when it isn't readable there the
    // generic wording stays.
    if (!base.empty() && file_readable(base + "../../assets/qn_members.txt"))
        list = as_seen_from(base + "../../assets/qn_members.txt", cwd) + " (in the source folder)";
    std::string text = "To play, fill in " + list +
                       " from the set's published description, then build again: the build copies it beside "
                       "the program.\n\nTo see the program run without the set, ";
    const std::string tool = base + "tools/synth_romset/synth_romset";
    if (!base.empty() && file_readable(tool))
        return text + "start it on the synthetic set:\n\n  " + as_seen_from(tool, cwd) + " build/synth\n  " +
               as_seen_from(base + "quorren", cwd) + " --interp --arcade build/synth";
    return text + "make the synthetic set with tools/synth_romset as the README says.";
}

std::string current_folder()
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? "" : p.string();
}

bool redirect_error_stream(const std::string& data_dir)
{
    std::error_code ec;
    // Errors are ignored here; a folder that couldn't be made shows up as the open below failing.
    std::filesystem::create_directories(data_dir, ec);
    // Opened without waiting on a FIFO under the log's name: only a regular
    // file takes the stream.
    const std::string path = data_dir + "/log.txt";
    struct stat st;
    const bool other = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    // A non-regular file already at the name is refused before opening, and the fstat below
    // catches one that took the name between stat and open. O_NONBLOCK keeps the open from waiting
    // on a FIFO and is cleared once the file is known to be regular; O_TRUNC starts each run with
    // an empty log.
    const int log = other ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (other || (log >= 0 && (::fstat(log, &st) != 0 || !S_ISREG(st.st_mode)))) {
        std::fprintf(stderr, "couldn't write %s: it is not a regular file; the messages stay here\n", path.c_str());
        if (log >= 0) ::close(log);
        return false;
    }
    // A failed open leaves the stream alone and prints nothing.
    if (log < 0) return false;
    ::fcntl(log, F_SETFL, ::fcntl(log, F_GETFL) & ~O_NONBLOCK);
    // Text still buffered for the old destination goes out there before the descriptor is swapped.
    std::fflush(stderr);
    // Opened on the stream's own number (the program started without it):
    // it is the stream already, and stays open across an exec as dup2 leaves it.
    const int stream = fileno(stderr);
    const bool moved = log == stream ? ::fcntl(log, F_SETFD, 0) == 0 : dup2(log, stream) >= 0;
    if (log != stream) ::close(log);
    // Unbuffered, so each message reaches the file as it is printed, even when the program dies
    // right after.
    if (moved) std::setvbuf(stderr, nullptr, _IONBF, 0);
    return moved;
}

bool is_directory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_readable(const std::string& path)
{
    return bool(open_input_file(path));
}

bool holds_loose_set(const std::string& folder)
{
    // Only absence counts as no set; a folder or an unreadable file at that name still gives true.
    return !open_input_file(folder + "/maincpu.bin").absent;
}
