#include "startup.h"

#include "host_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

bool pc_play_style = true;

command_line_t parse_command_line(int argc, char** argv, const std::string& data_dir)
{
    command_line_t c;
    c.data_dir = data_dir;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--scale") && i + 1 < argc) {
            c.scale = std::atoi(argv[++i]);
        } else if (!std::strcmp(a, "--interp")) {
            c.interp = true;
        } else if (!std::strcmp(a, "--arcade")) {
            c.arcade = true;
        } else if (!std::strcmp(a, "--aspect") && i + 1 < argc) {
            const char* name = argv[++i];
            for (int s = 0; s < 5; s++)
                if (!std::strcmp(name, picture_shapes[s].name)) c.shape = s;
        } else if (!std::strcmp(a, "--fullscreen")) {
            c.fullscreen = 1;
        } else if (!std::strcmp(a, "--window")) {
            c.fullscreen = 0;
        } else {
            c.data_dir = a;
        }
    }
    return c;
}

std::string strip_trailing_slashes(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string choose_data_dir(const char* qn_data, const std::string& base, const char* pref)
{
    if (qn_data && qn_data[std::strspn(qn_data, "/")] != '\0') return strip_trailing_slashes(qn_data);
    if (!base.empty() && is_directory(base + "roms")) return strip_trailing_slashes(base);
    return strip_trailing_slashes(pref ? pref : ".");
}

bool redirect_error_stream(const std::string& data_dir)
{
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    FILE* log = std::fopen((data_dir + "/log.txt").c_str(), "w");
    if (!log) return false;
    std::fflush(stderr);
    const bool moved = dup2(fileno(log), fileno(stderr)) >= 0;
    std::fclose(log);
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
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}
