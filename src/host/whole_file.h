#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a regular file whole when its size lies within [min_size, max_size];
// false for anything else (absent, a folder, a device, a short read).
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out,
                     std::uint64_t min_size, std::uint64_t max_size);
