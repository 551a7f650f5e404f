// The developer path: the regions as loose files, as tools/romset.py writes them.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>

#include "rom_set.h"
#include "whole_file.h"

namespace {

constexpr std::uint64_t no_size_limit = std::numeric_limits<std::uint64_t>::max();

}  // namespace

std::vector<std::uint8_t> read_rom_file(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "missing %s (run tools/romset.py on your qn.zip)\n", path.c_str());
        std::exit(1);
    }
    // A folder, a FIFO or a device has no size to read it by.
    if (!read_whole_file(path, bytes, 0, no_size_limit)) {
        std::fprintf(stderr, "couldn't read %s as a ROM file (run tools/romset.py on your qn.zip)\n",
                     path.c_str());
        std::exit(1);
    }
    return bytes;
}

torvik_regions load_loose_rom_files(const std::string& folder)
{
    torvik_regions r;
    r.maincpu = read_rom_file(folder + "/maincpu.bin");
    r.copro_tables = read_rom_file(folder + "/copro_tables.bin");
    r.polygons = read_rom_file(folder + "/polygons.bin");
    r.sndcpu = read_rom_file(folder + "/sndcpu.bin");
    r.pcm1 = read_rom_file(folder + "/pcm1.bin");
    r.pcm2 = read_rom_file(folder + "/pcm2.bin");
    // Optional: an empty region makes the board use its built-in stand-ins.
    read_whole_file(folder + "/tgp_program.bin", r.tgp_program, 0, no_size_limit);
    read_whole_file(folder + "/ioboard.bin", r.ioboard, 0, no_size_limit);
    return r;
}
