// Loading replacement art with stb_image. The files are outside input: the
// header's size is checked before anything is decoded, and a file that will
// not decode or is too large is skipped with one line on stderr.
#include "art_loader.h"

#include <stb/stb_image.h>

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

// False when the file is missing (silently) or will not decode (with a line).
bool decode(const std::string& path, image_t& image) {
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    auto skip = [&](const char* why) {
        std::fprintf(stderr, "background: %s skipped: %s\n", path.c_str(), why ? why : "cannot decode");
        return false;
    };
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_file(file.get(), &width, &height, &channels)) return skip(stbi_failure_reason());
    if (!fits(width, height)) return skip("image too large");
    const std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load_from_file(file.get(), &width, &height, &channels, 4),
                                                         stbi_image_free);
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
