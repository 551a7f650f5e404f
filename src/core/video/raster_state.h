#pragma once
// Process-wide state shared by composition and the quad rasteriser: the
// raster rules chosen with the render factor, and the rows the rasteriser
// tagged (the top byte of a pixel) since composition last cleared them.
#include "bitmap.h"

extern bool factor_above_one;  // the last render factor asked for was above 1
extern bool own_raster_rules;  // factor >= 2 and QN_CLASSIC_RASTER unset
// Composition of the board's output band by band (else pass by pass over the
// whole picture): the same picture either way, which the tests compare.
extern bool banded_composition;
// Tile copies whose output rows all come out alike composed once per native
// row and copied to its output rows (else step by step on every output row):
// the same picture either way, which the tests compare.
extern bool uniform_row_copies;
extern int touched_min;        // 0x40000000 when no row is tagged
extern int touched_max;        // -1 when no row is tagged

// Clears the tag byte in clip's columns of the touched rows, then forgets them.
void clear_tags(bitmap_rgb32& dst, const rectangle& clip);

// Rows tagged on this thread by batches drawn band by band, since the band's
// tags were last cleared (min 0x40000000, max -1 when none).
struct band_tags_t {
    int min = 0x40000000;
    int max = -1;
};
band_tags_t& band_tags();  // this thread's

// While deferring, each parallel-drawn batch is queued with the tile copies
// (see tile_copy.h) instead of drawn at once; starting forgets the batches
// of the last picture. Deferrable: the batches of a picture on dst would be
// drawn in row slices, not one by one.
class torvik;
bool polygon_batches_deferrable(const torvik& board, const bitmap_rgb32& dst);
void defer_polygon_batches(bool on);
