#pragma once
// Failure pictures for the renderer tests: any bitmap as a PNG under
// build/test-out/, so a person can look at what went wrong.
#include "video/bitmap.h"

#include <string>

void write_png(const bitmap_rgb32& b, const std::string& name);

// Counts the pixels that differ; when any do, writes name_actual.png,
// name_expected.png and name_diff.png (the difference amplified eight times).
long compare_or_dump(const bitmap_rgb32& actual, const bitmap_rgb32& expected, const std::string& name);
