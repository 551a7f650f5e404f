// Which stage sky layer 4 shows, and where in it the picture starts: the
// unique columns of each sky vote for an offset; between clear sightings the
// last sky is followed through the scroll register and confirmed column by
// column.
#include "sky_signature.h"
#include "torvik.h"

#include <array>

namespace {

constexpr uint32_t no_id = 0xFFFFFFFF;
constexpr int screen_tile_columns = 64;
constexpr int last_full_column = 488;  // the last native position a whole tile column fits

// Native position of tilemap-2 tile column c when map column s is at native 0.
int column_position(int c, int s) { return (8 * c - s) & 0x1FF; }

}  // namespace

void torvik::find_stage_backdrop() {
    current_sky_art = nullptr;
    const size_t at = size_t(192) * size_t(layer_buffer.width) + size_t(margin);
    if (at >= layer_ids.size()) return;
    const uint32_t id = layer_ids[at];
    if (id == no_id || (id >> 18) != 2) return;
    const int s = int(id & 0x1FF);

    sky_art* best = nullptr;
    int best_votes = 0, best_offset = 0;
    std::array<int, 8 * sky_columns> votes;
    for (auto& sky : skies) {
        votes.fill(0);
        const int mask = sky.period * 8 - 1;
        for (int c = 0; c < screen_tile_columns; c++) {
            const int x = column_position(c, s);
            if (x > last_full_column) continue;
            const auto hit = sky.columns.find(screen_column_signature(tiles.tile_ram, c, sky.tile_rows));
            if (hit != sky.columns.end()) votes[size_t((8 * hit->second - x) & mask)]++;
        }
        int most = 0, offset = 0;
        for (int o = 0; o <= mask; o++)
            if (votes[size_t(o)] > most) most = votes[size_t(o)], offset = o;
        if (most > best_votes) best = &sky, best_votes = most, best_offset = offset;
    }

    if (best && best_votes > 1) {
        tracked_sky = best;
        current_sky_art = best;
        sky_offset = best_offset;
        sky_scroll = s;
        if (best->captured && !capture_sky(*best)) current_sky_art = nullptr;
        return;
    }
    if (!tracked_sky) return;
    int moved = (s - sky_scroll) & 0x1FF;
    if (moved & 0x100) moved -= 0x200;
    const int offset = (sky_offset + moved) & 0x7FF;
    if (!match_tiles(*tracked_sky, s, offset)) {
        tracked_sky = nullptr;
        return;
    }
    current_sky_art = tracked_sky;
    if (tracked_sky->captured && !capture_sky(*tracked_sky)) current_sky_art = nullptr;
    sky_offset = offset;
    sky_scroll = s;
}

// At least four aligned columns compared, three in four of them equal.
bool torvik::match_tiles(const sky_art& sky, int s, int offset) const {
    int compared = 0, matches = 0;
    for (int c = 0; c < screen_tile_columns; c++) {
        const int x = column_position(c, s);
        if (x > last_full_column || ((x + offset) & 7)) continue;
        compared++;
        matches += screen_column_signature(tiles.tile_ram, c, sky.tile_rows) ==
                   sky_column_signature(sky, ((offset + x) >> 3) & (sky_columns - 1));
    }
    return compared >= 4 && 4 * matches >= 3 * compared;
}

int torvik::current_sky() {
    load_sky_table();
    int best = -1, best_count = -1;
    for (size_t i = 0; i < skies.size(); i++) {
        const sky_art& sky = skies[i];
        int count = 0;
        for (int c = 0; c < screen_tile_columns; c++)
            count += sky.columns.count(screen_column_signature(tiles.tile_ram, c, sky.tile_rows)) != 0;
        if (count > best_count) best = int(i), best_count = count;
    }
    return best_count < 4 ? -1 : best;
}
