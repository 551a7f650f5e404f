/*
 * Test helpers that put a board and a bitmap into a known state for the polygon pass and the tile
 * layers. raster_setup sets the global raster flags and the view before any quad is added.
 * add_screen_quad and add_rect then append quads built from the board's pools, and draw_batch
 * hands them to flush_quads over the whole bitmap. linear_xlat and set_polygon_colour fill the
 * tables the drawn colours go through, and scrolling_tile_scene fills tile memory from a seeded
 * generator so that a seed reproduces its scene.
 */
#include "scene_setup.h"

#include "video/polygon_pipeline.h"
#include "video/raster_state.h"

#include <random>

void linear_xlat(torvik& board) {
    // The index packs the table above bit 13, the 5-bit component in bits 8-12 and the level
    // below; c 31 at level 63 gives 31 << 3 = 248, at level 32 gives 992 / 63 = 15, so 120.
    for (uint32_t table = 0; table < 3; table++)
        for (uint32_t c = 0; c < 32; c++)
            for (uint32_t level = 0; level < 64; level++)
                board.xlat_ram[table << 13 | c << 8 | level] = uint16_t((c * level / 63) << 3);
}

void set_polygon_colour(torvik& board, int n, uint16_t rgb555) { board.write_palette(0x1000 + n, rgb555 | 0x8000, 0xFFFF); }

void raster_setup(torvik& board, bitmap_rgb32& dst, int factor, bool classic, uint32_t fill) {
    // Factor 1 always keeps the classic rules; own_raster_rules needs a factor of 2 or more and
    // classic unset.
    factor_above_one = factor > 1;
    own_raster_rules = factor >= 2 && !classic;
    board.render_factor = factor;
    board.view.factor = float(factor);
    board.view.margin = 0;
    board.view.scale_x = board.view.scale_y = 1;
    set_viewport(board.view, 248, 192, 0, 495, 0, 383);
    dst.resize(496 * factor, 384 * factor);
    std::fill(dst.pixels.begin(), dst.pixels.end(), fill);
    // The bounds start inverted (min huge, max -1), so the first update narrows both.
    touched_min = 0x40000000;
    touched_max = -1;
}

torvik::quad* add_screen_quad(torvik& board, const float xy[4][2], uint32_t colour, float depth, uint32_t object) {
    torvik::quad* q = board.new_quad();
    for (int i = 0; i < 4; i++) {
        torvik::point_t* p = board.new_point();
        *p = torvik::point_t{};
        p->fx = xy[i][0];
        p->fy = xy[i][1];
        // Integer screen positions come from the same floats through clamp_to_int, so the two
        // never disagree.
        p->sx = clamp_to_int(p->fx);
        p->sy = clamp_to_int(p->fy);
        p->z = depth;
        q->p[i] = p;
    }
    q->depth = depth;
    q->colour = colour;
    q->object = object;
    return q;
}

torvik::quad* add_rect(torvik& board, float x0, float y0, float x1, float y1, uint32_t colour, float depth,
                       uint32_t object) {
    // Corners go clockwise in screen order: top-left, top-right, bottom-right, bottom-left.
    const float xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return add_screen_quad(board, xy, colour, depth, object);
}

void draw_batch(torvik& board, bitmap_rgb32& dst) { board.flush_quads(dst, whole(dst)); }

rectangle whole(const bitmap_rgb32& b) { return rectangle{0, b.width - 1, 0, b.height - 1}; }

void scrolling_tile_scene(torvik& board, uint32_t seed)
{
    std::mt19937 rng(seed);
    auto& t = board.tiles;
    // Starts at word 16, leaving the first 16 words of character RAM as they were.
    for (size_t i = 16; i < 256 * 16; i++) t.char_ram[i] = uint16_t(rng());
    // About one tile in six gets bit 15 set on top of a random low byte.
    for (int i = 0; i < 0x4000; i++) t.tile_ram[size_t(i)] = uint16_t((rng() & 0xFF) | (rng() % 6 == 0 ? 0x8000 : 0));
    for (int m = 0; m < 4; m++) {
        t.tile_ram[size_t(0x5000 + m)] = uint16_t(0x8000 | (m * 40));
        t.tile_ram[size_t(0x5004 + m)] = uint16_t(m * 24);
        // One row-scroll word per native row, masked to 9 bits; map 2 at row 100 gets 100 × 3 / 3
        // = 100.
        for (int y = 0; y < 384; y++) t.tile_ram[size_t(0x4000 + m * 0x200 + y)] = uint16_t((y * (m + 1) / 3) & 0x1FF);
    }
    for (int i = 0x6000; i < 0x6600; i++) t.tile_ram[size_t(i)] = uint16_t(rng());
    for (auto& c : board.rgb_palette) c = rng() & 0xFFFFFF;
    // Marked dirty so the changed tile RAM is picked up on the next draw.
    t.dirty = true;
}
