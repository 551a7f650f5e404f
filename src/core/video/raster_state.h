#pragma once
// Process-wide state shared by composition and the quad rasteriser: the
// raster rules chosen with the render factor (they follow the last factor
// any board set), and the rows the rasteriser tagged (the top byte of a
// pixel) since composition last cleared them. Everything else a picture
// works with is its board's (composition_state.h).
#include "bitmap.h"

extern bool factor_above_one;  // the last render factor asked for was above 1
extern bool own_raster_rules;  // factor >= 2 and QN_CLASSIC_RASTER unset
extern int touched_min;        // 0x40000000 when no row is tagged
extern int touched_max;        // -1 when no row is tagged

// Clears the tag byte in clip's columns of the touched rows, then forgets them.
void clear_tags(bitmap_rgb32& dst, const rectangle& clip);

// Rows tagged on this thread by batches drawn band by band, since the band's
// tags were last cleared (min 0x40000000, max -1 when none). The sweep starts
// every band with none; the thread composing a band owns it to its end.
struct band_tags_t {
    int min = 0x40000000;
    int max = -1;
};
band_tags_t& band_tags();  // this thread's
