// The sky layer's scroll between two emulated frames: a straight line fitted
// through the recent frames' tilemap-2 scroll, and the test for a scroll jump
// (a cut) that makes an in-between picture pointless.
#include "torvik.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int max_step = 24;  // larger steps are cuts, not motion

}  // namespace

bool torvik::scroll_jumped() const {
    const int64_t f = int64_t(frame_count);
    if (f < 2) return false;
    const scroll_entry_t& e1 = scroll_ring[size_t((f - 1) & 15)];
    const scroll_entry_t& e2 = scroll_ring[size_t((f - 2) & 15)];
    if (e1.frame != f - 1 || e2.frame != f - 2) return false;
    const int dx = ((int(e1.x) - int(e2.x) + 256) & 0x1FF) - 256;
    const int dy = ((int(e1.y) - int(e2.y) + 512) & 0x3FF) - 512;
    return std::abs(dx) > 8 || std::abs(dy) > 8;
}

// Least squares over the ring, going back from the newest frame: each
// sample is the value unwrapped relative to v, at its time relative to the
// display time, so the intercept is the fitted value at the display time.
double torvik::fit(int v, int modulus) const {
    const double t = display_k + 2;
    const bool vertical = modulus == 1024;  // x scrolls over 512 pixels, y over 1024
    const int mask = modulus - 1;
    int c = v;
    double p = v;
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    int samples = 0;
    for (int64_t i = int64_t(frame_count) - 1; i >= 0; i--) {
        const scroll_entry_t& e = scroll_ring[size_t(i & 15)];
        if (e.frame != i) break;
        const int w = (vertical ? e.y : e.x) & mask;
        const int h = ((modulus + (w + modulus / 2 - c) % modulus) % modulus) - modulus / 2;
        if (std::abs(h) > max_step || double(i) < t - 4 || samples == 16) break;
        p += h;
        const double x = double(i) - t;
        sx += x;
        sy += p;
        sxy += x * p;
        sxx += x * x;
        samples++;
        c = w;
    }
    if (samples < 2) return v;
    const double n = samples;
    const double den = n * sxx - sx * sx;
    const double slope = den > 1e-9 ? (n * sxy - sx * sy) / den : 0;
    return (sy - slope * sx) / n;
}

void torvik::predict_scroll(float& dx, float& dy) {
    dx = 0;
    dy = 0;
    if (!smoothing_draw) return;
    const int x = tiles.tile_ram[0x5002] & 0x1FF;
    const int y = tiles.tile_ram[0x5006] & 0x3FF;
    const double fx = double(x) - fit(x, 512);
    const double fy = fit(y, 1024) - double(y);
    if (std::fabs(fx) > max_step || std::fabs(fy) > max_step) return;
    dx = float(fx);
    dy = float(fy);
}
