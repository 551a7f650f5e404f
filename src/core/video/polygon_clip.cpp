// Clipping against the four side planes of the view pyramid, in the order
// top, bottom, left, right. A quad inside a plane passes on as it is; a cut
// quad becomes a quad, a triangle, or one of each (triangles repeat their
// last corner).
#include "polygon_pipeline.h"

namespace {

using point_t = torvik::point_t;

struct plane_t {
    bool (*outside)(const torvik::view_t&, const point_t&);
    bool on_y;  // the plane is y = k*z, else x = k*z
    float torvik::view_t::*factor;
};

const plane_t planes[4] = {
    {[](const torvik::view_t& v, const point_t& p) { return p.y > p.z * v.top; }, true, &torvik::view_t::top},
    {[](const torvik::view_t& v, const point_t& p) { return p.z * v.bottom > p.y; }, true,
     &torvik::view_t::bottom},
    {[](const torvik::view_t& v, const point_t& p) { return p.z * v.left > p.x; }, false,
     &torvik::view_t::left},
    {[](const torvik::view_t& v, const point_t& p) { return p.x > p.z * v.right; }, false,
     &torvik::view_t::right},
};

// The point where edge u-v meets plane k, taken from the pool and projected.
point_t* intersect(torvik& board, int k, const point_t& u, const point_t& v) {
    point_t* p = board.new_point();
    if (!p) return nullptr;
    const float f = board.view.*planes[k].factor;
    const float uc = planes[k].on_y ? u.y : u.x;
    const float vc = planes[k].on_y ? v.y : v.x;
    const float t = (v.z * f - vc) / ((v.z - u.z) * f - (vc - uc));
    p->x = u.x * t + v.x * (1 - t);
    p->y = u.y * t + v.y * (1 - t);
    p->z = u.z * t + v.z * (1 - t);
    project_point(board.view, *p);
    return p;
}

}  // namespace

void clip_quad(torvik& board, point_t* const c[4], int k, float depth, uint32_t colour, uint32_t object) {
    if (board.pool_full) return;
    if (k == 4) {
        torvik::quad* q = board.new_quad();
        if (!q) return;
        for (int i = 0; i < 4; i++) q->p[i] = c[i];
        q->depth = depth;
        q->colour = colour;
        q->object = object;
        return;
    }
    bool out[4];
    int outside = 0;
    for (int i = 0; i < 4; i++) outside += out[i] = planes[k].outside(board.view, *c[i]);
    if (outside == 0) return clip_quad(board, c, k + 1, depth, colour, object);
    if (outside == 4) return;

    int first = 0;
    while (!(out[first] && !out[(first + 3) & 3])) first++;
    point_t* a = c[first];
    point_t* b = c[(first + 1) & 3];
    point_t* cc = c[(first + 2) & 3];
    point_t* d = c[(first + 3) & 3];
    const bool b_out = out[(first + 1) & 3], c_out = out[(first + 2) & 3];

    point_t* da = intersect(board, k, *d, *a);
    if (!da) return;
    if (b_out && c_out) {
        point_t* cd = intersect(board, k, *cc, *d);
        if (!cd) return;
        point_t* const t[4] = {cd, d, da, da};
        clip_quad(board, t, k + 1, depth, colour, object);
    } else if (b_out) {
        point_t* bc = intersect(board, k, *b, *cc);
        if (!bc) return;
        point_t* const q[4] = {bc, cc, d, da};
        clip_quad(board, q, k + 1, depth, colour, object);
    } else if (c_out) {
        point_t* ab = intersect(board, k, *a, *b);
        point_t* bc = ab ? intersect(board, k, *b, *cc) : nullptr;
        point_t* cd = bc ? intersect(board, k, *cc, *d) : nullptr;
        if (!cd) return;
        point_t* const t1[4] = {ab, b, bc, bc};
        point_t* const t2[4] = {cd, d, da, da};
        clip_quad(board, t1, k + 1, depth, colour, object);
        clip_quad(board, t2, k + 1, depth, colour, object);
    } else {
        point_t* ab = intersect(board, k, *a, *b);
        if (!ab) return;
        point_t* const q[4] = {ab, b, cc, d};
        point_t* const t[4] = {d, da, ab, ab};
        clip_quad(board, q, k + 1, depth, colour, object);
        clip_quad(board, t, k + 1, depth, colour, object);
    }
}
