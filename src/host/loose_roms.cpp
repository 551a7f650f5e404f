// The developer path: the regions as loose files, as tools/romset.py writes them.
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "rom_set.h"
#include "whole_file.h"

namespace {

// Passed where read_whole_file takes its size bound, so a region file is read whatever its size.
constexpr std::uint64_t no_size_limit = std::numeric_limits<std::uint64_t>::max();

// Optional: an empty region makes the board use its built-in stand-ins.
void read_optional_rom_file(const std::string& path, std::vector<std::uint8_t>& region)
{
    std::string why_not;
    // A failure with an empty why_not is taken as an absent file and passes silently; any other
    // failure is reported, but the region is still left empty rather than ending the run.
    if (!read_whole_file(path, region, 0, no_size_limit, &why_not) && !why_not.empty())
        std::fprintf(stderr, "couldn't read %s: %s; the board does without it\n", path.c_str(), why_not.c_str());
}

}  // namespace

// Returns the whole file or ends the process with status 1; an empty why_not gives the "missing"
// wording, anything else the reason.
std::vector<std::uint8_t> read_rom_file(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::string why_not;
    if (read_whole_file(path, bytes, 0, no_size_limit, &why_not))
        return bytes;
    if (why_not.empty())
        std::fprintf(stderr, "missing %s (run tools/romset.py on your qn.zip)\n", path.c_str());
    else
        std::fprintf(stderr, "couldn't read %s: %s (run tools/romset.py on your qn.zip)\n", path.c_str(),
                     why_not.c_str());
    std::exit(1);
}

// The six required regions are read in this order and the first unreadable one stops the program,
// so it is the one reported; the two optional ones may stay empty.
torvik_regions load_loose_rom_files(const std::string& folder)
{
    torvik_regions r;
    r.maincpu = read_rom_file(folder + "/maincpu.bin");
    r.copro_tables = read_rom_file(folder + "/copro_tables.bin");
    r.polygons = read_rom_file(folder + "/polygons.bin");
    r.sndcpu = read_rom_file(folder + "/sndcpu.bin");
    r.pcm1 = read_rom_file(folder + "/pcm1.bin");
    r.pcm2 = read_rom_file(folder + "/pcm2.bin");
    read_optional_rom_file(folder + "/tgp_program.bin", r.tgp_program);
    read_optional_rom_file(folder + "/ioboard.bin", r.ioboard);
    return r;
}
