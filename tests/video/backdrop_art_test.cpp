// Title and select backdrops: matched by the fingerprint of tilemap 2 in the
// 4:3 state, drawn into the side margins with gains taken from the picture's
// edges; the middle of the picture is never touched.
#include "torvik.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// title_print and select_print are the two fingerprints in the backdrop table. edge_tile selects
// character 0x81 in colour bank 1, and the board paints every pixel of that character with
// edge_pen. So edge_colour(c) alone sets the colour of the whole of tilemap 2.
constexpr uint32_t title_print = 0x6E31A62B, select_print = 0xFA5CC994;
constexpr uint16_t edge_tile = 0x0081;  // bank 1, character 0x81
constexpr int edge_pen = 5;

// Newton's iteration for the inverse of an odd p. The start x = p is already right in the low 3
// bits, because p*p is 1 modulo 8. Each step doubles the number of correct bits (3, 6, 12, 24,
// 48), so five steps cover all 32.
uint32_t inverse(uint32_t p) {  // of an odd number modulo 2^32
    uint32_t x = p;
    for (int i = 0; i < 5; i++) x *= 2 - p * x;
    return x;
}

// Fills tilemap 2 with edge_tile and forges its last three words (tile row
// 63, never on screen) so that its fingerprint is `target`.
void forge_tilemap_2(torvik& b, uint32_t target) {
    auto& tr = b.tiles.tile_ram;
    // Tilemap 2 is the 0x1000 words from 0x2000 to 0x2FFF of tile RAM.
    for (int i = 0x2000; i < 0x3000; i++) tr[size_t(i)] = edge_tile;
    uint32_t h = 0x811C9DC5u;
    // This hashes every word except the last three, in the same xor-then-multiply form as the
    // fingerprint. h is the state reached before word 0x2FFD.
    for (int i = 0x2000; i < 0x2FFD; i++) h = (h ^ tr[size_t(i)]) * 16777619u;
    // The last step of the hash is (h2 ^ last) * 16777619. Multiplying the target by the inverse
    // of 16777619 therefore gives the value that h2 ^ last must equal.
    const uint32_t before_last = target * inverse(16777619u);  // h ^ last word must give this
    for (uint32_t a = 0; a < 0x10000; a++) {
        const uint32_t h1 = (h ^ a) * 16777619u;
        for (uint32_t c = 0; c < 0x10000; c++) {
            const uint32_t h2 = (h1 ^ c) * 16777619u;
            // The last word is only 16 bits wide, so it can change only the low half. About one c
            // in 65536 gives h2 high bits that already agree, so the search ends within the first
            // few values of a.
            if ((h2 ^ before_last) >> 16) continue;
            tr[0x2FFD] = uint16_t(a);
            tr[0x2FFE] = uint16_t(c);
            tr[0x2FFF] = uint16_t(h2 ^ before_last);
            // Marks tile RAM as changed, so that the next redraw decodes the forged tilemap again.
            b.tiles.dirty = true;
            return;
        }
    }
}

struct backdrop_board {
    std::unique_ptr<torvik> b = std::make_unique<torvik>(torvik::regions{});

    backdrop_board(int factor = 1) {
        b->set_aspect_ratio(16.0f / 9.0f);
        b->set_render_factor(factor);
        // Writes only the low byte of the 32-bit shape word at 0x17F0. A value of 1 is a 4:3 word,
        // not the wide word.
        b->work_ram[0x17F0] = 1;  // the game's 4:3 state
        // A character is 16 words of four 4-bit pixels each. Writing 0x1111 * 5 sets every nibble
        // of character 0x81 to pen 5.
        for (int i = 0; i < 16; i++) b->tiles.char_ram[size_t(0x81 * 16 + i)] = 0x1111 * edge_pen;
        forge_tilemap_2(*b, title_print);
    }
    // The palette index is bank 1 times 16 plus the pen, which is 21.
    void edge_colour(uint32_t c) { b->rgb_palette[1 * 16 + edge_pen] = c; }
    // Sets bit 15 of tilemap 2's control word, which turns its layers off. Because the line
    // assigns the word outright, it also clears every other bit.
    void tilemap_2_off() { b->tiles.tile_ram[0x5006] = 0x8000; }
    uint32_t left(int row = 0) const { return b->screen.row(row)[0]; }
    uint32_t right(int row = 0) const { return b->screen.row(row)[b->screen.width - 1]; }
};

}  // namespace

TEST(backdrop_art, forged_fingerprints_match_the_table) {
    backdrop_board s;
    EXPECT_EQ(s.b->backdrop_fingerprint(), title_print);
    EXPECT_EQ(torvik::backdrop_art_names(), (std::vector<std::string>{"title", "select"}));
    ASSERT_TRUE(s.b->add_backdrop_art("title", std::vector<uint32_t>(4, 0x101010), 2, 2));
    ASSERT_TRUE(s.b->add_backdrop_art("select", std::vector<uint32_t>(4, 0x202020), 2, 2));
    s.b->redraw();
    ASSERT_NE(s.b->current_backdrop, nullptr);
    EXPECT_EQ(s.b->current_backdrop->name, "title");

    forge_tilemap_2(*s.b, select_print);
    s.b->redraw();
    ASSERT_NE(s.b->current_backdrop, nullptr);
    EXPECT_EQ(s.b->current_backdrop->name, "select");

    // Flipping one bit of the last word changes the fingerprint. No record matches any more, so
    // the margins fall back to black.
    s.b->tiles.tile_ram[0x2FFF] ^= 1;
    s.b->redraw();
    EXPECT_EQ(s.b->current_backdrop, nullptr);
    EXPECT_EQ(s.left(), 0u) << "no match: black side bars";

    forge_tilemap_2(*s.b, select_print);
    // The shape word is zero after these two writes, and a zero word keeps the previous state. The
    // board therefore stays in 4:3 and still matches select.
    s.b->work_ram[0x17F0] = 0;  // unchanged: still 4:3
    s.b->work_ram[0x17F0 + 1] = 0;
    s.b->redraw();
    EXPECT_NE(s.b->current_backdrop, nullptr);
    const uint32_t wide = 0x5020F0;
    // Writes the wide word in little-endian order, one byte at a time.
    for (int i = 0; i < 4; i++) s.b->work_ram[0x17F0 + size_t(i)] = uint8_t(wide >> (8 * i));
    s.b->redraw();
    EXPECT_EQ(s.b->current_backdrop, nullptr) << "the wide state has no backdrop";
}

TEST(backdrop_art, records_are_replaced_by_name_and_refused_when_unsound) {
    backdrop_board s;
    const struct {
        const char* name;
        size_t pixels;
        int w, h;
        bool taken;
    } cases[] = {{"title", 4, 2, 2, true},   {"select", 1, 1, 1, true},  {"credits", 4, 2, 2, false},
                 {"title", 0, 0, 2, false},  {"title", 4, 2, 0, false},  {"title", 3, 2, 2, false},
                 {"title", 6, 3, 2, true}};
    // A record is refused in three cases: its name is not in backdrop_art_names, either dimension
    // is zero, or the pixel count is not w*h (3 pixels for 2x2, for example). A second title
    // record replaces the first.
    for (const auto& c : cases) {
        std::vector<uint32_t> pixels(c.pixels, 0x123456);
        EXPECT_EQ(s.b->add_backdrop_art(c.name, std::move(pixels), c.w, c.h), c.taken)
            << c.name << " " << c.w << "x" << c.h << " from " << c.pixels;
        if (c.taken) {
            EXPECT_TRUE(pixels.empty());
        }
    }
    ASSERT_EQ(s.b->backdrops.size(), 2u);
    EXPECT_EQ(s.b->backdrops[0].name, "select");
    // Each record takes its fingerprint from the table for its name, not from the current tile
    // RAM.
    EXPECT_EQ(s.b->backdrops[0].fingerprint, select_print);
    EXPECT_EQ(s.b->backdrops[1].name, "title");
    EXPECT_EQ(s.b->backdrops[1].width, 3);
    EXPECT_EQ(s.b->backdrops[1].fingerprint, title_print);
}

TEST(backdrop_art, side_gains_pull_the_art_towards_the_edges_within_bounds) {
    const struct {
        const char* what;
        uint32_t edge;  // the picture's edge colour; 0xFF000000: tilemap 2 off
        uint32_t art;
        uint32_t side;  // expected in both margins
    } cases[] = {
        {"transparent edges keep gain 1", 0xFF000000, 0x405060, 0x405060},
        {"doubling", 0x808080, 0x404040, 0x808080},
        {"gains stop at 2", 0xF0F0F0, 0x101010, 0x202020},
        {"within 8 % counts as 1", 0x848484, 0x808080, 0x808080},
        {"per channel, down to 0", 0x804000, 0x404040, 0x804000},
        {"dark art, zero sum", 0x808080, 0x000000, 0x000000},
    };
    // Each side's gain is the edge colour divided by the art colour, one channel at a time and
    // capped at 2. For example, an edge of 0xF0 over art of 0x10 would give 15, so it stops at 2
    // and gives 0x20. An edge of 0x84 over 0x80 is about 1.03, which falls within 8 % and counts
    // as 1.
    for (const auto& c : cases) {
        backdrop_board s;
        if (c.edge == 0xFF000000) s.tilemap_2_off();
        else s.edge_colour(c.edge);
        ASSERT_TRUE(s.b->add_backdrop_art("title", std::vector<uint32_t>(64 * 48, c.art), 64, 48));
        s.b->redraw();
        ASSERT_NE(s.b->current_backdrop, nullptr) << c.what;
        EXPECT_EQ(s.left(), c.side) << c.what;
        // Checks row 383, the last native row at factor 1, in the rightmost column.
        EXPECT_EQ(s.right(383), c.side) << c.what;
    }
}

TEST(backdrop_art, left_and_right_gains_are_measured_apart) {
    backdrop_board s;
    s.edge_colour(0x808080);
    // Art: dark left half, bright right half.
    std::vector<uint32_t> art(64 * 48);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) art[size_t(y * 64 + x)] = x < 32 ? 0x404040 : 0x808080;
    ASSERT_TRUE(s.b->add_backdrop_art("title", std::move(art), 64, 48));
    s.b->redraw();
    // Each margin's gain is measured from its own half of the art. On the left the art is 0x40, so
    // the gain is 2. On the right it is 0x80, so the gain is 1. Both margins end at the edge's
    // 0x80.
    EXPECT_EQ(s.left(), 0x808080u) << "left gain 2";
    EXPECT_EQ(s.right(), 0x808080u) << "right gain 1";
}

TEST(backdrop_art, middle_columns_are_untouched) {
    for (int factor : {1, 3}) {
        backdrop_board plain(factor), art(factor);
        for (auto* s : {&plain, &art}) {
            s->edge_colour(0x808080);
            // A non-black backdrop colour. Every margin pixel must still differ from the plain
            // board's black bars, because the art replaces them.
            s->b->rgb_palette[0] = 0x0A0B0C;
        }
        ASSERT_TRUE(art.b->add_backdrop_art("title", std::vector<uint32_t>(8 * 8, 0xFFFFFF), 8, 8));
        plain.b->redraw();
        art.b->redraw();
        const int m = plain.b->margin, width = plain.b->screen.width;
        int middle_changed = 0, sides_unchanged = 0;
        for (int y = 0; y < 384 * factor; y++)
            for (int x = 0; x < width; x++) {
                // The native picture covers columns m to m+495, scaled by factor.
                const bool middle = x >= factor * m && x < factor * (m + 496);
                const bool same = plain.b->screen.row(y)[x] == art.b->screen.row(y)[x];
                middle_changed += middle && !same;
                sides_unchanged += !middle && same;
            }
        EXPECT_EQ(middle_changed, 0) << "factor " << factor;
        EXPECT_EQ(sides_unchanged, 0) << "factor " << factor << ": black bars replaced by art";
    }
}

TEST(backdrop_art, short_art_spreads_over_all_384_rows) {
    // 96 art rows for 384 native rows: a quarter art row per native row. With
    // the ratio in integers it would be 0 and every row would show art row 0.
    backdrop_board s;
    s.tilemap_2_off();
    std::vector<uint32_t> art(4 * 96);
    for (int y = 0; y < 96; y++)
        for (int x = 0; x < 4; x++) art[size_t(y * 4 + x)] = uint32_t(y) << 8;
    ASSERT_TRUE(s.b->add_backdrop_art("title", std::move(art), 4, 96));
    s.b->redraw();
    // Rows 3 and 4 lie on either side of a step (art rows 0 and 1). Row 383 maps to art row 95,
    // the last one.
    for (int row : {0, 3, 4, 200, 383}) EXPECT_EQ(s.left(row), uint32_t(row / 4) << 8) << "row " << row;
}
