// synth_romset FOLDER [ZIP_FOLDER]: writes the synthetic set's loose region
// files, and optionally qn.zip with its member list qn_members.txt.
#include "synth_program.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

const char* const usage =
    "usage: synth_romset FOLDER [ZIP_FOLDER]\n"
    "  writes the synthetic set's loose region files into FOLDER and, with\n"
    "  ZIP_FOLDER, qn.zip and its member list qn_members.txt there\n";

}  // namespace

int main(int argc, char** argv)
{
    // No options: a name starting with '-' is a mistyped option, not a folder to make.
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-') {
            const bool help = !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h");
            if (!help) std::fprintf(stderr, "synth_romset: unknown option %s\n", argv[i]);
            std::fputs(usage, help ? stdout : stderr);
            return help ? 0 : 2;
        }
    if (argc != 2 && argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    const torvik_regions regions = synth::make_regions();
    if (!synth::write_loose_files(regions, argv[1])) {
        std::fprintf(stderr, "synth_romset: couldn't write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3) {
        const std::string zip_folder = argv[2];
        std::filesystem::create_directories(zip_folder);
        if (!synth::write_zip_set(regions, zip_folder + "/qn.zip", zip_folder + "/qn_members.txt")) {
            std::fprintf(stderr, "synth_romset: couldn't write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}
