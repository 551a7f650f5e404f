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
};

// Arguments 1 to argc - 1; anything unknown names the data folder.
command_line_t parse_command_line(int argc, char** argv, const std::string& data_dir);

// The data folder on the normal path. qn_data and pref may be null; an empty
// QN_DATA, or one of slashes alone, counts as unset so nothing lands in "/".
std::string choose_data_dir(const char* qn_data, const std::string& base, const char* pref);

// Trailing '/' removed, but "/" itself stays (a trailing backslash stays too).
std::string strip_trailing_slashes(std::string dir);

// Sends the error stream to data_dir/log.txt, unbuffered. The file is opened
// before the stream is touched, so a failure leaves the stream as it was.
bool redirect_error_stream(const std::string& data_dir);

bool is_directory(const std::string& path);
bool file_readable(const std::string& path);
