// The tile caches redone only where tile or character RAM changed, and the
// tile layers composed row by row in one sweep: both must give exactly the
// pictures of decoding everything and copying each layer on its own.
#include "tile_layers.h"
#include "tile_reference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

std::unique_ptr<torvik> make_board() { return std::make_unique<torvik>(torvik::regions{}); }

void expect_same_caches(const torvik::tile_state& a, const torvik::tile_state& b, const char* what) {
    for (size_t m = 0; m < 4; m++) {
        ASSERT_TRUE(a.pixels[m] == b.pixels[m]) << what << " map " << m;
        ASSERT_TRUE(a.priority[m] == b.priority[m]) << what << " map " << m;
    }
}

}  // namespace

TEST(tile_decode, changed_tiles_and_characters_only_match_a_whole_decode) {
    std::mt19937 rng(23);
    auto b = make_board();
    random_tile_ram(b->tiles, rng);
    decode_tilemaps(b->tiles, b->rgb_palette);
    const struct {
        const char* what;
        int tile_words, char_words;
    } cases[] = {{"nothing changed", 0, 0}, {"one tile word", 1, 0}, {"one character word", 0, 1},
                 {"a few of each", 40, 40}, {"many of each", 5000, 60000}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.tile_words; i++) b->tiles.tile_ram[rng() % 0x4000] = uint16_t(rng());
        for (int i = 0; i < c.char_words; i++) b->tiles.char_ram[rng() % 0x40000] = uint16_t(rng());
        b->tiles.dirty = true;
        decode_tilemaps(b->tiles, b->rgb_palette);
        auto fresh = make_board();
        fresh->tiles.tile_ram = b->tiles.tile_ram;
        fresh->tiles.char_ram = b->tiles.char_ram;
        decode_tilemaps(fresh->tiles, fresh->rgb_palette);
        expect_same_caches(b->tiles, fresh->tiles, c.what);
    }
}

// A bitmap one row taller than the output is composed layer by layer; the
// board's own output is composed in one sweep. Their common rows must agree.
TEST(tile_group, one_sweep_composes_as_layer_by_layer) {
    std::mt19937 rng(5);
    const float shapes[] = {4.0f / 3.0f, 16.0f / 9.0f, 21.0f / 9.0f};
    for (int factor : {1, 2, 3, 5}) {
        for (float shape : shapes) {
            for (uint32_t word : {0x5020F0u, 0x1u}) {  // the wide state and the 4:3 state
              for (bool covering : {false, true}) {
                auto b = make_board();
                random_tile_ram(b->tiles, rng);
                random_registers(b->tiles, rng);
                random_palette(b->rgb_palette, rng);
                if (covering) {  // tilemap 2 shown whole: layer 4 hides all beneath it
                    auto& tr = b->tiles.tile_ram;
                    tr[0x5006] &= 0x01FF;
                    for (int i = 0x6800; i < 0x6800 + 384 * 4; i++) tr[size_t(i)] = 0;
                }
                std::memcpy(&b->work_ram[0x17F0], &word, 4);
                b->set_render_factor(factor);
                b->set_aspect_ratio(shape);
                b->redraw();
                bitmap_rgb32 single;
                single.resize(b->screen.width, b->screen.height + 1);
                b->screen_update(single, rectangle{0, single.width - 1, 0, single.height - 1});
                const size_t n = b->screen.pixels.size();
                size_t differing = 0;
                for (size_t i = 0; i < n; i++) differing += b->screen.pixels[i] != single.pixels[i];
                EXPECT_EQ(differing, 0u) << "factor " << factor << " shape " << shape << " word " << word
                                         << " covering " << covering;
              }
            }
        }
    }
}
