#pragma once
// Shared by the fuzz targets: the readers under test take file names, so each
// input is written to a scratch folder of this process first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz {

// One folder per process (parallel jobs do not share files), removed at exit.
// A finding (a crash, a timeout, a leak report) ends the process without that,
// so the folder lies where a later run clears it, out of /tmp: under $TMPDIR,
// which tools/fuzz.sh points into its scratch folder in the build folder and
// clears for each target, else in tmp/ beside the target (the build folder).
inline const std::string& scratch_dir() {
    // Never freed: the exit handler still needs it after static destructors ran.
    static const std::string* const dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base;
        if (tmp && *tmp) {
            base = tmp;
        } else {
            std::error_code ec;
            base = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string() + "/tmp";
        }
        auto* d = new std::string(base + "/qn_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(*d);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch_dir(), ec);
        });
        return d;
    }();
    return *dir;
}

inline std::string scratch_file(const std::string& name) { return scratch_dir() + "/" + name; }

inline void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}

inline void write_file(const std::string& path, std::string_view text) {
    write_file(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Splits the input at the first `mark`: what comes before and after it.
// Without the mark, everything is `after`.
inline void split(const std::uint8_t* data, std::size_t size, std::string_view mark, std::string_view& before,
                  std::string_view& after) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t at = all.find(mark);
    if (at == std::string_view::npos) {
        before = {};
        after = all;
    } else {
        before = all.substr(0, at);
        after = all.substr(at + mark.size());
    }
}

}  // namespace fuzz
