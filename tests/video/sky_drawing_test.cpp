// A recognised sky drawn across the wide picture: the band placed where
// tilemap 2 shows it, fill colours above and below, rows without tilemap 2
// left alone, shifts, and art replaced between pictures.
#include "sky_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int band_top = 48;
constexpr int band_rows = sky_rows * 8;
constexpr uint32_t top = 0x2040C0, top_minor = 0x00FF00, bottom = 0xC04020;

// 2048 x 32 art: row 0 mostly `top`, the last row all `bottom`, the rest a
// pattern that tells every column and row apart.
std::vector<uint32_t> band_art(uint32_t salt) {
    std::vector<uint32_t> p(2048 * band_rows);
    for (int y = 0; y < band_rows; y++)
        for (int x = 0; x < 2048; x++)
            p[size_t(y * 2048 + x)] = y == 0 ? (x % 12 == 4 ? top_minor : top)
                                     : y == band_rows - 1 ? bottom
                                                          : ((uint32_t(x) << 8 | uint32_t(y)) ^ salt) & 0xFFFFFF;
    return p;
}

struct drawn_sky : sky_board {
    std::vector<uint32_t> art = band_art(0);
    int m;

    drawn_sky() {
        EXPECT_TRUE(b->set_sky_art("beach_clouds", std::vector<uint32_t>(art), 2048, band_rows));
        show(beach_word, 10, 0);  // sky offset 80
        compose();
        m = b->margin;
    }
    // The art pixel the output column j of a band row should show.
    uint32_t expected(int j, int y, int offset = 80) const {
        return art[size_t(y * 2048 + ((offset - m + j) % 2048 + 2048) % 2048)];
    }
    int wrong_band_pixels(const bitmap_rgb32& picture, int first_row, int offset = 80) const {
        int wrong = 0;
        for (int y = 0; y < band_rows; y++)
            for (int j = 0; j < picture.width; j++) wrong += picture.row(first_row + y)[j] != expected(j, y, offset);
        return wrong;
    }
    static int rows_not(const bitmap_rgb32& picture, int first, int last, uint32_t colour) {
        int wrong = 0;
        for (int y = first; y < last; y++)
            for (int j = 0; j < picture.width; j++) wrong += picture.row(y)[j] != colour;
        return wrong;
    }
};

}  // namespace

TEST(sky_drawing, band_fills_the_whole_width_with_fill_colours_around_it) {
    drawn_sky s;
    ASSERT_EQ(s.b->current_sky_art, &s.sky(beach));
    ASSERT_EQ(s.b->sky_offset, 80);
    const auto& picture = s.b->screen;
    EXPECT_EQ(s.wrong_band_pixels(picture, band_top), 0);
    EXPECT_EQ(s.b->sky_top_colour, top) << "the commonest of row 0";
    EXPECT_EQ(s.b->sky_bottom_colour, bottom);
    EXPECT_EQ(drawn_sky::rows_not(picture, 0, band_top, top), 0);
    EXPECT_EQ(drawn_sky::rows_not(picture, band_top + band_rows, 384, bottom), 0);
}

TEST(sky_drawing, rows_without_tilemap_2_at_the_centre_keep_what_was_drawn) {
    drawn_sky s;
    // Column masks hide tilemap 2 at the centre column of a band row and of a
    // row below the band.
    for (int y : {band_top + 5, 200}) s.b->tiles.tile_ram[size_t(0x6800 + y * 4 + 1)] |= 1;
    s.compose();
    const auto& picture = s.b->screen;
    const uint32_t backdrop = s.b->rgb_palette[0];
    EXPECT_EQ(drawn_sky::rows_not(picture, band_top + 5, band_top + 6, backdrop), 0);
    EXPECT_EQ(drawn_sky::rows_not(picture, 200, 201, backdrop), 0);
    EXPECT_EQ(drawn_sky::rows_not(picture, 201, 384, bottom), 0);
    int wrong = 0;
    for (int j = 0; j < picture.width; j++) wrong += picture.row(band_top + 6)[j] != s.expected(j, 6);
    EXPECT_EQ(wrong, 0);
}

TEST(sky_drawing, shifts_move_the_band_and_the_fill) {
    drawn_sky s;
    bitmap_rgb32 picture;
    picture.resize(s.b->screen.width, s.b->screen.height);
    // A shift of -100 rows moves the band 100 rows down; everything above it
    // takes the colour of the art's first row.
    s.b->draw_sky(picture, 0.0f, -100.0f);
    EXPECT_EQ(drawn_sky::rows_not(picture, 0, band_top + 100, top), 0) << "dy beyond the band: the first row's colour";
    EXPECT_EQ(s.wrong_band_pixels(picture, band_top + 100), 0);
    EXPECT_EQ(drawn_sky::rows_not(picture, band_top + 100 + band_rows, 384, bottom), 0);

    s.b->draw_sky(picture, 2.4f, 3.0f);  // two columns right, three rows up
    EXPECT_EQ(s.wrong_band_pixels(picture, band_top - 3, 82), 0);
    EXPECT_EQ(drawn_sky::rows_not(picture, 0, band_top - 3, top), 0);
}

TEST(sky_drawing, new_art_and_a_new_factor_rescale) {
    drawn_sky s;
    s.art = band_art(0x5A5A5A);
    ASSERT_TRUE(s.b->set_sky_art("beach_clouds", std::vector<uint32_t>(s.art), 2048, band_rows));
    s.compose();
    EXPECT_EQ(s.wrong_band_pixels(s.b->screen, band_top), 0) << "the old scaled copy would show the old art";

    s.b->set_background_filter(1);
    s.compose();
    EXPECT_EQ(s.wrong_band_pixels(s.b->screen, band_top), 0) << "host art ignores the filter";

    s.b->set_render_factor(2);
    s.compose();
    ASSERT_EQ(s.b->current_sky_art, &s.sky(beach));
    EXPECT_EQ(s.b->scaled_factor, 2);
    EXPECT_EQ(s.b->scaled_sky.size(), size_t(4096) * size_t(2 * band_rows));
    EXPECT_EQ(drawn_sky::rows_not(s.b->screen, 0, 2 * band_top, top), 0);
    EXPECT_EQ(drawn_sky::rows_not(s.b->screen, 2 * (band_top + band_rows), 768, bottom), 0);
}
