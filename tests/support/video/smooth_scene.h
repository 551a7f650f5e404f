#pragma once
// A board with one small square object per matrix group, and display lists
// that place each group at its own translation: the scenes motion smoothing
// interpolates between.
#include "list_builder.h"
#include "scene_setup.h"
#include "torvik.h"

#include <array>
#include <vector>

namespace smooth_scene {

constexpr float depth = 10;  // translation z of every group: jumps are over 3 units

inline uint32_t object_address(int k) { return 0x800000u + 0x100u * uint32_t(k); }

inline std::array<float, 12> translation(float x, float y, float z = depth) {
    return {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
}

// A 2 x 2 unit double-sided square at address of polygon RAM, with further
// polygon flags (semi-transparency, shadow) when given.
inline void put_square(torvik& b, uint32_t address, uint32_t flags = 0) {
    object_builder o({-1, -1, 0}, {1, -1, 0});
    o.quad(poly_flags::quad | poly_flags::link(1) | poly_flags::double_sided | flags, {0, 0, -1}, {1, 1, 0},
           {-1, 1, 0})
        .close();
    std::copy(o.words.begin(), o.words.end(), b.polygon_ram.begin() + (address & 0x7FFFFF));
}

// Polygon RAM for `objects` squares of 2 x 2 units (20 pixels at depth 10),
// each in its own colour; the lists draw from buffer 0.
inline void prepare(torvik& b, int factor, int objects) {
    b.set_render_factor(factor);
    linear_xlat(b);
    b.polygon_ram.assign(0x400000, 0);
    for (int k = 0; k < objects; k++) {
        set_polygon_colour(b, k + 1, uint16_t(0x7FFF - 0x0421 * (k % 24)));
        b.colour_table[size_t(k)] = uint16_t(0x400 | (k + 1));  // unlit
        put_square(b, object_address(k));
    }
    b.list_control = 0;
    b.list_control2 = 0x1F;
}

struct group_t {
    float x, y;
    int object;  // -1: a matrix without objects
};

inline list_builder list_of(const std::vector<group_t>& groups, float z = depth) {
    list_builder l;
    l.viewport(248, 192, 0, 495, 0, 383).scale(100, 100);
    for (const group_t& g : groups) {
        l.matrix(translation(g.x, g.y, z));
        if (g.object >= 0) l.object(0x40000u + uint32_t(g.object), object_address(g.object));
    }
    l.end();
    return l;
}

// Groups 0..n-1 in a row, shifted by dx.
inline std::vector<group_t> row(int n, float dx = 0, float y = 0) {
    std::vector<group_t> g;
    for (int k = 0; k < n; k++) g.push_back({float(k % 8) * 3 - 10 + dx, float(k / 8) * 3 - 6 + y, k});
    return g;
}

}  // namespace smooth_scene
