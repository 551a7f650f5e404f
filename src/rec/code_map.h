#pragma once

// qn_map.txt: where the game's V60 functions start and where its indirect
// jumps and calls lead. Addresses only; nothing of the ROM.

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace rec {

struct analysis;

struct code_map {
    std::set<std::uint32_t> entries;                          // function starts
    std::map<std::uint32_t, std::set<std::uint32_t>> edges;   // indirect transfer -> targets seen
    std::set<std::uint32_t> pcs;                              // instructions seen executed
};

// Adds the file's lines to the map. False only when the file cannot be opened.
bool read_code_map(code_map& map, const std::string& path);

// Acts on one line of the file (one read of at most 255 characters).
void read_code_map_line(code_map& map, const char* line);

// Both do nothing when the file cannot be created.
void write_code_map(const analysis& result, const std::string& path);
void write_listing(const analysis& result, const std::string& path);

} // namespace rec
