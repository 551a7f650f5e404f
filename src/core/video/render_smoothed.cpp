// A presented picture between two emulated frames: the newer snapshot drawn
// with each matched group's matrix interpolated from the older one, or one
// of the two unchanged when they do not correspond.
#include "scope_exit.h"
#include "torvik.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

void torvik::render_smoothed(double r) {
    static const bool log_smooth = std::getenv("QN_LOG_SMOOTH") != nullptr;
    display_k = r - 2;
    if (current.empty()) {
        // Without a snapshot nothing moves between frames: the picture of
        // this frame is already in the output.
        if (composed_at != int64_t(frame_count)) redraw();
        return;
    }
    const int64_t b = current.frame;
    if (!previous.empty() && previous.frame < b) {
        const double a = double(previous.frame);
        blend = float(std::clamp((r - double(b)) / (double(b) - a), 0.0, 1.0));
    } else {
        blend = 1.0f;
    }
    smoothing_draw = true;
    unmatched = jumps = blended_count = 0;
    match_snapshots();

    if (mismatch) last_mismatch = b;
    if (mismatch && blend < 1.0f) {
        show_previous = true;
    } else {
        show_previous = false;
        // Right after a cut, a scroll jump means the two lists belong to
        // different scenes: keep the last picture rather than mix them.
        if (last_mismatch >= 0 && r < double(last_mismatch + 6) && scroll_jumped()) {
            smoothing_draw = false;
            blend = 1.0f;
            return;
        }
    }

    // However the picture ends (composition may throw), the board goes back
    // to drawing the live list, and the list state the host reads is what
    // it was before this picture.
    const scope_exit restore([this, busy = list_busy, drawn = quads_drawn] {
        smoothing_list = nullptr;
        list_busy = busy;
        quads_drawn = drawn;
        smoothing_draw = false;
        show_previous = false;
        blend = 1.0f;
    });
    smoothing_list = (show_previous ? previous : current).list.data();
    smoothed_matrix = [this](int g) { return smoothed_group(g); };
    redraw();
    if (log_smooth && blend < 1.0f)
        std::fprintf(stderr, "R %.2f a=%.2f unmatched %d jumped %d blended %d\n", r, double(blend), unmatched,
                     jumps, blended_count);
}
