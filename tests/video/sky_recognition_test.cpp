// The sky table read from program-ROM descriptors, the column votes that
// identify a sky, tracking through the scroll register, and the captured
// image that waits for six still pictures.
#include "sky_fixture.h"
#include "tile_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Native rows 48.. show tile rows 6.. of tilemap 2 (y scroll 0).
constexpr int band_top = 48;

}  // namespace

TEST(sky_table, skies_come_from_their_descriptors) {
    sky_board s;
    s.b->load_sky_table();
    ASSERT_EQ(s.b->skies.size(), 7u);
    EXPECT_EQ(torvik::sky_art_names(),
              (std::vector<std::string>{"beach_clouds", "canyon_mesas", "night_city", "lake_mountain", "desert_dunes",
                                        "karst_mountains", "dusk_clouds"}));
    const struct {
        int index;
        sky_words word;
        int period;
        size_t unique;
    } cases[] = {{beach, beach_word, 256, 256}, {night, night_word, 256, 2}, {lake, lake_word, 32, 32}};
    for (const auto& c : cases) {
        const auto& sky = s.sky(c.index);
        EXPECT_EQ(sky.name, torvik::sky_art_names()[size_t(c.index)]);
        ASSERT_EQ(sky.tile_rows, sky_rows) << sky.name;
        int wrong = 0;
        for (int r = 0; r < sky_rows; r++)
            for (int j = 0; j < 256; j++) wrong += sky.tiles[size_t(r * 256 + j)] != c.word(r, j);
        EXPECT_EQ(wrong, 0) << sky.name;
        EXPECT_EQ(sky.period, c.period) << sky.name;
        EXPECT_EQ(sky.columns.size(), c.unique) << sky.name;
        EXPECT_TRUE(sky.captured);
    }
    EXPECT_EQ(s.sky(night).columns.size(), 2u);
    for (const auto& [signature, column] : s.sky(night).columns) EXPECT_LT(column, 2);
    // Distinct banks and characters in first-seen order, row by row.
    EXPECT_EQ(s.sky(beach).banks, (std::vector<int>{0x20, 0x24, 0x21, 0x25, 0x22, 0x26, 0x23, 0x27}));
    EXPECT_EQ(s.sky(lake).characters.size(), size_t(sky_rows * 32));
    EXPECT_EQ(s.sky(lake).characters[1], lake_word(0, 1) & 0x3FFF);
    // Skies whose descriptors name empty blocks have no rows.
    EXPECT_EQ(s.sky(1).tile_rows, 0);
    EXPECT_TRUE(s.sky(1).columns.empty());
}

TEST(sky_table, hostile_descriptors_stay_inside_the_region) {
    // A region of 0xFF bytes: every offset, row count and stride at its
    // largest; rows beyond the region read as zero words.
    auto b = std::make_unique<torvik>(torvik::regions{});
    b->load_sky_table();
    ASSERT_EQ(b->skies.size(), 7u);
    for (const auto& sky : b->skies) {
        EXPECT_EQ(sky.tile_rows, 48);
        EXPECT_EQ(sky.tiles[0], 0xFFFF);
        EXPECT_EQ(sky.tiles[256], 0);
        EXPECT_TRUE(sky.columns.empty()) << "all columns alike";
        EXPECT_EQ(sky.period, 8);
    }
    EXPECT_EQ(b->current_sky(), -1);

    // A stride that lands row 1 past the end of the region, row 0 inside.
    torvik::regions r;
    r.maincpu.assign(0x1800000, 0);
    write_sky(r.maincpu, 0x0110002C, 0x60000, 48, 0x40000000, beach_word);
    b = std::make_unique<torvik>(std::move(r));
    b->load_sky_table();
    const auto& sky = b->skies[beach];
    EXPECT_EQ(sky.tile_rows, 48);
    EXPECT_EQ(sky.tiles[5], beach_word(0, 5));
    EXPECT_EQ(sky.tiles[256 + 5], 0);
}

TEST(sky_recognition, votes_pick_the_sky_and_its_offset) {
    const struct {
        const char* what;
        int sky;  // shown; -1 for none
        int base, s;
        int strays;  // tilemap columns 1.. replaced by stray tiles
        bool off;    // tilemap 2 disabled
        bool split;  // side-by-side split: native column 0 shows tilemap 3
        const torvik::sky_art* expect;
        int offset;
    } cases[] = {
        {"two votes", night, 0, 0, 0, false, false, nullptr, 0},
        {"one vote", night, 0, 0, 1, false, false, nullptr, 0},
        {"every column unique", beach, 100, 5, 0, false, false, nullptr, 805},
        {"periodic sky", lake, 40, 0, 0, false, false, nullptr, 64},
        {"tilemap 2 off", beach, 0, 0, 0, true, false, nullptr, 0},
        {"tilemap 3 at the left edge", beach, 0, 0, 0, false, true, nullptr, 0},
    };
    const sky_words words[] = {beach_word, {}, night_word, lake_word};
    for (const auto& c : cases) {
        sky_board s;
        s.show(words[c.sky], c.base, c.s);
        for (int i = 1; i <= c.strays; i++) s.stray(i);
        if (c.off) s.b->tiles.tile_ram[0x5006] = 0x8000;
        if (c.split) {
            s.b->tiles.tile_ram[0x5006] = 0x4000;
            s.b->tiles.tile_ram[0x5002] = 0x100;
        }
        s.compose();
        const bool seen = !c.off && !c.split && c.strays == 0;
        EXPECT_EQ(s.b->tracked_sky, seen ? &s.sky(c.sky) : nullptr) << c.what;
        if (seen) {
            EXPECT_EQ(s.b->sky_offset, c.offset) << c.what;
            EXPECT_EQ(s.b->sky_scroll, c.s) << c.what;
        }
        EXPECT_EQ(s.b->current_sky_art, nullptr) << c.what << ": a captured sky waits for stable pictures";
    }
}

TEST(sky_recognition, tracking_follows_the_scroll_while_three_in_four_columns_match) {
    sky_board s;
    std::vector<uint32_t> art(2048 * 32, 0x123456);
    ASSERT_TRUE(s.b->set_sky_art("night_city", std::move(art), 2048, 32));
    s.show(night_word, 0, 0);
    s.compose();
    ASSERT_EQ(s.b->tracked_sky, &s.sky(night));
    EXPECT_EQ(s.b->current_sky_art, &s.sky(night)) << "host art is drawn at once";
    EXPECT_EQ(s.b->sky_offset, 0);

    // Three native columns on, tilemap column 0 leaves the picture and only
    // one unique column votes: the sky is followed, not found again.
    s.scroll(3);
    for (int c = 2; c < 17; c++) s.stray(c);  // 46 of the 61 compared columns still match
    s.compose();
    EXPECT_EQ(s.b->tracked_sky, &s.sky(night));
    EXPECT_EQ(s.b->current_sky_art, &s.sky(night));
    EXPECT_EQ(s.b->sky_offset, 3);
    EXPECT_EQ(s.b->sky_scroll, 3);
    EXPECT_TRUE(s.b->match_tiles(s.sky(night), 3, 3));
    EXPECT_FALSE(s.b->match_tiles(s.sky(night), 3, 11)) << "a column off";

    s.scroll(6);
    s.stray(17);  // 45 of 61: below three in four
    s.compose();
    EXPECT_EQ(s.b->tracked_sky, nullptr);
    EXPECT_EQ(s.b->current_sky_art, nullptr);
}

TEST(sky_recognition, tracking_wraps_the_scroll_and_the_offset) {
    sky_board s;
    std::vector<uint32_t> art(1, 0);
    ASSERT_TRUE(s.b->set_sky_art("night_city", std::move(art), 1, 1));
    s.show(night_word, 0, 509);  // sky columns 0 and 1 at native 3 and 11
    s.compose();
    ASSERT_EQ(s.b->tracked_sky, &s.sky(night));
    EXPECT_EQ(s.b->sky_offset, 2045);
    s.stray(1);
    s.scroll(0);  // 509 -> 0 is +3 through the wrap of the 9-bit register
    s.compose();
    EXPECT_EQ(s.b->tracked_sky, &s.sky(night));
    EXPECT_EQ(s.b->sky_offset, 0) << "2045 + 3 wraps at 2048";
    s.scroll(509);  // and back
    s.compose();
    EXPECT_EQ(s.b->tracked_sky, &s.sky(night));
    EXPECT_EQ(s.b->sky_offset, 2045);
}

TEST(sky_recognition, current_sky_counts_unique_columns_on_screen) {
    sky_board s;
    EXPECT_EQ(s.b->current_sky(), -1);
    s.show(beach_word, 30, 0);
    EXPECT_EQ(s.b->current_sky(), beach);
    s.show(lake_word, 0, 0);
    EXPECT_EQ(s.b->current_sky(), lake);
    s.show(night_word, 0, 0);
    EXPECT_EQ(s.b->current_sky(), -1) << "two unique columns are below four";
}

TEST(sky_capture, image_is_captured_on_the_sixth_still_picture_and_restarts_on_a_palette_change) {
    sky_board s;
    s.show(beach_word, 0, 0);
    auto& sky = s.sky(beach);
    for (int call = 1; call <= 5; call++) {
        s.compose();
        EXPECT_EQ(s.b->current_sky_art, nullptr) << "call " << call;
    }
    EXPECT_TRUE(sky.pixels.empty());
    s.compose();
    ASSERT_EQ(s.b->current_sky_art, &sky) << "sixth call";
    ASSERT_EQ(sky.width, 2048);
    ASSERT_EQ(sky.height, sky_rows * 8);
    EXPECT_TRUE(sky.captured);

    // The image is the sky's tiles as the layer shows them, pen 0 included.
    bitmap_rgb32 layer;
    auto image_shows_the_layer = [&] {
        layer.resize(496, 384);
        reference_layer(s.b->tiles, s.b->rgb_palette, layer, {0, 495, 0, 383}, 4, 0x10000, 0, nullptr);
        int wrong = 0;
        for (int y = 0; y < sky_rows * 8; y++)
            for (int x = 0; x < 496; x++) wrong += sky.pixels[size_t(y * 2048 + x)] != layer.row(band_top + y)[x];
        return wrong;
    };
    EXPECT_EQ(image_shows_the_layer(), 0);
    // And the picture shows it: crisp at factor 1, from native column 0 on.
    auto picture_shows_the_layer = [&] {
        const int m = s.b->margin;
        int wrong = 0;
        for (int y = 0; y < sky_rows * 8; y++)
            for (int x = 0; x < 496; x++) wrong += s.b->screen.row(band_top + y)[m + x] != layer.row(band_top + y)[x];
        return wrong;
    };
    EXPECT_EQ(picture_shows_the_layer(), 0);

    s.compose();
    EXPECT_EQ(s.b->current_sky_art, &sky) << "unchanged content keeps the image";

    s.b->rgb_palette[0x70 * 16 + 3] ^= 0xFF;  // a bank the sky does not use
    s.compose();
    EXPECT_EQ(s.b->current_sky_art, &sky);

    s.b->rgb_palette[0x21 * 16 + 3] ^= 0xFF;
    for (int call = 1; call <= 5; call++) {
        s.compose();
        EXPECT_EQ(s.b->current_sky_art, nullptr) << "call " << call << " after the palette change";
    }
    s.compose();
    EXPECT_EQ(s.b->current_sky_art, &sky);
    EXPECT_EQ(image_shows_the_layer(), 0) << "captured again with the new colour";
    EXPECT_EQ(picture_shows_the_layer(), 0) << "the scaled copy of the old image is dropped";
}
