// A sky image brought to the render factor once per (sky, factor, filter):
// host art smoothly, captured pixel art either crisp or softened and then
// enlarged with a cubic.
#include "resample_kernel.h"
#include "row_pool.h"
#include "sky_signature.h"
#include "torvik.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int channels = 3;
constexpr size_t widened_budget = size_t(256) << 20;  // bytes of widened float rows at a time

inline float channel(uint32_t p, int ch) { return float((p >> (16 - 8 * ch)) & 0xFF); }

inline uint32_t to_byte(float sum) {
    return uint32_t(std::clamp(int(sum + 0.5f), 0, 255));
}

}  // namespace

void torvik::set_background_filter(int on) {
    composed_at = -1;
    background_filter = on;
    scaled_for = nullptr;
}

void torvik::scale_sky(const sky_art& sky) {
    const int f = render_factor;
    const int W = f * 8 * sky_columns, H = f * sky.tile_rows * 8;
    scaled_sky.assign(size_t(W) * size_t(H), 0);
    colours_for = nullptr;
    scaled_for = &sky;
    scaled_factor = f;
    const int iw = sky.width, ih = sky.height;
    if (iw < 1 || ih < 1 || H < 1 || uint64_t(sky.pixels.size()) < uint64_t(iw) * uint64_t(ih)) return;

    int type = resample_kernel::linear;
    std::vector<uint32_t> softened;
    const uint32_t* image = sky.pixels.data();
    if (sky.captured) {
        type = background_filter ? resample_kernel::cubic : resample_kernel::nearest;
        if (background_filter) {
            softened = soften(sky.pixels, iw, ih);
            image = softened.data();
        }
    }
    const resample_kernel across = make_resample_kernel(iw, W, true, type);
    const resample_kernel down = make_resample_kernel(ih, H, false, type);

    // Widened rows are kept as floats for one band of output rows at a time:
    // each band widens just the image rows its taps reach, so a tall image
    // never needs all of them at once. Sky-sized art is a single band.
    const size_t stride = size_t(W) * channels;
    const int band_limit = int(std::max<size_t>(1, widened_budget / (stride * sizeof(float))));
    auto reach = [&](int y, int& lo, int& hi) {
        const auto* tap = &down.taps[size_t(down.start[size_t(y)])];
        for (int n = down.count[size_t(y)]; n > 0; n--, tap++) lo = std::min(lo, tap->source), hi = std::max(hi, tap->source);
    };
    std::vector<float> wide;
    for (int y0 = 0, y1; y0 < H; y0 = y1) {
        int lo = ih, hi = -1;
        reach(y0, lo, hi);
        for (y1 = y0 + 1; y1 < H; y1++) {
            int a = lo, b = hi;
            reach(y1, a, b);
            if (b - a + 1 > band_limit) break;
            lo = a, hi = b;
        }
        wide.resize(stride * size_t(hi - lo + 1));

        // Pass 1: the image rows lo..hi widened to W.
        row_pool::run(hi - lo + 1, [&](int first, int last) {
            for (int r = first; r < last; r++) {
                const uint32_t* in = image + size_t(lo + r) * size_t(iw);
                float* out = &wide[size_t(r) * stride];
                for (int x = 0; x < W; x++) {
                    const auto* tap = &across.taps[size_t(across.start[size_t(x)])];
                    float red = 0, green = 0, blue = 0;
                    for (int n = across.count[size_t(x)]; n > 0; n--, tap++) {
                        const uint32_t p = in[tap->source];
                        red += tap->weight * channel(p, 0);
                        green += tap->weight * channel(p, 1);
                        blue += tap->weight * channel(p, 2);
                    }
                    out[3 * x] = red;
                    out[3 * x + 1] = green;
                    out[3 * x + 2] = blue;
                }
            }
        });

        // Pass 2: each output row of the band a weighted sum of widened rows.
        row_pool::run(y1 - y0, [&](int first, int last) {
            std::vector<float> sum(stride);
            for (int y = y0 + first; y < y0 + last; y++) {
                std::fill(sum.begin(), sum.end(), 0.0f);
                const auto* tap = &down.taps[size_t(down.start[size_t(y)])];
                for (int n = down.count[size_t(y)]; n > 0; n--, tap++) {
                    const float* in = &wide[size_t(tap->source - lo) * stride];
                    const float w = tap->weight;
                    for (size_t i = 0; i < stride; i++) sum[i] += w * in[i];
                }
                uint32_t* out = &scaled_sky[size_t(y) * size_t(W)];
                for (int x = 0; x < W; x++)
                    out[x] = to_byte(sum[size_t(3 * x)]) << 16 | to_byte(sum[size_t(3 * x + 1)]) << 8 |
                             to_byte(sum[size_t(3 * x + 2)]);
            }
        });
    }
}

// A small Gaussian (sigma 0.6) across, wrapping like the sky, then down,
// clamped at the top and bottom.
std::vector<uint32_t> torvik::soften(const std::vector<uint32_t>& pixels, int width, int height) {
    if (width < 1 || height < 1 || uint64_t(pixels.size()) < uint64_t(width) * uint64_t(height)) return pixels;
    float weights[5];
    float total = 0;
    for (int k = 0; k < 5; k++) total += weights[k] = std::exp(-float((k - 2) * (k - 2)) / (2.0f * 0.36f));
    for (float& w : weights) w /= total;

    auto blur = [&](const uint32_t* const* taps) {
        float r = 0, g = 0, b = 0;
        for (int k = 0; k < 5; k++) {
            r += weights[k] * channel(*taps[k], 0);
            g += weights[k] * channel(*taps[k], 1);
            b += weights[k] * channel(*taps[k], 2);
        }
        return uint32_t(r + 0.5f) << 16 | uint32_t(g + 0.5f) << 8 | uint32_t(b + 0.5f);
    };
    std::vector<uint32_t> across(pixels.size()), result(pixels.size());
    const size_t w = size_t(width);
    row_pool::run(height, [&](int first, int last) {
        for (int y = first; y < last; y++) {
            const uint32_t* in = &pixels[size_t(y) * w];
            for (int x = 0; x < width; x++) {
                const uint32_t* taps[5];
                for (int k = 0; k < 5; k++) taps[k] = in + ((x + k - 2) % width + width) % width;
                across[size_t(y) * w + size_t(x)] = blur(taps);
            }
        }
    });
    row_pool::run(height, [&](int first, int last) {
        for (int y = first; y < last; y++) {
            for (int x = 0; x < width; x++) {
                const uint32_t* taps[5];
                for (int k = 0; k < 5; k++) taps[k] = &across[size_t(std::clamp(y + k - 2, 0, height - 1)) * w + size_t(x)];
                result[size_t(y) * w + size_t(x)] = blur(taps);
            }
        }
    });
    return result;
}
