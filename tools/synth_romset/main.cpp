// synth_romset FOLDER: writes the synthetic set's loose region files.
#include "synth_program.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: synth_romset FOLDER\n");
        return 2;
    }
    if (!synth::write_loose_files(synth::make_regions(), argv[1])) {
        std::fprintf(stderr, "synth_romset: couldn't write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
