#pragma once
// Boards and bitmaps ready for the polygon pass: translation tables, the
// raster flags of a render factor, screen-space quads.
#include "torvik.h"
#include "video/raster_state.h"

#include <cstdint>

// Translation tables that keep each 5-bit component at full light and scale
// it by level / 63 otherwise.
void linear_xlat(torvik& board);
// Palette entry 0x1000 + n as a 15-bit colour at full intensity.
void set_polygon_colour(torvik& board, int n, uint16_t rgb555);
// The raster flags and the view's factor, margin 0, and a full-bitmap viewport
// for a 496 x 384 native picture; the bitmap is sized and cleared to `fill`.
void raster_setup(torvik& board, bitmap_rgb32& dst, int factor, bool classic = false, uint32_t fill = 0);
// A quad from four output-pixel positions, appended to the batch.
torvik::quad* add_screen_quad(torvik& board, const float xy[4][2], uint32_t colour, float depth,
                              uint32_t object = 0);
// An axis-aligned rectangle in output pixels.
torvik::quad* add_rect(torvik& board, float x0, float y0, float x1, float y1, uint32_t colour, float depth,
                       uint32_t object = 0);
// Sorts the batch, draws it over the whole bitmap, and empties the pools.
void draw_batch(torvik& board, bitmap_rgb32& dst);
// Full-bitmap clip rectangle.
rectangle whole(const bitmap_rgb32& b);
// Four scrolling tilemaps of varied characters, all with row scroll, column
// masks splitting the front pair, priority tiles in every map and a random
// palette, all drawn from a generator seeded with `seed`; the tiles marked
// dirty.
void scrolling_tile_scene(torvik& board, uint32_t seed);
