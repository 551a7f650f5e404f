// Loading replacement art with stb_image. The files are outside input: the
// header's size is checked before anything is decoded, and a file that will
// not decode or is too large is skipped with one line on stderr.
#include "art_loader.h"

#include <stb/stb_image.h>

#include "input_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr const char* extensions[] = {".png", ".jpg", ".jpeg"};

struct image_t {
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    int width = 0, height = 0;
};

bool fits(int width, int height) {
    return width >= 1 && height >= 1 && width <= art_max_side && height <= art_max_side &&
           uint64_t(width) * uint64_t(height) <= art_max_pixels;
}

// The whole file, when it is no larger than any art can be.
bool read_file(FILE* file, std::vector<uint8_t>& bytes) {
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(file);
    if (size < 0 || uint64_t(size) > art_max_file_bytes || std::fseek(file, 0, SEEK_SET) != 0) return false;
    bytes.resize(size_t(size));
    return std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// stb_image trusts the code counts of a JPEG Huffman table: more than 256
// codes in one table write past its arrays. Walks the segments as the decoder
// does (padding between them skipped, a table starting inside its segment
// read even past it, bytes past the end as zero, fill bytes before any
// marker) and refuses such a table;
// everything else is left to the decoder.
bool jpeg_tables_fit(const std::vector<uint8_t>& b) {
    const size_t size = b.size();
    // The start marker, after as many fill bytes as there are.
    size_t pos = 0;
    while (pos < size && b[pos] == 0xFF) pos++;
    if (pos == 0 || pos >= size || b[pos] != 0xD8) return true;
    pos++;
    auto at = [&](size_t i) -> size_t { return i < size ? b[i] : 0; };
    while (pos + 1 < size) {
        const size_t marker = b[pos + 1];
        if (b[pos] != 0xFF || marker == 0xFF) {  // padding or a fill byte
            pos++;
            continue;
        }
        if (marker == 0xD9) return true;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const size_t length = at(pos + 2) << 8 | at(pos + 3);
        const size_t end = pos + 2 + length;
        if (marker == 0xC4)
            for (size_t table = pos + 4; table < end && table < size;) {
                size_t codes = 0;
                for (size_t i = 1; i <= 16; i++) codes += at(table + i);
                if (codes > 256) return false;
                table += 17 + codes;
            }
        pos = end;
        // A scan's coded data runs to the next marker that is neither a
        // stuffed zero nor a restart.
        if (marker == 0xDA)
            while (pos + 1 < size && !(b[pos] == 0xFF && b[pos + 1] != 0 && (b[pos + 1] < 0xD0 || b[pos + 1] > 0xD7)))
                pos++;
    }
    return true;
}

// stb_image sizes its buffer for a PNG's image data from the chunk lengths
// before it reads them, so a few bytes could claim a gigabyte. Every chunk
// must lie inside the file.
bool png_chunks_fit(const std::vector<uint8_t>& b) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const size_t size = b.size();
    if (size < 8 || !std::equal(signature, signature + 8, b.begin())) return true;
    for (size_t pos = 8; pos + 8 <= size;) {
        const uint64_t length = uint64_t(b[pos]) << 24 | uint64_t(b[pos + 1]) << 16 | uint64_t(b[pos + 2]) << 8 | b[pos + 3];
        if (length + 12 > size - pos) return false;
        if (std::equal(b.begin() + std::ptrdiff_t(pos + 4), b.begin() + std::ptrdiff_t(pos + 8), "IEND")) return true;
        pos += size_t(length) + 12;
    }
    return true;
}

// False when the file is missing (silently) or will not decode (with a line).
bool decode(const std::string& path, image_t& image) {
    const input_file_t file = open_input_file(path);
    auto skip = [&](const char* why) {
        std::fprintf(stderr, "background: %s skipped: %s\n", path.c_str(), why ? why : "cannot decode");
        return false;
    };
    if (!file) return file.absent ? false : skip(file.why_not.c_str());
    std::vector<uint8_t> bytes;
    if (!read_file(file.get(), bytes)) return skip("cannot read the file whole");
    if (!jpeg_tables_fit(bytes)) return skip("corrupt JPEG Huffman table");
    if (!png_chunks_fit(bytes)) return skip("PNG chunk runs past the end of the file");
    const int length = int(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) return skip(stbi_failure_reason());
    if (!fits(width, height)) return skip("image too large");
    const std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4), stbi_image_free);
    if (!data) return skip(stbi_failure_reason());
    if (!fits(width, height)) return skip("image too large");
    const size_t count = size_t(width) * size_t(height);
    image.pixels.resize(count);
    const stbi_uc* p = data.get();
    for (size_t i = 0; i < count; i++, p += 4) image.pixels[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    image.width = width;
    image.height = height;
    return true;
}

// The first extension that decodes goes to install(); no later one is tried.
template <typename Install>
void load_one(const std::string& stem, Install&& install) {
    for (const char* ext : extensions) {
        const std::string path = stem + ext;
        image_t image;
        if (!decode(path, image)) continue;
        const int width = image.width, height = image.height;
        if (install(std::move(image.pixels), width, height))
            std::fprintf(stderr, "background: %s (%dx%d)\n", path.c_str(), width, height);
        return;
    }
}

}  // namespace

void load_background_art(torvik& board, const std::string& folder) {
    for (const auto& name : torvik::sky_art_names())
        load_one(folder + "/stage_" + name, [&](std::vector<uint32_t>&& pixels, int width, int height) {
            return board.set_sky_art(name, std::move(pixels), width, height);
        });
    for (const auto& name : torvik::backdrop_art_names())
        load_one(folder + "/" + name, [&](std::vector<uint32_t>&& pixels, int width, int height) {
            return board.add_backdrop_art(name, std::move(pixels), width, height);
        });
}
