#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a regular file whole when its size lies within [min_size, max_size];
// false for anything else (absent, a folder, a FIFO, a device, a short read).
// why_not, when given, gets what follows "couldn't read PATH: " when the path
// holds something that isn't a readable file (it stays empty when absent or
// of a size outside the range).
bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out,
                     std::uint64_t min_size, std::uint64_t max_size, std::string* why_not = nullptr);
