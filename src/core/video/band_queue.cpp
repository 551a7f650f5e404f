// Queueing the steps of a deferred picture, the hand-over of the layer
// buffer between the board and the copies waiting for the sweep, and the
// ends of a deferred picture: flushed, finished with a band sink, or
// abandoned after a throw.
#include "band_queue.h"

#include "invariant.h"
#include "scope_exit.h"

#include <utility>

namespace {

constexpr int H = torvik::native_height;

band_step& next_step(band_queue& q) {
    if (q.count == int(q.steps.size())) q.steps.emplace_back();
    return q.steps[size_t(q.count++)];
}

// Runs every queued step; whichever way the sweep ends, the queue is empty
// afterwards and the board's layer buffer holds the last layer queued again
// (draw_screen_sides reads it there). Returns the rows `finished` took.
int run_and_restore(torvik& b, bitmap_rgb32& dst, row_step finished, void* context) {
    band_queue& q = b.composition.queue;
    band_step* last = nullptr;
    for (int k = q.count - 1; k >= 0 && !last; k--) {
        band_step& s = q.steps[size_t(k)];
        if ((s.kind == band_step::block || s.kind == band_step::shifted) && s.src == &s.own) last = &s;
    }
    const scope_exit restore([&b, &q, last] {
        q.count = 0;
        q.rows_differ = false;
        if (!last) return;
        std::swap(last->own, b.layer_buffer);
        b.composition.layer_in_buffer = last->layer;
    });
    return sweep_bands(b, q, dst, finished, context);
}

}  // namespace

bool defer_band_steps(torvik& b, const bitmap_rgb32& dst) {
    band_queue& q = b.composition.queue;
    invariant(q.count == 0, "a picture starts with an empty band queue");
    q.deferring = dst.height == b.render_factor * H && (b.render_factor > 1 || b.margin > 0);
    return q.deferring;
}

void run_unless_deferring(torvik& b, bitmap_rgb32& dst) {
    if (!b.composition.queue.deferring) run_and_restore(b, dst, nullptr, nullptr);
}

bool steps_waiting(const torvik& b) {
    const band_queue& q = b.composition.queue;
    return q.deferring && q.count > 0;
}

void queue_fill(torvik& b, bitmap_rgb32& dst, const rectangle& clip, uint32_t colour) {
    band_step& s = next_step(b.composition.queue);
    s.kind = band_step::fill;
    s.clip = clip;
    s.colour = colour;
    run_unless_deferring(b, dst);
}

void queue_rows(torvik& b, bitmap_rgb32& dst, row_step step, void* context, row_test writes) {
    band_queue& q = b.composition.queue;
    band_step& s = next_step(q);
    s.kind = band_step::rows;
    s.src = nullptr;
    s.step = step;
    s.context = context;
    s.writes = writes;
    q.rows_differ = true;
    run_unless_deferring(b, dst);
}

band_step& queue_layer_copy(torvik& b, band_step::kind_t kind, bool stretch, bool covers_output) {
    band_queue& q = b.composition.queue;
    if (covers_output) {  // whatever waits would only be overwritten
        q.count = 0;
        q.rows_differ = false;
    }
    // A stretched copy works out the first output row of each native row
    // and copies it over the others (band_sweep.cpp): right only while the
    // output rows of a native row are still alike. Composition queues the
    // stretched (opaque background) layers before any shifted copy or row
    // step, which is what keeps them so.
    if (kind == band_step::block && stretch)
        invariant(!q.rows_differ, "stretched copies come before any step that makes output rows differ");
    band_step& s = next_step(q);
    s.kind = kind;
    s.layer = b.composition.layer_in_buffer;
    s.stretch = stretch;
    if (kind == band_step::shifted) q.rows_differ = true;
    if (q.deferring) {
        std::swap(s.own, b.layer_buffer);
        s.src = &s.own;
        b.composition.layer_in_buffer = -1;
    } else {
        s.src = &b.layer_buffer;
    }
    return s;
}

void flush_band_steps(torvik& b, bitmap_rgb32& dst) {
    if (b.composition.queue.count == 0) return;
    run_and_restore(b, dst, nullptr, nullptr);
}

void end_band_steps(torvik& b, bitmap_rgb32& dst) {
    flush_band_steps(b, dst);
    b.composition.queue.deferring = false;
}

bool end_band_steps(torvik& b, bitmap_rgb32& dst, row_step finished, void* context) {
    band_queue& q = b.composition.queue;
    if (!q.deferring || !finished) {
        end_band_steps(b, dst);
        return false;
    }
    const int fed = run_and_restore(b, dst, finished, context);
    q.deferring = false;
    invariant(fed == dst.height, "the band sink takes every output row once");
    return true;
}

void abandon_band_steps(torvik& b) {
    band_queue& q = b.composition.queue;
    q.count = 0;
    q.deferring = false;
    q.rows_differ = false;
}
