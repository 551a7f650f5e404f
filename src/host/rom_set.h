#pragma once
// Assembling the board's ROM regions from the zip archives of the arcade set,
// or from loose region files on the developer path.

#include <cstdint>
#include <string>
#include <vector>

#include "member_table.h"
#include "regions.h"

// Modes: 0 bytes in order, 1 every other byte, 2 16-bit words spread over
// 32-bit slots, 3 16-bit words byte-swapped. Nothing is written at or past the
// region's end; modes 2 and 3 drop an odd last byte.
void copy_into_region(std::vector<std::uint8_t>& region, std::size_t offset, int mode,
                      const std::vector<std::uint8_t>& member);

struct rom_set_result {
    bool ok = false;
    std::string error;
    torvik_regions regions;
    bool tgp_found = false;
    bool io_found = false;
};

// roms + "/qn.zip" and roms + "/torvikio.zip", each only when it is a regular file.
std::vector<std::string> find_rom_archives(const std::string& roms);

rom_set_result load_rom_set(const std::vector<std::string>& archive_paths,
                            const rom_member_table& table);

// True when the archive holds the table's signature member.
bool is_expected_set(const std::string& path, const rom_member_table& table);

// The developer path: folder + "/maincpu.bin" and the other region files.
// A missing required file ends the process with exit code 1.
torvik_regions load_loose_rom_files(const std::string& folder);
std::vector<std::uint8_t> read_rom_file(const std::string& path);
