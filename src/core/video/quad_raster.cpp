// The batch drawer: far-to-near over the sorted quads, row-parallel on the
// row pool (every slice walks the whole batch, so painter's order holds in
// each row), or serially when asked to or when a pixel is being picked.
#include "quad_raster.h"

#include "band_queue.h"
#include "polygon_pipeline.h"
#include "row_pool.h"
#include "scope_exit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

shadow_depth_t shadow_depth;

raster_thread_state& raster_thread() {
    thread_local raster_thread_state state;
    return state;
}

namespace {

bool is_shadow(const torvik::quad& q) { return (q.colour & 0x1000000) && (q.object & 0x780000); }

void merge_touched(const raster_thread_state& s) {
    touched_min = std::min(touched_min, s.touched_min);
    touched_max = std::max(touched_max, s.touched_max);
}

// QN_PICK "x,y,frame": parsed until it gives a column.
bool picking(const torvik& board, const bitmap_rgb32& dst) {
    polygon_switches& sw = polygon_switch_state();
    if (sw.pick_x < 0 && sw.pick) std::sscanf(sw.pick, "%d,%d,%d", &sw.pick_x, &sw.pick_y, &sw.pick_frame);
    return sw.pick_x >= 0 && sw.pick_y >= 0 && sw.pick_frame >= 0 &&
           board.frame_count == uint64_t(sw.pick_frame) && sw.pick_x < dst.width && sw.pick_y < dst.height;
}

void clear_quad_ids(const torvik::view_t& v, int y0, int y1) {
    shadow_depth_t& s = shadow_depth;
    const int x0 = std::max(v.clip_min_x, 0);
    if (x0 > v.clip_max_x) return;
    for (int y = y0; y <= y1; y++)
        std::fill_n(s.quad_ids.begin() + std::ptrdiff_t(size_t(y) * size_t(s.pitch) + size_t(x0)),
                    v.clip_max_x - x0 + 1, 0u);
}

bool receives_shadows(const torvik::quad& q) { return (q.object & 0x780000) == 0; }

// The quad-id buffer covers the output; for the serial path the receiving
// quads are noted and the buffer cleared over the clip box here, while the
// row slices clear their own bands as they reach them.
void prepare_shadow_depth(const torvik& board, const bitmap_rgb32& dst, const torvik::view_t& v, bool serial) {
    shadow_depth_t& s = shadow_depth;
    s.pitch = dst.width;
    const size_t need = size_t(dst.width) * size_t(dst.height);
    if (s.quad_ids.size() < need) s.quad_ids.resize(need);
    if (serial) {
        s.receives.resize(board.quad_end);
        for (size_t i = 0; i < board.quad_end; i++) s.receives[i] = receives_shadows(*board.quad_order[i]);
        clear_quad_ids(v, v.clip_min_y, v.clip_max_y);
    }
}

}  // namespace

// Copies the corners out (spread over the pool: the point reads are the slow
// part) and notes the rows each quad can write.
void row_bins::snapshot(const torvik& board, const torvik_view& v, int n, int width, uint8_t* receives) {
    const int rows = v.clip_max_y - v.clip_min_y + 1;
    quads.resize(size_t(n));
    lo.resize(size_t(n));
    hi.resize(size_t(n));
    const auto job = [&](int first, int last) {
        for (int i = first; i < last; i++) {
            raster_quad& q = quads[size_t(i)];
            const torvik::quad& source = *board.quad_order[size_t(i)];
            snapshot_quad(source, q);
            if (receives) receives[i] = receives_shadows(source);
            float top = q.fy[0], bottom = q.fy[0];
            int stop = q.sy[0], sbottom = q.sy[0];
            bool nan = false;
            for (int k = 0; k < 4; k++) {
                nan |= q.fy[k] != q.fy[k];
                top = std::fmin(top, q.fy[k]);
                bottom = std::fmax(bottom, q.fy[k]);
                stop = std::min(stop, q.sy[k]);
                sbottom = std::max(sbottom, q.sy[k]);
            }
            // Every row the quad can write, with a row to spare either side.
            int r0 = std::min(clamp_to_int(std::floor(top)), stop) - 1 - v.clip_min_y;
            int r1 = std::max(clamp_to_int(std::ceil(bottom)), sbottom) + 1 - v.clip_min_y;
            if (nan) {
                r0 = 0;
                r1 = rows - 1;
            }
            lo[size_t(i)] = std::max(r0, 0);
            hi[size_t(i)] = std::min(r1, rows - 1);
        }
    };
    row_pool::run(n, job, 256);  // a quad's corners cost about as much as a few hundred pixels

    // A line is walked whole in every band it reaches. Many long lines would
    // cost more than the bands save: then each slice is one band.
    band = std::max(8, (1 << 16) / std::max(width, 1));
    int64_t line_steps = 0;
    for (int i = 0; i < n; i++) {
        const raster_quad& q = quads[size_t(i)];
        const int e = line_end(q);
        if (e > 0)
            line_steps += std::max(std::abs(int64_t(q.sx[e]) - q.sx[0]), std::abs(int64_t(q.sy[e]) - q.sy[0])) *
                          ((hi[size_t(i)] - lo[size_t(i)]) / band + 1);
    }
    if (line_steps > (int64_t(1) << 23)) band = std::max(rows, 1);

    const int bands = (rows + band - 1) / band;
    start.assign(size_t(bands) + 1, 0);
    for (int i = 0; i < n; i++) {
        const int r0 = lo[size_t(i)], r1 = hi[size_t(i)];
        lo[size_t(i)] = r0 / band;
        hi[size_t(i)] = r0 <= r1 ? r1 / band : r0 / band - 1;
        for (int b = lo[size_t(i)]; b <= hi[size_t(i)]; b++) start[size_t(b) + 1]++;
    }
    for (int b = 0; b < bands; b++) start[size_t(b) + 1] += start[size_t(b)];
    items.resize(start[size_t(bands)]);
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < n; i++)
        for (int b = lo[size_t(i)]; b <= hi[size_t(i)]; b++) items[fill[size_t(b)]++] = uint32_t(i);
}

void raster_batch::take(const torvik& board, const bitmap_rgb32& dst, int n, bool with_shadows) {
    whole = board.view;
    box = {whole.clip_min_x, whole.clip_max_x, whole.clip_min_y, whole.clip_max_y};
    shadows = with_shadows;
    receives.resize(size_t(n));
    bins.snapshot(board, whole, n, dst.width, shadows ? receives.data() : nullptr);
}

void raster_batch::draw_rows(bitmap_rgb32& dst, int first, int last) const {
    torvik::view_t slice = whole;
    raster_thread_state& t = raster_thread();
    t = raster_thread_state{};
    t.in_slice = true;
    t.clip = box;
    t.shadow_depth = shadows;
    t.receives = receives.data();
    for (int b = first / bins.band; b * bins.band < last; b++) {
        slice.clip_min_y = whole.clip_min_y + std::max(first, b * bins.band);
        slice.clip_max_y = whole.clip_min_y + std::min(last, (b + 1) * bins.band) - 1;
        t.slice_first = slice.clip_min_y;
        t.slice_last = slice.clip_max_y;
        // Quad ids are read only by shadows, and in this band only by the
        // shadows drawn here: after the band's last one none are needed.
        const uint32_t begin = bins.start[size_t(b)], end = bins.start[size_t(b) + 1];
        uint32_t ids_until = begin;
        bool any_shadow = false;
        if (shadows)
            for (uint32_t k = begin; k < end; k++)
                if (bins.quads[bins.items[k]].shadow) {
                    ids_until = k;
                    any_shadow = true;
                }
        if (any_shadow) clear_quad_ids(whole, slice.clip_min_y, slice.clip_max_y);
        for (uint32_t k = begin; k < end; k++) {
            const raster_quad& q = bins.quads[bins.items[k]];
            t.quad_index = int(bins.items[k]);
            t.shadow = shadows && q.shadow;
            t.skip_ids = k >= ids_until;
            draw_raster_quad(dst, slice, q, t);
        }
    }
}

namespace {

// A recorded batch on output rows [y0, y1) of a band; the rows it tagged
// join the band's.
void batch_step(void* context, bitmap_rgb32& dst, int y0, int y1) {
    const raster_batch& bt = *static_cast<const raster_batch*>(context);
    const int first = std::max(y0, bt.whole.clip_min_y) - bt.whole.clip_min_y;
    const int last = std::min(y1, bt.whole.clip_max_y + 1) - bt.whole.clip_min_y;
    if (first >= last) return;
    bt.draw_rows(dst, first, last);
    raster_thread_state& t = raster_thread();
    band_tags_t& tags = band_tags();
    tags.min = std::min(tags.min, t.touched_min);
    tags.max = std::max(tags.max, t.touched_max);
    t = raster_thread_state{};
}

void pick_report(const torvik::quad& q, int i, int n) {
    std::fprintf(stderr, "pick: quad %d/%d obj %06x col %06x z %.2f:", i, n, unsigned(q.object),
                 unsigned(q.colour & 0xFFFFFF), double(q.depth));
    for (const torvik::point_t* p : q.p) std::fprintf(stderr, " (%d,%d z%.2f)", p->sx, p->sy, double(p->z));
    std::fputc('\n', stderr);
}

}  // namespace

void torvik::draw_quads(bitmap_rgb32& dst, const rectangle& clip) {
    const int n = int(quad_end);
    quads_counted += n;

    // The view's clip box, held to the caller's clip and to the bitmap, and
    // given back however drawing ends (the pool passes a job's throw on).
    const scope_exit held([this, x0 = view.clip_min_x, x1 = view.clip_max_x, y0 = view.clip_min_y,
                           y1 = view.clip_max_y] {
        view.clip_min_x = x0;
        view.clip_max_x = x1;
        view.clip_min_y = y0;
        view.clip_max_y = y1;
    });
    view.clip_min_x = std::max({view.clip_min_x, clip.min_x, 0});
    view.clip_max_x = std::min({view.clip_max_x, clip.max_x, dst.width - 1});
    view.clip_min_y = std::max({view.clip_min_y, clip.min_y, 0});
    view.clip_max_y = std::min({view.clip_max_y, clip.max_y, dst.height - 1});

    const bool pick = picking(*this, dst);
    const polygon_switches& sw = polygon_switch_state();
    const bool shadows = own_raster_rules && factor_above_one && !sw.no_shadow_depth;
    int serial_count = n;
    const int rows = view.clip_max_y - view.clip_min_y + 1;
    const bool parallel = own_raster_rules && !pick && !sw.serial_polys && n > 0 && rows > 0;
    if (shadows) prepare_shadow_depth(*this, dst, view, !parallel);
    raster_batches& batches = composition.batches;
    if (parallel && batches.deferring) {
        raster_batch& bt = batches.next();
        bt.take(*this, dst, n, shadows);
        queue_rows(*this, dst, batch_step, &bt);
        serial_count = 0;
    } else if (parallel) {
        const raster_batch& now = batches.now;
        batches.now.take(*this, dst, n, shadows);
        std::mutex merge;
        const auto job = [&](int first, int last) {
            now.draw_rows(dst, first, last);
            raster_thread_state& t = raster_thread();
            const raster_thread_state done = t;
            t = raster_thread_state{};
            std::lock_guard<std::mutex> lock(merge);
            merge_touched(done);
        };
        row_pool::run(rows, job, dst.width);
        serial_count = 0;
    }

    raster_thread_state& t = raster_thread();
    t.touched_min = 0x40000000;
    t.touched_max = -1;
    t.shadow_depth = shadows && serial_count > 0;
    t.receives = shadow_depth.receives.data();
    for (int i = 0; i < serial_count; i++) {
        const quad& q = *quad_order[size_t(i)];
        t.quad_index = i;
        t.shadow = shadows && is_shadow(q);
        if (pick) {
            const uint32_t before = dst.row(sw.pick_y)[sw.pick_x];
            draw_quad(*this, dst, view, q);
            if (dst.row(sw.pick_y)[sw.pick_x] != before) pick_report(q, i, n);
        } else {
            draw_quad(*this, dst, view, q);
        }
    }

    merge_touched(t);
    t.shadow = false;
    t.shadow_depth = false;
    t.receives = nullptr;
}

band_tags_t& band_tags() {
    thread_local band_tags_t tags;
    return tags;
}

bool polygon_batches_deferrable(const torvik& board, const bitmap_rgb32& dst) {
    polygon_switches& sw = polygon_switch_state();
    return own_raster_rules && !sw.serial_polys && !picking(board, dst);
}

void defer_polygon_batches(torvik& board, bool on) {
    raster_batches& batches = board.composition.batches;
    batches.deferring = on;
    if (on) batches.used = 0;
}
