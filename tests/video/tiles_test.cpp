// Tile layers: the decoded caches and one layer pass against the naive
// per-pixel renderer, and the hardware's corner cases.
#include "png_dump.h"
#include "row_pool.h"
#include "tile_layers.h"
#include "tile_reference.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t sentinel = 0x00ABCDEF;

struct layer_case {
    torvik::tile_state tiles;
    std::vector<uint32_t> palette = std::vector<uint32_t>(8192);

    layer_case() {
        tiles.char_ram.assign(0x40000, 0);
        tiles.tile_ram.assign(0x8000, 0);
        for (int i = 0; i < 8192; i++) palette[size_t(i)] = uint32_t(0x010101 * (i & 0xFF)) ^ uint32_t(i << 8);
    }
    // One tile (map, column, row) made of character c.
    void tile(int map, int tx, int ty, uint16_t word) { tiles.tile_ram[size_t(map * 0x1000 + ty * 64 + tx)] = word; }
    // Character c with every pixel set to nibble n.
    void solid(int c, int n) {
        for (int i = 0; i < 16; i++) tiles.char_ram[size_t(c * 16 + i)] = uint16_t(0x1111 * n);
    }
    bitmap_rgb32 draw(int layer, int flags, std::vector<uint32_t>* ids = nullptr) {
        decode_tilemaps(tiles, palette.data());
        bitmap_rgb32 b;
        b.resize(496, 384);
        std::fill(b.pixels.begin(), b.pixels.end(), sentinel);
        if (ids) {
            ids->assign(b.pixels.size(), 0xFFFFFFFF);
            tiles.ids = ids->data();
        }
        tiles.draw_layer(b, {0, 495, 0, 383}, layer, flags);
        tiles.ids = nullptr;
        return b;
    }
};

}  // namespace

TEST(tiles, layer_passes_match_the_per_pixel_rules) {
    std::mt19937 rng(2024);
    torvik::tile_state tiles;
    std::vector<uint32_t> palette(8192);
    random_palette(palette.data(), rng);
    int failures = 0;
    for (int trial = 0; trial < 320 && failures < 3; trial++) {
        if (trial % 8 == 0) random_tile_ram(tiles, rng);
        random_registers(tiles, rng);
        decode_tilemaps(tiles, palette.data());

        const int layer = int(rng() % 8);
        const int flags = rng() % 2 ? 0x10000 : 0;
        // Sometimes a margin, sometimes a bitmap smaller than the picture,
        // sometimes a partial clip (which only the split modes honour).
        const int x_offset = rng() % 3 == 0 ? int(rng() % 200) : 0;
        const int width = rng() % 5 == 0 ? 100 + int(rng() % 500) : 496 + 2 * x_offset;
        const int height = rng() % 5 == 0 ? 50 + int(rng() % 334) : 384;
        rectangle clip{0, width - 1, 0, height - 1};
        if (rng() % 3 == 0) clip = {int(rng() % 300) - 20, int(rng() % 600), int(rng() % 200) - 20, int(rng() % 450)};
        const bool with_ids = rng() % 4 == 0;

        bitmap_rgb32 actual, expected;
        actual.resize(width, height);
        std::fill(actual.pixels.begin(), actual.pixels.end(), sentinel);
        expected = actual;
        std::vector<uint32_t> ids_actual(with_ids ? actual.pixels.size() : 0, 0xFFFFFFFF), ids_expected = ids_actual;

        tiles.x_offset = x_offset;
        tiles.ids = with_ids ? ids_actual.data() : nullptr;
        tiles.draw_layer(actual, clip, layer, flags);
        tiles.ids = nullptr;
        reference_layer(tiles, palette.data(), expected, clip, layer, flags, x_offset,
                        with_ids ? ids_expected.data() : nullptr);

        const std::string what = "trial " + std::to_string(trial) + " layer " + std::to_string(layer) + " flags " +
                                 std::to_string(flags) + " x " + std::to_string(tiles.tile_ram[0x5000 + layer / 2]) +
                                 " y " + std::to_string(tiles.tile_ram[0x5004 + layer / 2]) + " split " +
                                 std::to_string(tiles.tile_ram[0x5004 + (layer / 2 & 2)] & 0x6000);
        const long differing = compare_or_dump(actual, expected, "tiles_trial_" + std::to_string(trial));
        EXPECT_EQ(differing, 0) << what;
        EXPECT_TRUE(ids_actual == ids_expected) << what;
        failures += differing != 0 || ids_actual != ids_expected;
    }
}

// A pass drawn as separate row ranges, by one thread in uneven pieces or by
// the pool's workers at once, is the whole pass: every scroll and split
// setting, with and without ids and margins.
TEST(tiles, layer_rows_drawn_apart_equal_the_whole_pass) {
    std::mt19937 rng(77);
    torvik::tile_state tiles;
    std::vector<uint32_t> palette(8192);
    random_palette(palette.data(), rng);
    row_pool pool(3);
    int failures = 0;
    for (int trial = 0; trial < 160 && failures < 3; trial++) {
        if (trial % 8 == 0) random_tile_ram(tiles, rng);
        random_registers(tiles, rng);
        decode_tilemaps(tiles, palette.data());
        const int layer = int(rng() % 8);
        const int flags = rng() % 2 ? 0x10000 : 0;
        tiles.x_offset = rng() % 2 ? int(rng() % 120) : 0;
        const int width = 496 + 2 * tiles.x_offset, height = 384;
        const rectangle clip{0, width - 1, int(rng() % 40), height - 1 - int(rng() % 40)};
        const bool with_ids = rng() % 3 == 0;

        bitmap_rgb32 whole;
        whole.resize(width, height);
        std::fill(whole.pixels.begin(), whole.pixels.end(), sentinel);
        bitmap_rgb32 pieces = whole, pooled = whole;
        std::vector<uint32_t> ids_whole(with_ids ? whole.pixels.size() : 0, 0xFFFFFFFF);
        std::vector<uint32_t> ids_pieces = ids_whole, ids_pooled = ids_whole;
        auto with = [&](std::vector<uint32_t>& ids) { tiles.ids = with_ids ? ids.data() : nullptr; };

        with(ids_whole);
        tiles.draw_layer(whole, clip, layer, flags);
        with(ids_pieces);
        for (int y = 0; y < height;) {
            const int end = std::min(height, y + 1 + int(rng() % 90));
            tiles.draw_layer_rows(pieces, clip, layer, flags, y, end);
            y = end;
        }
        with(ids_pooled);
        pool.run_job(height, [&](int first, int last) { tiles.draw_layer_rows(pooled, clip, layer, flags, first, last); });
        tiles.ids = nullptr;

        const std::string what = "trial " + std::to_string(trial) + " layer " + std::to_string(layer) + " split " +
                                 std::to_string(tiles.tile_ram[0x5004 + (layer / 2 & 2)] & 0x6000);
        const bool same = pieces.pixels == whole.pixels && pooled.pixels == whole.pixels &&
                          ids_pieces == ids_whole && ids_pooled == ids_whole;
        EXPECT_TRUE(same) << what;
        failures += !same;
    }
}

TEST(tiles, decoding_follows_the_dirty_flag) {
    layer_case c;
    c.solid(1, 3);
    c.tile(0, 0, 0, 1);
    EXPECT_EQ(c.draw(0, 0).row(0)[0], c.palette[3]);
    c.tile(0, 0, 0, 0);  // a write the memory map did not flag
    EXPECT_EQ(c.draw(0, 0).row(0)[0], c.palette[3]) << "the caches stay until tile RAM is dirty";
    c.tiles.dirty = true;
    EXPECT_EQ(c.draw(0, 0).row(0)[0], sentinel);
    EXPECT_FALSE(c.tiles.dirty);
}

TEST(tiles, corner_cases) {
    struct reg_t {
        int index;
        uint16_t value;
    };
    struct {
        const char* what;
        int chr, nibble;          // character filled with one nibble (chr 0: none)
        int map, tx, ty;          // where the tile goes
        uint16_t word;            // the tile word
        reg_t regs[2];            // tile-RAM writes (index 0: none)
        int layer, flags;
        int x, y;                 // output pixel looked at
        bool drawn;               // the pixel changed
        uint32_t colour;          // palette index expected when drawn
    } cases[] = {
        {"nibble 0 is transparent in half 0", 0, 0, 0, 0, 0, 0x0405, {}, 0, 0, 0, 0, false, 0},
        {"nibble 0 is transparent in half 1", 0, 0, 0, 0, 0, 0x8405, {}, 1, 0, 0, 0, false, 0},
        {"nibble 0 shows its bank under the opaque mode", 0, 0, 0, 0, 0, 0x0405, {}, 0, 0x10000, 0, 0, true, 0x80},
        {"half 1 shows priority tiles only", 1, 7, 0, 0, 0, 0x8001, {}, 1, 0, 3, 3, true, 7},
        {"half 0 skips priority tiles", 1, 7, 0, 0, 0, 0x8001, {}, 0, 0, 3, 3, false, 0},
        {"x register 0x0010 shows map column 0x1F0 at column 0", 2, 9, 0, 0x1F0 / 8, 0, 2, {{0x5000, 0x0010}}, 0, 0,
         0, 0, true, 9},
        {"y register 0x0010 shows map row 0x010 at row 0", 2, 9, 0, 0, 2, 2, {{0x5004, 0x0010}}, 0, 0, 0, 0, true, 9},
        // Mask word 0x2000 of row 0 covers columns 16..23.
        {"a set mask bit hides tilemap 0", 1, 4, 0, 2, 0, 1, {{0x6000, 0x2000}}, 0, 0, 17, 0, false, 0},
        {"a set mask bit shows tilemap 1", 1, 4, 1, 2, 0, 1, {{0x6000, 0x2000}}, 2, 0, 17, 0, true, 4},
        {"a clear mask bit hides tilemap 1", 1, 4, 1, 3, 0, 1, {{0x6000, 0x2000}}, 2, 0, 25, 0, false, 0},
        // Side by side split at 0 shows tilemap 0 throughout.
        {"masks do not apply in split modes", 1, 4, 0, 2, 0, 1, {{0x6000, 0x2000}, {0x5004, 0x4000}}, 0, 0, 17, 0,
         true, 4},
        {"split mode silences tilemap 1 even when enabled", 1, 4, 1, 0, 0, 1, {{0x5004, 0x2000}}, 2, 0, 0, 0, false, 0},
        {"split mode of tilemap 2 silences tilemap 3", 1, 4, 3, 0, 0, 1, {{0x5006, 0x4000}}, 6, 0x10000, 0, 0, false, 0},
        {"y register bit 15 turns the layer off", 1, 4, 0, 0, 0, 1, {{0x5004, 0x8000}}, 0, 0x10000, 0, 0, false, 0},
        {"the last character reads the end of character RAM", 0x3FFF, 6, 0, 0, 0, 0x3FFF, {}, 0, 0, 0, 0, true,
         ((0x3FFF >> 3) & 0xFF0) | 6},
    };
    for (const auto& k : cases) {
        layer_case c;
        if (k.chr) c.solid(k.chr, k.nibble);
        c.tile(k.map, k.tx, k.ty, k.word);
        for (const auto& r : k.regs)
            if (r.index) c.tiles.tile_ram[size_t(r.index)] = r.value;
        const uint32_t got = c.draw(k.layer, k.flags).row(k.y)[k.x];
        if (k.drawn) EXPECT_EQ(got, c.palette[k.colour]) << k.what;
        else EXPECT_EQ(got, sentinel) << k.what;
    }
}

TEST(tiles, position_ids_name_the_map_pixel) {
    layer_case c;
    c.tiles.tile_ram[0x5000] = 0x0010;
    c.tiles.tile_ram[0x5004] = 0x0010;
    std::vector<uint32_t> ids;
    c.draw(0, 0x10000, &ids);
    EXPECT_EQ(ids[0], uint32_t(0x010 * 512 + 0x1F0));
    c.tiles.tile_ram[0x5006] = 0x4000;  // tilemap 2 side by side, split at 0,
    c.tiles.tile_ram[0x5002] = 0x0200;  // bit 9 set: tilemap 3 throughout
    c.draw(4, 0x10000, &ids);
    EXPECT_EQ(ids[5], uint32_t(5 | 3 << 18));
}

// A pass that layer_draws rules out leaves every pixel as it was, and the
// flags follow the tiles through later decodes: maps mixed, of one priority
// only, or blank, under every scroll and split setting.
TEST(tiles, a_pass_ruled_out_draws_nothing) {
    std::mt19937 rng(4242);
    torvik::tile_state tiles;
    std::vector<uint32_t> palette(8192);
    random_palette(palette.data(), rng);
    random_tile_ram(tiles, rng);
    for (int i = 0; i < 16; i++) tiles.char_ram[size_t(i)] = 0;  // character 0 is blank
    int ruled_out = 0, drawing = 0, failures = 0;
    for (int trial = 0; trial < 400 && failures < 3; trial++) {
        // Every few trials some maps change kind, decoded tile by tile.
        if (trial % 4 == 0) {
            const int m = int(rng() % 4);
            const int kind = int(rng() % 4);  // 0 mixed, 1 priority 0 only, 2 priority 1 only, 3 blank
            for (int i = m * 0x1000; i < (m + 1) * 0x1000; i++) {
                uint16_t w = uint16_t(rng() | 1);
                if (kind == 1) w &= 0x7FFF;
                if (kind == 2) w |= 0x8000;
                if (kind == 3) w &= 0x8000;
                tiles.tile_ram[size_t(i)] = w;
            }
            // Now and then one tile of the other priority in a map of one kind.
            if (kind != 0 && rng() % 3 == 0)
                tiles.tile_ram[size_t(m * 0x1000 + int(rng() % 0x1000))] = uint16_t(kind == 2 ? 0x0005 : 0x8005);
            tiles.dirty = true;
        }
        random_registers(tiles, rng);
        decode_tilemaps(tiles, palette.data());
        const int layer = int(rng() % 8);
        const int flags = rng() % 4 == 0 ? 0x10000 : 0;
        tiles.x_offset = rng() % 2 ? int(rng() % 100) : 0;
        bitmap_rgb32 out;
        out.resize(496 + 2 * tiles.x_offset, 384);
        std::fill(out.pixels.begin(), out.pixels.end(), sentinel);
        tiles.draw_layer(out, {0, out.width - 1, 0, out.height - 1}, layer, flags);
        bool untouched = true;
        for (uint32_t p : out.pixels) untouched &= p == sentinel;
        if (tiles.layer_draws(layer, flags)) {
            drawing++;
            continue;
        }
        ruled_out++;
        EXPECT_TRUE(untouched) << "trial " << trial << " layer " << layer << " flags " << flags;
        failures += !untouched;
    }
    EXPECT_GT(ruled_out, 40);
    EXPECT_GT(drawing, 40);
}
