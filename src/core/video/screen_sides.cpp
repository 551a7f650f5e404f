// A title or select backdrop in the side margins of a 4:3 screen, its colours
// pulled towards the picture's own edges so the seam does not show.
#include "row_pool.h"
#include "torvik.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int edge_columns = 8;
constexpr double centre = torvik::native_width / 2.0;

using gains_t = std::array<double, 3>;

gains_t gains_from(const std::array<int64_t, 3>& picture, const std::array<int64_t, 3>& art) {
    gains_t g{};
    for (int ch = 0; ch < 3; ch++) {
        const double v = art[ch] ? double(picture[ch]) / double(art[ch]) : 1.0;
        g[ch] = (art[ch] == 0 || std::fabs(v - 1.0) < 0.08) ? 1.0 : std::clamp(v, 0.0, 2.0);
    }
    return g;
}

inline int64_t channel(uint32_t p, int ch) { return (p >> (16 - 8 * ch)) & 0xFF; }

}  // namespace

void torvik::draw_screen_sides(bitmap_rgb32& dst) {
    const backdrop_art* art = current_backdrop;
    if (!art || art->width < 1 || art->height < 1 ||
        uint64_t(art->pixels.size()) < uint64_t(art->width) * uint64_t(art->height))
        return;
    const int aw = art->width, ah = art->height, f = render_factor, m = margin;
    const double k = double(ah) / double(native_height);  // art pixels per native row
    auto art_row = [&](double native_y) { return std::clamp(int(native_y * k), 0, ah - 1); };
    auto art_column = [&](double native_x) { return std::clamp(int((native_x - centre) * k + aw * 0.5), 0, aw - 1); };
    auto art_at = [&](int row, int column) { return art->pixels[size_t(row) * size_t(aw) + size_t(column)]; };

    // Left and right gains from the layer buffer's edge columns against the
    // art just outside them, mirrored. The buffer holds layer 4 here:
    // composition flushes the band queue first, which gives the buffer back
    // holding the last layer queued (it checks that).
    gains_t gains[2] = {{1, 1, 1}, {1, 1, 1}};
    if (layer_buffer.width >= m + native_width && layer_buffer.height >= native_height) {
        for (int side = 0; side < 2; side++) {
            std::array<int64_t, 3> picture{}, outside{};
            for (int y = 0; y < native_height; y += 2) {
                const uint32_t* row = layer_buffer.row(y);
                const int ar = art_row(y + 0.5);
                for (int i = 0; i < edge_columns; i++) {
                    const int x = side ? native_width - 1 - i : i;
                    const uint32_t p = row[m + x];
                    if (p == empty_pixel) continue;
                    const double mirrored = side ? 2.0 * native_width - 0.5 - x : -0.5 - x;
                    const uint32_t a = art_at(ar, art_column(mirrored));
                    for (int ch = 0; ch < 3; ch++) picture[ch] += channel(p, ch), outside[ch] += channel(a, ch);
                }
            }
            gains[side] = gains_from(picture, outside);
        }
    }

    const int width = dst.width;
    const int middle_first = std::min(width, f * m), middle_end = std::min(width, f * (m + native_width));
    std::vector<int> columns(static_cast<size_t>(width));
    for (int j = 0; j < width; j++) columns[size_t(j)] = art_column((j + 0.5) / f - m);
    row_pool::run(std::min(f * native_height, dst.height), [&](int first, int last) {
        for (int i = first; i < last; i++) {
            const int ar = art_row((i + 0.5) / f);
            uint32_t* out = dst.row(i);
            auto fill = [&](int from, int to, const gains_t& g) {
                for (int j = from; j < to; j++) {
                    const uint32_t a = art_at(ar, columns[size_t(j)]);
                    uint32_t p = 0;
                    for (int ch = 0; ch < 3; ch++)
                        p |= uint32_t(std::min(255, int(double(channel(a, ch)) * g[ch] + 0.5))) << (16 - 8 * ch);
                    out[j] = p;
                }
            };
            fill(0, middle_first, gains[0]);
            fill(middle_end, width, gains[1]);
        }
    }, 4L * (middle_first + width - middle_end));
}
