// Entry points that composition calls into renderer pieces not built yet.
// The display list and the viewport arrive with the polygon renderer, the
// sky table, sky recognition and art drawing with the replacement art, the
// scroll prediction with motion smoothing. Until then they leave the picture
// to the tile layers.
#include "torvik.h"

void torvik::draw_display_list(bitmap_rgb32&, const rectangle&, int) {}

// Undoes the viewport's widening into the old margin, gives the view the new
// factor and margin and applies its viewport again.
void torvik::refit_viewport() {}

void torvik::load_sky_table() {}
void torvik::find_stage_backdrop() {}
void torvik::draw_sky(bitmap_rgb32&, float, float) {}
void torvik::draw_screen_sides(bitmap_rgb32&) {}

// No smoothing yet: the sky layer is never shifted.
void torvik::predict_scroll(float& dx, float& dy) {
    dx = 0;
    dy = 0;
}
