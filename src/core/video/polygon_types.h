#pragma once
// The polygon pipeline's records: the view (projection, clip planes, matrix,
// light), the vertex and the 48-byte quad the rasteriser draws. The board
// holds them as torvik::view_t, torvik::point_t and torvik::quad.
#include <cstdint>

struct torvik_lighting {
    float ambient = 0, diffuse = 0, specular = 0;
    int power = 0;
};

struct torvik_view {
    int centre_x = 0, centre_y = 0;
    int clip_min_x = 0, clip_min_y = 0, clip_max_x = 0, clip_max_y = 0;  // output pixels, inclusive
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // native pixels; x widened into the margins
    float factor = 1, margin = 0;
    float scale_x = 0, scale_y = 0;
    float offset_x = 0, offset_y = 0;
    float top = 0, bottom = 0, left = 0, right = 0;  // planes y = k*z and x = k*z
    float matrix[12] = {};  // x axis, y axis, z axis, translation
    float light[3] = {};
    torvik_lighting lighting[256] = {};
    bool specular_on = false;
};

struct torvik_point {
    float x, y, z;  // view space
    float px, py;   // x/z, y/z (direct polygons: the given x, y)
    int sx, sy;     // screen position, truncated
    float fx, fy;   // screen position in output pixels
};

struct torvik_quad {
    torvik_point* p[4];  // corners in cyclic order; a triangle repeats one
    float depth;         // sort key: view-space z, larger drawn first
    uint32_t colour;     // 0x00RRGGBB, bit 24 semi-transparent
    uint32_t object;     // polygon address of the object that made it, else 0
};
static_assert(sizeof(torvik_quad) == 48, "the quad pool holds 48-byte records");

// The renderer's switches for the polygon pass, read from the environment at
// first use and kept. Tests may change the fields afterwards.
struct polygon_switches {
    bool log_viewport = false;     // QN_LOG_VIEWPORT
    bool no_shadow_depth = false;  // QN_NO_SHADOW_DEPTH
    bool serial_polys = false;     // QN_SERIAL_POLYS
    const char* pick = nullptr;    // QN_PICK "x,y,frame"
    int pick_x = -1, pick_y = -1, pick_frame = -1;
};
polygon_switches& polygon_switch_state();

// Float to int for screen positions and rows: truncation like a cast, with
// NaN taken as 0 and the result held within +-2^24 so later sums cannot overflow.
inline int clamp_to_int(double v) {
    constexpr double limit = 16777216.0;
    if (!(v == v)) return 0;
    if (v > limit) return int(limit);
    if (v < -limit) return -int(limit);
    return int(v);
}
