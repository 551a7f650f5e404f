// The view: viewport, clip box, the four side planes of the view pyramid,
// and the transform and projection of vertices.
#include "polygon_pipeline.h"
#include "raster_state.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>

polygon_switches& polygon_switch_state() {
    static polygon_switches state = [] {
        polygon_switches s;
        s.log_viewport = std::getenv("QN_LOG_VIEWPORT") != nullptr;
        s.no_shadow_depth = std::getenv("QN_NO_SHADOW_DEPTH") != nullptr;
        s.serial_polys = std::getenv("QN_SERIAL_POLYS") != nullptr;
        s.pick = std::getenv("QN_PICK");
        return s;
    }();
    return state;
}

void set_viewport(torvik::view_t& v, float cx, float cy, float x0, float x1, float y0, float y1) {
    if (polygon_switch_state().log_viewport) {
        static std::set<std::array<int, 6>> seen;
        const std::array<int, 6> key = {clamp_to_int(cx), clamp_to_int(cy), clamp_to_int(x0),
                                        clamp_to_int(x1), clamp_to_int(y0), clamp_to_int(y1)};
        if (seen.insert(key).second)
            std::fprintf(stderr, "viewport c=(%g,%g) x=%g..%g y=%g..%g\n", double(cx), double(cy),
                         double(x0), double(x1), double(y0), double(y1));
    }
    v.centre_x = clamp_to_int(cx);
    v.centre_y = clamp_to_int(cy);
    v.x0 = x0;
    v.x1 = x1;
    v.y0 = y0;
    v.y1 = y1;
    // A full-width viewport reaches into the side margins.
    if (v.margin > 0 && v.x0 <= 1 && v.x1 >= 494) {
        v.x1 += v.margin;
        v.x0 -= v.margin;
    }
    const float f = v.factor;
    v.clip_min_x = clamp_to_int((v.x0 + v.margin) * f);
    v.clip_max_x = clamp_to_int((v.x1 + v.margin + 1) * f) - 1;
    v.clip_min_y = clamp_to_int(v.y0 * f);
    v.clip_max_y = clamp_to_int((v.y1 + 1) * f) - 1;
    update_clip_planes(v);
}

// A new render factor or margin: undo the widening into the old margin, then
// apply the viewport again, which widens it into the new one.
void refit_view(torvik::view_t& v, int factor, int margin) {
    if (v.margin > 0 && v.x0 < 0) {
        v.x0 += v.margin;
        v.x1 -= v.margin;
    }
    v.factor = float(factor);
    v.margin = float(margin);
    set_viewport(v, float(v.centre_x), float(v.centre_y), v.x0, v.x1, v.y0, v.y1);
}

// The own raster rules sample pixel centres, so their planes take in the
// last row and column of the viewport too.
void update_clip_planes(torvik::view_t& v) {
    const float e = own_raster_rules ? 1.0f : 0.0f;
    const float cx = float(v.centre_x), cy = float(v.centre_y);
    v.top = (cy - v.y0 - v.offset_y) / v.scale_y;
    v.bottom = (cy - (v.y1 + e) - v.offset_y) / v.scale_y;
    v.left = (v.x0 - cx - v.offset_x) / v.scale_x;
    v.right = (e + v.x1 - cx - v.offset_x) / v.scale_x;
}

void transform_point(const torvik::view_t& v, const float in[3], torvik::point_t& out) {
    const float* e = v.matrix;
    out.x = e[0] * in[0] + e[3] * in[1] + e[6] * in[2] + e[9];
    out.y = e[1] * in[0] + e[4] * in[1] + e[7] * in[2] + e[10];
    out.z = e[2] * in[0] + e[5] * in[1] + e[8] * in[2] + e[11];
}

void rotate_normal(const torvik::view_t& v, const float in[3], float out[3]) {
    const float* e = v.matrix;
    out[0] = e[0] * in[0] + e[3] * in[1] + e[6] * in[2];
    out[1] = e[1] * in[0] + e[4] * in[1] + e[7] * in[2];
    out[2] = e[2] * in[0] + e[5] * in[1] + e[8] * in[2];
}

// Corners at or behind the eye keep a zero screen position; they lie outside
// a side plane and are clipped away before drawing.
void project_point(const torvik::view_t& v, torvik::point_t& p) {
    if (!(p.z > 0)) {
        p.px = p.py = 0;
        p.sx = p.sy = 0;
        p.fx = p.fy = 0;
        return;
    }
    p.px = p.x / p.z;
    p.py = p.y / p.z;
    p.fx = (v.scale_x * p.px + v.offset_x + float(v.centre_x) + v.margin) * v.factor;
    p.fy = (float(v.centre_y) - (v.scale_y * p.py + v.offset_y)) * v.factor;
    p.sx = clamp_to_int(p.fx);
    p.sy = clamp_to_int(p.fy);
}

// Composition calls this whenever the render factor or the margin changes.
void torvik::refit_viewport() { refit_view(view, render_factor, margin); }
