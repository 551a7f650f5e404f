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

inline float channel(uint32_t p, int ch) { return float((p >> (16 - 8 * ch)) & 0xFF); }

inline uint32_t to_byte(float sum) {
    return uint32_t(std::clamp(int(sum + 0.5f), 0, 255));
}

}  // namespace

void torvik::set_background_filter(int on) {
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

    // Pass 1: every image row widened to W, as floats.
    const size_t stride = size_t(W) * channels;
    std::vector<float> wide(stride * size_t(ih));
    row_pool::run(ih, [&](int first, int last) {
        for (int y = first; y < last; y++) {
            const uint32_t* in = image + size_t(y) * size_t(iw);
            float* out = &wide[size_t(y) * stride];
            for (int x = 0; x < W; x++) {
                const auto* tap = &across.taps[size_t(across.start[size_t(x)])];
                float r = 0, g = 0, b = 0;
                for (int n = across.count[size_t(x)]; n > 0; n--, tap++) {
                    const uint32_t p = in[tap->source];
                    r += tap->weight * channel(p, 0);
                    g += tap->weight * channel(p, 1);
                    b += tap->weight * channel(p, 2);
                }
                out[3 * x] = r;
                out[3 * x + 1] = g;
                out[3 * x + 2] = b;
            }
        }
    });

    // Pass 2: each output row a weighted sum of widened rows.
    row_pool::run(H, [&](int first, int last) {
        std::vector<float> sum(stride);
        for (int y = first; y < last; y++) {
            std::fill(sum.begin(), sum.end(), 0.0f);
            const auto* tap = &down.taps[size_t(down.start[size_t(y)])];
            for (int n = down.count[size_t(y)]; n > 0; n--, tap++) {
                const float* in = &wide[size_t(tap->source) * stride];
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
