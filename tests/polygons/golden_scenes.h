#pragma once
// Small 3-D scenes drawn through the whole polygon pass, kept as PNG files in
// tests/data/polygons. video_golden_writer rewrites them; do that only when a
// change of the picture is intended, and look at the new files first.
#include <cstddef>

#include "video/bitmap.h"

#include <string>
#include <vector>

struct golden_scene {
    std::string name;  // file name without ".png"
    void (*draw)(bitmap_rgb32& out);
};

const std::vector<golden_scene>& golden_scenes();
