// Resampling kernels: box for reductions, nearest, linear and Catmull-Rom for
// enlargements, each tap's position measured from pixel centres.
#include "resample_kernel.h"

#include <algorithm>
#include <cmath>

// Sizes below 1 give an empty kernel. Destination centre i maps to source position (i+0.5)*s.
resample_kernel make_resample_kernel(int src, int dst, bool wrap, int type) {
    resample_kernel k;
    if (src < 1 || dst < 1) return k;
    k.start.resize(size_t(dst));
    k.count.resize(size_t(dst));
    const double s = double(src) / double(dst);
    auto add = [&](double weight, double at) {
        const long j = long(at);
        // C++ % keeps the sign, so src is added and the mod taken again: j=-1 with src=10 gives 9.
        const long index = wrap ? (src + j % src) % src : std::clamp(j, 0L, long(src - 1));
        k.taps.push_back({float(weight), int(index)});
    };
    for (int i = 0; i < dst; i++) {
        k.start[size_t(i)] = int(k.taps.size());
        const double c = (i + 0.5) * s;
        if (type == resample_kernel::nearest) {
            add(1.0, std::floor(c));
        } else if (s > 1) {
            // A reduction weights each source sample by its overlap with [i*s, (i+1)*s) over s.
            // For s=2.5 and i=0 the taps are 0.4, 0.4 and 0.2.
            const double lo = i * s, hi = (i + 1) * s;
            for (double j = std::floor(lo); j <= std::ceil(hi) - 1; j++) {
                const double w = (std::min(j + 1, hi) - std::max(j, lo)) / s;
                if (w > 0) add(w, j);
            }
        } else if (type == resample_kernel::cubic) {
            const double u = c - 0.5, o = std::floor(u), t = u - o;
            add(((-0.5 * t + 1) * t - 0.5) * t, o - 1);
            add((1.5 * t - 2.5) * t * t + 1, o);
            add(((2 - 1.5 * t) * t + 0.5) * t, o + 1);
            add((0.5 * t - 0.5) * t * t, o + 2);
        } else {
            double u = c - 0.5;
            // Without wrap, u is clamped so that both taps start in range; add clamps o+1.
            if (!wrap) u = std::clamp(u, 0.0, double(src - 1));
            const double o = std::floor(u), t = u - o;
            add(1 - t, o);
            add(t, o + 1);
        }
        k.count[size_t(i)] = int(k.taps.size()) - k.start[size_t(i)];
    }
    return k;
}
