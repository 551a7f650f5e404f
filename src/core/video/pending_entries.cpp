// Entry points that composition calls into renderer pieces not built yet:
// the sky table, sky recognition and art drawing arrive with the replacement
// art, the scroll prediction with motion smoothing. Until then they leave the
// picture to the tile layers and polygons.
#include "torvik.h"

void torvik::load_sky_table() {}
void torvik::find_stage_backdrop() {}
void torvik::draw_sky(bitmap_rgb32&, float, float) {}
void torvik::draw_screen_sides(bitmap_rgb32&) {}

// No smoothing yet: the sky layer is never shifted.
void torvik::predict_scroll(float& dx, float& dy) {
    dx = 0;
    dy = 0;
}
