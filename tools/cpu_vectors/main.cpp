// cpu_vectors CPU DIR: runs every single-step vector file in DIR against our
// own core for CPU and ends with the line "N passed, M failed".
#include "vectors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

struct cpu_entry {
    const char* name;
    vector_file_runner run;
};

const cpu_entry cpus[] = {
    {"z80", run_z80_file},
    {"m68000", run_m68000_file},
};

}  // namespace

// An argument starting with '-' ends the run. --help or -h prints the usage to stdout and returns
// 0. Anything else prints the usage to stderr and returns 2.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-') {
            const bool help = !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h");
            if (!help) std::fprintf(stderr, "cpu_vectors: unknown option %s\n", argv[i]);
            std::fputs("usage: cpu_vectors z80|m68000 DIR\n", help ? stdout : stderr);
            return help ? 0 : 2;
        }
    if (argc != 3) {
        std::fprintf(stderr, "usage: cpu_vectors z80|m68000 DIR\n");
        return 2;
    }
    const cpu_entry* cpu = nullptr;
    // An unknown processor name leaves cpu null.
    for (const auto& c : cpus)
        if (std::strcmp(c.name, argv[1]) == 0) cpu = &c;
    if (!cpu) {
        std::fprintf(stderr, "cpu_vectors: unknown processor '%s'\n", argv[1]);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // Only regular files are kept. The error_code constructor sets ec instead of throwing when the
    // directory cannot be opened.
    for (const auto& e : std::filesystem::directory_iterator(argv[2], ec))
        if (e.is_regular_file()) files.push_back(e.path());
    if (ec) {
        std::fprintf(stderr, "cpu_vectors: cannot read %s: %s\n", argv[2], ec.message().c_str());
        return 2;
    }
    // Sorting makes the order of files and messages the same from run to run.
    std::sort(files.begin(), files.end());
    vector_counts counts;
    for (const auto& f : files) {
        // An exception from reading, parsing or a missing field counts the whole file as one
        // failure, and the loop moves on.
        try {
            json::value tests = json::parse(json::read_file(f.string()));
            cpu->run(f.filename().string(), tests, counts);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", f.filename().c_str(), e.what());
            counts.failed++;
        }
    }
    if (counts.skipped) std::printf("%ld skipped by the exclusion table\n", counts.skipped);
    std::printf("%ld passed, %ld failed\n", counts.passed, counts.failed);
    // Returns 0 only when nothing failed and at least one test passed, so an empty directory
    // fails.
    return counts.failed == 0 && counts.passed > 0 ? 0 : 1;
}
