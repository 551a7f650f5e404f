#pragma once
// Start-up's choices that stand apart from SDL: the command line, the data
// folder and where the error stream goes.
#include <string>

struct command_line_t {
    std::string data_dir;
    int scale = 0;       // 0: no request
    int shape = -1;      // -1: no request
    int fullscreen = -1; // -1: no request, else 0 or 1
    bool interp = false;
    bool arcade = false;
    bool help = false;          // --help or -h
    bool folder_given = false;  // a folder argument was given
    std::string error;          // non-empty: an unknown option or a bad value, said in one line
};

// Arguments 1 to argc - 1. An argument that does not start with '-' names the
// folder of loose region files; an unknown option or a bad or missing value
// sets error.
command_line_t parse_command_line(int argc, char** argv, const std::string& data_dir);

// What the program takes on its command line, for --help and after a mistake.
extern const char* const command_line_usage;

// Why a folder named on the command line can't be used ("" when it can):
// only a folder of loose region files is read from there.
std::string loose_folder_problem(const std::string& folder);

// The data folder on the normal path. qn_data and pref may be null; an empty
// QN_DATA, or one of slashes alone, counts as unset so nothing lands in "/".
std::string choose_data_dir(const char* qn_data, const std::string& base, const char* pref);

// Trailing '/' removed, but "/" itself stays (a trailing backslash stays too).
std::string strip_trailing_slashes(std::string dir);

// Why the video that came up can't show the game ("" when it can): SDL falls
// back to a driver that draws nowhere when no display answers, and then the
// program would run unseen for ever. A driver named on purpose (SDL_VIDEODRIVER,
// named_driver here; may be null) is taken as it is.
std::string no_display_problem(const char* driver, const char* named_driver);

// What to do while the member list holds placeholders: which file to fill
// in (the source folder's, which the build copies beside the program) and how
// to see the program run on the synthetic set. base is the program's folder
// (ending in '/'); paths under cwd are given relative to it.
std::string placeholder_help(const std::string& base, const std::string& cwd);

// The working folder ("" when it can't be read).
std::string current_folder();

// Sends the error stream to data_dir/log.txt, unbuffered. The file is opened
// before the stream is touched, so a failure leaves the stream as it was;
// anything but a regular file under that name is said and never opened.
bool redirect_error_stream(const std::string& data_dir);

bool is_directory(const std::string& path);
// A regular file that opens for reading (nothing else is ever opened).
bool file_readable(const std::string& path);
// Something stands at folder/maincpu.bin: the developer path, whose loader
// says what is wrong when it is not a readable file.
bool holds_loose_set(const std::string& folder);
