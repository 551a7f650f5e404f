// The fixed pools of points and quads, the depth sort and the flush that
// hands a batch to the rasteriser.
#include "polygon_pipeline.h"
#include "scope_exit.h"

#include <cstdlib>
#include <new>

namespace {

// calloc: the pools start zeroed without touching every page up front.
template <class T>
std::unique_ptr<T[], void (*)(void*)> zeroed_pool(size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (!p) throw std::bad_alloc();
    return {static_cast<T*>(p), std::free};
}

// Larger depth first; equal depths keep creation order. NaN depths are
// replaced before sorting, so this is a strict order.
int compare_quads(const void* a, const void* b) {
    const torvik::quad* qa = *static_cast<torvik::quad* const*>(a);
    const torvik::quad* qb = *static_cast<torvik::quad* const*>(b);
    if (qa->depth > qb->depth) return -1;
    if (qa->depth < qb->depth) return 1;
    return qa < qb ? -1 : (qa > qb ? 1 : 0);
}

}  // namespace

void torvik::video_start() {
    view = view_t{};
    polygon_ram.assign(0x400000, 0);
    colour_table.assign(0xC0000, 0);
    if (!points) points = zeroed_pool<point_t>(point_pool_size);
    if (!quads) quads = zeroed_pool<quad>(quad_pool_size);
    if (!quad_order) quad_order = zeroed_pool<quad*>(quad_pool_size);
    point_cursor = 0;
    quad_end = 0;
    pool_full = false;
    picture_points = 0;
    carried_depth = 0;
    list_control = 0;
    list_control2 = 0;
}

torvik::point_t* torvik::new_point() {
    if (point_cursor >= point_pool_size || picture_points >= picture_point_cap) {
        pool_full = true;
        return nullptr;
    }
    picture_points++;
    return &points[point_cursor++];
}

torvik::quad* torvik::new_quad() {
    if (quad_end >= quad_pool_size) {
        pool_full = true;
        return nullptr;
    }
    return &quads[quad_end++];
}

void torvik::sort_quads() {
    for (size_t i = 0; i < quad_end; i++) {
        quad* q = &quads[i];
        if (q->depth != q->depth) q->depth = 0;
        quad_order[i] = q;
    }
    std::qsort(quad_order.get(), quad_end, sizeof(quad*), compare_quads);
}

void torvik::flush_quads(bitmap_rgb32& dst, const rectangle& clip) {
    // The batch is gone however drawing ends: a throw (passed on by the
    // pool) carries none of its quads into the next batch.
    const scope_exit emptied([this] {
        quad_end = 0;
        point_cursor = 0;
    });
    sort_quads();
    draw_quads(dst, clip);
}
