// synth_romset FOLDER [ZIP_FOLDER]: writes the synthetic set's loose region
// files, and optionally qn.zip with its member list qn_members.txt.
#include "synth_program.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: synth_romset FOLDER [ZIP_FOLDER]\n");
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
