/*
 * Builds four named test pictures from two display lists, each drawn on a fresh board through the
 * full display-list and polygon path. Helpers assemble polygon objects as strips of quads: a
 * four-sided box ring and a flat quad, placed by a yaw-and-pitch pose matrix. One list draws lit
 * objects through the object path; the other mixes screen-space direct polygons with objects in a
 * smaller second viewport. golden_scenes returns a table, built once, pairing each file name with
 * a function that sizes, fills and draws its bitmap at a given factor and margin.
 */
#include "golden_scenes.h"

#include "../board/board_fixture.h"
#include "list_builder.h"
#include "scene_setup.h"
#include "video/polygon_pipeline.h"

#include <cmath>

namespace {

// A box ring (four side faces as one strip, back faces culled), a lit floor,
// and a semi-transparent pane, under a rotated and translated matrix.
object_builder box_ring(float r, float h, uint32_t lighting_entry) {
    // Corners of the ring in x and z, going round: (-r,-r), (r,-r), (r,r), (-r,r).
    const float x[4] = {-r, r, r, -r}, z[4] = {-r, -r, r, r};
    // The strip starts with the top and bottom of corner 0; each quad then adds the bottom and top
    // of the next corner.
    object_builder o({x[0], h, z[0]}, {x[0], -h, z[0]});
    for (int i = 1; i <= 4; i++) {
        // k wraps to corner 0 on the fourth face and closes the ring. For example, i = 4 gives k =
        // 0 and m = 3.
        const int k = i & 3, m = (i - 1) & 3;
        // The normal is the midpoint of the face's outer edge. The face between corners 0 and 1
        // gets (0, -r).
        const float nx = (x[k] + x[m]) / 2, nz = (z[k] + z[m]) / 2;  // outward normal of the face
        // link(2) continues each face from the previous face's far edge. From the second face on,
        // next_colour steps to the next colour entry, so the four faces take four consecutive
        // entries.
        const uint32_t flags = poly_flags::quad | poly_flags::link(2) | poly_flags::depth(2) |
                               poly_flags::lighting(lighting_entry) | (i > 1 ? poly_flags::next_colour : 0);
        o.quad(flags, {nx, 0, nz}, {x[k], -h, z[k]}, {x[k], h, z[k]});
    }
    return o.close();
}

// A horizontal quad at height y, 2w wide, running from depth d0 to d1. It is double-sided with an
// upward normal; extra adds lighting or semi-transparency.
object_builder flat(float w, float y, float d0, float d1, uint32_t extra) {
    object_builder o({-w, y, d0}, {w, y, d0});
    o.quad(poly_flags::quad | poly_flags::link(1) | poly_flags::double_sided | poly_flags::depth(2) | extra,
           {0, 1, 0}, {w, y, d1}, {-w, y, d1});
    return o.close();
}

// The first nine values are the rotation, and the last three (tx, ty, tz) are the translation.
std::array<float, 12> pose(float yaw, float pitch, float tx, float ty, float tz) {
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // Rotation about y, then about x; columns are the images of the axes.
    return {cy, sy * sp, -sy * cp, 0, cp, sp, sy, -cy * sp, cy * cp, tx, ty, tz};
}

// Polygon colours 1-6 feed the colour entries of both lists. Palette entry 0 is the backdrop that
// render fills the bitmap with.
void palette(torvik& b) {
    linear_xlat(b);
    set_polygon_colour(b, 1, 0x7FFF);  // white
    set_polygon_colour(b, 2, 0x001F);  // red
    set_polygon_colour(b, 3, 0x03E0);  // green
    set_polygon_colour(b, 4, 0x7C00);  // blue
    set_polygon_colour(b, 5, 0x5294);  // grey
    set_polygon_colour(b, 6, 0x03FF);  // yellow
    b.write_palette(0, 0x8C63, 0xFFFF);
}

list_builder object_scene_list() {
    list_builder l;
    // Entries 0-3 (red, green, blue, yellow) colour the ring's faces in turn, entry 4 (grey) the
    // floor and entry 5 the pane. The lighting words unpack as power, specular, ambient and
    // diffuse bytes: entry 0 is power 3, specular 0xC0, ambient 0x50, diffuse 0x90, and entry 1 is
    // power 0, specular 0x20, ambient 0x60, diffuse 0x80.
    l.colour_upload(0x40000, {0x002, 0x003, 0x004, 0x006, 0x005, 0x401, 0x006})
        .lighting_upload(0, {0x03C05090, 0x00206080})
        .polygon_upload(0x800000, box_ring(1, 1, 0).words)
        .polygon_upload(0x800100, flat(6, -1.2f, 2, 14, poly_flags::lighting(1)).words)
        .polygon_upload(0x800200, flat(1.5f, 0.3f, -0.5f, 0.5f, poly_flags::semi).words)
        .viewport(248, 192, 0, 495, 0, 383)
        .scale(260, 260)
        .offset(0, -20)
        .light(0.4f, -0.5f, 0.75f)
        .specular(true)
        .matrix(pose(0, 0.25f, 0, 0, 0))
        .object(0x40004, 0x800100)
        .matrix(pose(0.6f, 0.35f, -1.2f, 0.2f, 7))
        .object(0x40000, 0x800000)
        .matrix(pose(-0.4f, 0.1f, 2.2f, -0.3f, 9))
        .object(0x40000, 0x800000)
        .matrix(pose(0.2f, 0.5f, 0.3f, 0.2f, 5.5f))
        .object(0x40005, 0x800200)
        .end();
    return l;
}

// Direct polygons in screen space, an object in a second viewport, and a
// shadow (semi-transparent, from an address with bits 19-22 set) over both.
list_builder direct_scene_list() {
    // Flags without a link value are combined with link values at each use below.
    const uint32_t tri = poly_flags::triangle, quad = poly_flags::quad;
    list_builder l;
    // The direct block starts at colour entry 0. Each next_colour record steps one entry on, so
    // the four records use entries 0, 0, 1, 2 and then 3 for the semi quad.
    l.colour_upload(0x40000, {0x001, 0x002, 0x003, 0x004, 0x005, 0x006, 0x000})
        .polygon_upload(0x800000, box_ring(1.2f, 0.8f, 0).words)
        .polygon_upload(0x880000, flat(2.5f, -0.8f, 4, 9, poly_flags::semi).words)
        .lighting_upload(0, {0x00306090})
        .viewport(248, 192, 0, 495, 0, 383)
        .direct_begin(0x40000, {-200, 150, 40}, {-200, -150, 40})
        .direct_quad(quad | poly_flags::link(2), 0x60, {-60, -150, 40}, 40, {-60, 150, 40})
        .direct_quad(quad | poly_flags::link(2) | poly_flags::next_colour, 0x80, {-60, 100, 20}, 20,
                     {40, 140, 20})
        .direct_triangle(tri | poly_flags::link(1) | poly_flags::next_colour, 0x90, {100, -120, 10})
        .direct_quad(quad | poly_flags::link(3) | poly_flags::semi | poly_flags::next_colour, 0xFF,
                     {230, 20, 5}, 5, {180, 160, 5})
        .direct_close()
        .viewport(330, 250, 260, 480, 160, 370)
        .scale(200, 200)
        .light(0, -0.6f, 0.8f)
        .matrix(pose(0.5f, 0.4f, 0, 0, 6))
        .object(0x40001, 0x800000)
        .matrix(pose(0.0f, 0.4f, 0, 0, 0))
        .object(0x40006, 0x880000)
        .end();
    // The second viewport covers x 260..480 and y 160..370, so its object lands in the lower right
    // of the screen.
    return l;
}

// A fresh board per call keeps lists, pools and tables from one scene out of the next.
void render(bitmap_rgb32& out, const list_builder& list, int factor, float margin) {
    auto board = make_plain_board();
    palette(*board);
    raster_setup(*board, out, factor, false, board->rgb_palette[0]);
    // The margin is set before drawing, and the width includes it on both sides. Factor 2 with
    // margin 30 gives 2 * (496 + 60) = 1112 by 768 pixels.
    board->view.margin = margin;
    out.resize(int(float(factor) * (496 + 2 * margin)), 384 * factor);
    std::fill(out.pixels.begin(), out.pixels.end(), board->rgb_palette[0]);
    list.install(*board, 0);
    board->list_control2 = 0x1F;
    board->draw_display_list(out, whole(out), 0);
    // Pass 1 runs only when pass 0 met a pass-1 object.
    if (board->pass1_seen) board->draw_display_list(out, whole(out), 1);
    // The top byte is stripped so each pixel compares directly with the 24-bit PNG data.
    for (uint32_t& p : out.pixels) p &= 0xFFFFFF;
}

}  // namespace

// The table is built on the first call and shared by every later one.
const std::vector<golden_scene>& golden_scenes() {
    static const std::vector<golden_scene> scenes = {
        {"objects_f1", [](bitmap_rgb32& out) { render(out, object_scene_list(), 1, 0); }},
        {"objects_f3", [](bitmap_rgb32& out) { render(out, object_scene_list(), 3, 0); }},
        {"direct_shadow_f2_margin", [](bitmap_rgb32& out) { render(out, direct_scene_list(), 2, 30); }},
        {"direct_shadow_f1", [](bitmap_rgb32& out) { render(out, direct_scene_list(), 1, 0); }},
    };
    return scenes;
}
