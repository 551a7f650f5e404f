/*
 * Writes packed 0x00RRGGBB pixels as an 8-bit RGB PNG. Each row becomes a filter byte followed by
 * three bytes per pixel, and zlib compresses the whole image. put_chunk then wraps the header,
 * data and end chunks, each with a big-endian length and a CRC-32 built through put_u32. The file
 * is assembled in memory and written with one fwrite; any failure prints a single line on stderr
 * and returns false.
 */
#include "png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

// Big-endian, most significant byte first: 0x01020304 appends 01, 02, 03, 04.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Length, type, data, then the CRC-32 of type and data.
void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data,
               std::size_t length)
{
    put_u32(out, static_cast<std::uint32_t>(length));
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    // IEND passes nullptr with length 0, so the insert is skipped rather than reading from a null
    // pointer.
    if (length)
        out.insert(out.end(), data, data + length);
    // The CRC covers type and data but not the length, so it starts at the offset taken before the
    // type went in; an offset rather than a pointer survives the vector reallocating during the
    // inserts.
    const uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(4 + length));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool write_png(const std::string& path, const std::uint32_t* pixels, int width, int height)
{
    if (width < 0 || height < 0)
        return false;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);

    // Each row: filter type 0 (none), then red, green, blue.
    std::vector<std::uint8_t> raw;
    // Each row is one filter byte plus three per pixel: a 4 x 2 image needs 2 * (12 + 1) = 26
    // bytes.
    raw.reserve(h * (3 * w + 1));
    for (std::size_t y = 0; y < h; ++y) {
        raw.push_back(0);
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t p = pixels[y * w + x];
            raw.push_back(static_cast<std::uint8_t>(p >> 16));
            raw.push_back(static_cast<std::uint8_t>(p >> 8));
            raw.push_back(static_cast<std::uint8_t>(p));
        }
    }

    // compressBound sizes the buffer for the worst case; compress2 then lowers packed_length to
    // the real size, which the IDAT chunk uses instead of packed.size().
    uLongf packed_length = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_length);
    if (compress2(packed.data(), &packed_length, raw.data(), static_cast<uLong>(raw.size()), 6) !=
        Z_OK)
        return false;

    std::vector<std::uint8_t> file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // depth 8, RGB, deflate, no filter, no interlace
    put_chunk(file, "IHDR", header.data(), header.size());
    put_chunk(file, "IDAT", packed.data(), packed_length);
    put_chunk(file, "IEND", nullptr, 0);

    // A screenshot or dump that is not written is said, never silently lost.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "couldn't write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // errno is saved before fclose can change it, so a short fwrite reports its own error and a
    // failed fclose reports the close error.
    const int write_error = errno;
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "couldn't write %s: %s\n", path.c_str(),
                     std::strerror(written ? errno : write_error));
        return false;
    }
    return true;
}
