// The replacement-art loader on one file: a PNG or a JPEG (by its first
// bytes) as the first stage sky when the input's length is even, else as the
// first backdrop. The size caps hold whatever the header claims.
#include "art_loader.h"
#include "fuzz_support.h"

#include <cstdlib>
#include <memory>

namespace {

torvik& board() {
    static const std::unique_ptr<torvik> b = std::make_unique<torvik>(torvik::regions{});
    return *b;
}

bool within_caps(int width, int height, std::size_t pixels) {
    return width >= 1 && height >= 1 && width <= art_max_side && height <= art_max_side &&
           std::uint64_t(width) * std::uint64_t(height) <= art_max_pixels &&
           pixels >= std::size_t(width) * std::size_t(height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    torvik& b = board();
    const bool sky = size % 2 == 0;
    const bool png = size >= 4 && data[0] == 0x89 && data[1] == 'P';
    const std::string name = sky ? "stage_" + torvik::sky_art_names().front() : torvik::backdrop_art_names().front();
    const std::string path = fuzz::scratch_file(name + (png ? ".png" : ".jpg"));
    fuzz::write_file(path, data, size);
    for (auto& s : b.skies) s.pixels.clear(), s.width = s.height = 0;
    b.backdrops.clear();
    b.current_backdrop = nullptr;
    load_background_art(b, fuzz::scratch_dir());
    std::remove(path.c_str());
    for (const auto& s : b.skies)
        if (!s.pixels.empty() && !within_caps(s.width, s.height, s.pixels.size())) std::abort();
    for (const auto& d : b.backdrops)
        if (!within_caps(d.width, d.height, d.pixels.size())) std::abort();
    return 0;
}
