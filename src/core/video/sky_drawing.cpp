// A recognised sky drawn over the whole picture width in place of layer 4:
// rows of the scaled image placed by where tilemap 2 shows the sky's band,
// the fill colours of its first and last rows above and below it.
#include "row_pool.h"
#include "sky_signature.h"
#include "torvik.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace {

constexpr uint32_t no_id = 0xFFFFFFFF;
constexpr int band_top = 48;  // the sky's tile row 0 is tilemap row 6

// The commonest of every fourth pixel of one scaled row; ties go to the
// colour met first.
uint32_t commonest(const uint32_t* row, int width) {
    if (width <= 0) return 0;
    std::unordered_map<uint32_t, int> counts;
    uint32_t best = row[0];
    int most = 0;
    for (int x = 0; x < width; x += 4) {
        const int n = ++counts[row[x]];
        if (n > most) most = n, best = row[x];
    }
    return best;
}

}  // namespace

void torvik::draw_sky(bitmap_rgb32& dst, float dx, float dy) {
    static const bool log_sky = std::getenv("QN_LOG_SKY") != nullptr;
    const sky_art* sky = current_sky_art;
    if (!sky) return;
    const int f = render_factor, m = margin, L = layer_buffer.width;
    if (scaled_for != sky || scaled_factor != f) scale_sky(*sky);
    const int W = f * 8 * sky_columns, H = f * sky->tile_rows * 8;
    if (layer_ids.size() < size_t(L) * size_t(native_height) || m + 248 >= L) return;
    const uint32_t* centre = layer_ids.data() + m + 248;

    // The first row whose centre shows the sky's band fixes the vertical place.
    int anchor = -1, g = 0;
    for (int y = 0; y < native_height && anchor < 0; y++) {
        const uint32_t id = centre[size_t(y) * size_t(L)];
        if (id == no_id || (id >> 18) != 2) continue;
        const int band_row = int((id >> 9) & 0x1FF) - band_top;
        if (band_row >= 0 && band_row < sky->tile_rows * 8) anchor = y, g = band_row;
    }
    if (anchor < 0 || W <= 0 || H <= 0) return;

    const long shift = std::lroundf((float(sky_offset) + dx - float(m)) * float(f));
    const int x0 = int((W + shift % W) % W);
    if (log_sky)
        std::fprintf(stderr, "K %.3f base %d dx %.3f x %.3f dy %.3f\n", display_k, sky_offset, double(dx),
                     double(float(sky_offset) + dx), double(dy));
    const long y0 = std::lroundf(float(f) * dy) + long(g - anchor) * f;

    if (colours_for != sky || colours_factor != f) {
        sky_top_colour = commonest(scaled_sky.data(), W);
        sky_bottom_colour = commonest(scaled_sky.data() + size_t(H - 1) * size_t(W), W);
        colours_for = sky;
        colours_factor = f;
    }

    const int rows = std::min(f * native_height, dst.height);
    const int width = dst.width;
    row_pool::run(rows, [&](int first, int last) {
        for (int i = first; i < last; i++) {
            const float at = std::floor((dy * float(f) + float(i)) / float(f));
            const int native = at > 0 ? int(std::min(at, float(native_height - 1))) : 0;
            if (centre[size_t(native) * size_t(L)] == no_id) continue;  // tiles and polygons stay
            uint32_t* out = dst.row(i);
            const long e = i + y0;
            if (e < 0 || e >= H) {
                std::fill(out, out + width, e < 0 ? sky_top_colour : sky_bottom_colour);
                continue;
            }
            const uint32_t* src = scaled_sky.data() + size_t(e) * size_t(W);
            for (int j = 0, x = x0; j < width; x = 0) {
                const int n = std::min(W - x, width - j);
                std::copy(src + x, src + x + n, out + j);
                j += n;
            }
        }
    }, width);
}
