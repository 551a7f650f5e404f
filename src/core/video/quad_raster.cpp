// The batch drawer: far-to-near over the sorted quads, row-parallel on the
// row pool (every slice walks the whole batch, so painter's order holds in
// each row), or serially when asked to or when a pixel is being picked.
#include "quad_raster.h"

#include "polygon_pipeline.h"
#include "row_pool.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

bool factor_above_one = false;
bool own_raster_rules = false;
int touched_min = 0x40000000;
int touched_max = -1;

thread_local raster_thread_state tl_raster;
shadow_depth_t shadow_depth;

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

void prepare_shadow_depth(const torvik& board, const bitmap_rgb32& dst, const torvik::view_t& v) {
    shadow_depth_t& s = shadow_depth;
    s.pitch = dst.width;
    const size_t need = size_t(dst.width) * size_t(dst.height);
    if (s.quad_ids.size() < need) s.quad_ids.resize(need);
    s.receives.assign(board.quad_end, 0);
    for (size_t i = 0; i < board.quad_end; i++) s.receives[i] = (board.quad_order[i]->object & 0x780000) == 0;
    const int x0 = std::max(v.clip_min_x, 0);
    for (int y = v.clip_min_y; y <= v.clip_max_y; y++)
        if (x0 <= v.clip_max_x)
            std::fill_n(s.quad_ids.begin() + std::ptrdiff_t(size_t(y) * size_t(s.pitch) + size_t(x0)),
                        v.clip_max_x - x0 + 1, 0u);
    s.mode = 1;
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

    // The view's clip box, held to the caller's clip and to the bitmap.
    const int saved[4] = {view.clip_min_x, view.clip_max_x, view.clip_min_y, view.clip_max_y};
    view.clip_min_x = std::max({view.clip_min_x, clip.min_x, 0});
    view.clip_max_x = std::min({view.clip_max_x, clip.max_x, dst.width - 1});
    view.clip_min_y = std::max({view.clip_min_y, clip.min_y, 0});
    view.clip_max_y = std::min({view.clip_max_y, clip.max_y, dst.height - 1});

    const bool pick = picking(*this, dst);
    const polygon_switches& sw = polygon_switch_state();
    const bool shadows = own_raster_rules && factor_above_one && !sw.no_shadow_depth;
    if (shadows) prepare_shadow_depth(*this, dst, view);

    int serial_count = n;
    const int rows = view.clip_max_y - view.clip_min_y + 1;
    if (own_raster_rules && !pick && !sw.serial_polys && n > 0 && rows > 0) {
        const view_t whole = view;
        const rectangle box{whole.clip_min_x, whole.clip_max_x, whole.clip_min_y, whole.clip_max_y};
        std::mutex merge;
        const row_pool::job_t job = [&](int first, int last) {
            view_t slice = whole;
            slice.clip_min_y = whole.clip_min_y + first;
            slice.clip_max_y = whole.clip_min_y + last - 1;
            raster_thread_state& t = tl_raster;
            t = raster_thread_state{};
            t.in_slice = true;
            t.clip = box;
            t.slice_first = slice.clip_min_y;
            t.slice_last = slice.clip_max_y;
            for (int i = 0; i < n; i++) {
                t.quad_index = i;
                t.shadow = shadows && is_shadow(*quad_order[size_t(i)]);
                draw_quad(*this, dst, slice, *quad_order[size_t(i)]);
            }
            const raster_thread_state done = t;
            t = raster_thread_state{};
            std::lock_guard<std::mutex> lock(merge);
            merge_touched(done);
        };
        if (raster_pool) raster_pool->run_job(rows, job);
        else row_pool::run(rows, job);
        serial_count = 0;
    }

    raster_thread_state& t = tl_raster;
    t.touched_min = 0x40000000;
    t.touched_max = -1;
    const polygon_switches& ps = polygon_switch_state();
    for (int i = 0; i < serial_count; i++) {
        const quad& q = *quad_order[size_t(i)];
        t.quad_index = i;
        t.shadow = shadows && is_shadow(q);
        if (pick) {
            const uint32_t before = dst.row(ps.pick_y)[ps.pick_x];
            draw_quad(*this, dst, view, q);
            if (dst.row(ps.pick_y)[ps.pick_x] != before) pick_report(q, i, n);
        } else {
            draw_quad(*this, dst, view, q);
        }
    }

    view.clip_min_x = saved[0];
    view.clip_max_x = saved[1];
    view.clip_min_y = saved[2];
    view.clip_max_y = saved[3];
    merge_touched(t);
    shadow_depth.mode = 0;
    t.shadow = false;
}
