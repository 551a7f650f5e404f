#pragma once
// Screenshots and automation dumps: 8-bit RGB PNG files, nothing more.

#include <cstdint>
#include <string>

// pixels: width x height values 0x00RRGGBB, rows back to back; the top byte is
// ignored. A file that cannot be written is skipped silently.
void write_png(const std::string& path, const std::uint32_t* pixels, int width, int height);
