#pragma once
// Process-wide state shared by composition and the quad rasteriser: the
// raster rules chosen with the render factor, and the rows the rasteriser
// tagged (the top byte of a pixel) since composition last cleared them.
#include "bitmap.h"

extern bool factor_above_one;  // the last render factor asked for was above 1
extern bool own_raster_rules;  // factor >= 2 and QN_CLASSIC_RASTER unset
extern int touched_min;        // 0x40000000 when no row is tagged
extern int touched_max;        // -1 when no row is tagged

// Clears the tag byte in clip's columns of the touched rows, then forgets them.
void clear_tags(bitmap_rgb32& dst, const rectangle& clip);
