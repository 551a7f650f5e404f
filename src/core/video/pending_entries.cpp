// Entry points that composition calls into renderer pieces not built yet:
// the sky table, sky recognition and art drawing arrive with the replacement
// art. Until then they leave the picture to the tile layers and polygons.
#include "torvik.h"

void torvik::load_sky_table() {}
void torvik::find_stage_backdrop() {}
void torvik::draw_sky(bitmap_rgb32&, float, float) {}
void torvik::draw_screen_sides(bitmap_rgb32&) {}

