#pragma once
// Replacement art files: the stage skies as "stage_<sky>" and the backdrops
// as "<name>", each tried as .png, .jpg and .jpeg.
#include "torvik.h"

#include <cstdint>
#include <string>

// Larger images are refused before they are decoded.
constexpr int art_max_side = 1 << 15;
constexpr uint64_t art_max_pixels = uint64_t(1) << 26;
// Nor is a file larger than the largest image could be uncompressed.
constexpr uint64_t art_max_file_bytes = art_max_pixels * 4;

void load_background_art(torvik& board, const std::string& folder);
