#pragma once
// Screenshots and automation dumps: 8-bit RGB PNG files, nothing more.

#include <cstdint>
#include <string>

// pixels: width x height values 0x00RRGGBB, rows back to back; the top byte is
// ignored. A file that cannot be written is skipped with one line on the
// error stream; false then.
bool write_png(const std::string& path, const std::uint32_t* pixels, int width, int height);
