// The title and character-select backdrops: art records keyed by the
// fingerprint of tilemap 2 that each screen shows.
#include "torvik.h"

#include <algorithm>
#include <array>

namespace {

struct backdrop_row {
    const char* name;
    uint32_t fingerprint;  // of tile-RAM words 0x2000..0x2FFF
};

constexpr std::array<backdrop_row, 2> backdrop_table = {{{"title", 0x6E31A62B}, {"select", 0xFA5CC994}}};

}  // namespace

const std::vector<std::string>& torvik::backdrop_art_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& row : backdrop_table) n.emplace_back(row.name);
        return n;
    }();
    return names;
}

bool torvik::add_backdrop_art(const std::string& name, std::vector<uint32_t>&& pixels, int width, int height) {
    composed_at = -1;
    const auto row = std::find_if(backdrop_table.begin(), backdrop_table.end(),
                                  [&](const backdrop_row& r) { return name == r.name; });
    if (row == backdrop_table.end() || width < 1 || height < 1) return false;
    // The side fill reads width x height pixels.
    if (uint64_t(pixels.size()) < uint64_t(width) * uint64_t(height)) return false;
    current_backdrop = nullptr;  // the records are about to move
    std::erase_if(backdrops, [&](const backdrop_art& b) { return b.name == name; });
    backdrops.push_back({name, row->fingerprint, std::move(pixels), width, height});
    pixels.clear();
    return true;
}
