// Objects (polygon strips in polygon ROM or polygon RAM) and direct polygons
// (already in screen space) become quads: transform, back-face test, depth
// key, lighting through the colour-translation RAM, clipping.
#include "polygon_pipeline.h"

#include <cmath>

namespace {

// 32-bit words of an object's source; anything outside it reads as 0, which
// ends the object.
struct polygon_source {
    const uint32_t* ram = nullptr;
    const uint8_t* rom = nullptr;
    size_t words = 0;
    // Word w is read from RAM as it stands, or from ROM as four little-endian bytes; any w at or
    // past the end reads 0.
    uint32_t u32(size_t w) const {
        if (w >= words) return 0;
        if (ram) return ram[w];
        const uint8_t* b = rom + w * 4;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    float f32(size_t w) const { return float_of(u32(w)); }
    void vec(size_t w, float out[3]) const {
        for (int i = 0; i < 3; i++) out[i] = f32(w + size_t(i));
    }
};

// Widens a 5-bit component to 8 bits by repeating its top bits below: 31 gives 248 | 7 = 255, 16
// gives 128 | 4 = 132.
uint32_t widen5(uint32_t x) { return x << 3 | x >> 2; }

// Each 5-bit component goes through its translation table at the light level.
uint32_t translate(const torvik& board, uint32_t r, uint32_t g, uint32_t b, int level, bool semi) {
    const uint16_t* x = board.xlat_data;
    // Each table is indexed by component << 8 | level, so a level in 0..63 stays inside its
    // component's table.
    const uint32_t rr = (x[(r << 8) | uint32_t(level)] >> 3) & 0x1F;
    const uint32_t gg = (x[0x2000 | (g << 8) | uint32_t(level)] >> 3) & 0x1F;
    const uint32_t bb = (x[0x4000 | (b << 8) | uint32_t(level)] >> 3) & 0x1F;
    return widen5(rr) << 16 | widen5(gg) << 8 | widen5(bb) | (semi ? 0x1000000u : 0u);
}

uint16_t colour_entry(const torvik& board, uint32_t c) {
    // A c below 0x40000 wraps to a huge unsigned index, fails the bound and gives entry 0.
    const uint32_t i = c - 0x40000;
    return i < board.colour_table.size() ? board.colour_table[i] : 0;
}

// A NaN brightness gives level 0 rather than an undefined conversion.
int light_level(float brightness) {
    // The brightness is capped at 1 before scaling, so the level runs 0..63: 0.5 gives 127.5, then
    // 127 >> 2 = 31, and anything at or above 1 gives 255 >> 2 = 63.
    const float v = 255.0f * (brightness < 1.0f ? brightness : 1.0f);
    return v > 0 ? int(v) >> 2 : 0;
}

float lit_brightness(const torvik::view_t& v, const float normal[3], const torvik_lighting& e) {
    const float len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    const float n[3] = {normal[0] / len, normal[1] / len, normal[2] / len};
    const float* l = v.light;
    const float dot = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
    float spec = 0;
    if (v.specular_on && e.power != 0 && e.specular > 0) {
        // c is the z of the reflected light direction 2(n.l)n - l, the part that points along the
        // view axis.
        const float c = 2 * dot * n[2] - l[2];
        if (c > 0) {
            // The power is taken in steps by squaring: 1 keeps c, 2..3 gives c^2, 4..6 gives c^4,
            // and 7 or more gives c^8.
            float p = c;
            if (e.power >= 2) p = p * p;
            if (e.power >= 4) p = p * p;
            if (e.power >= 7) p = p * p;
            const float s = e.specular * p;
            spec = s < 1 ? s : 1;
        }
    }
    // Diffuse light is dropped for faces turned from the light, while ambient and the capped
    // specular term are always added.
    return (dot > 0 ? dot : 0) * e.diffuse + e.ambient + spec;
}

uint32_t object_colour(const torvik& board, uint32_t c, uint32_t flags, const float normal[3]) {
    const uint16_t entry = colour_entry(board, c);
    const uint16_t w = board.palette_data[0x1000 | (entry & 0x3FF)];
    uint32_t r = w & 0x1F, g = (w >> 5) & 0x1F, b = (w >> 10) & 0x1F;
    int level;
    // When entry bits 10..11 are 1, the components rotate on odd frames and the level is full; any
    // other entry with bit 10 set is also drawn unlit.
    if (((entry >> 10) & 3) == 1) {
        if (board.frame_count & 1) {
            const uint32_t t = r;
            r = g;
            g = b;
            b = t;
        }
        level = 63;
    } else if (entry & 0x400) {
        level = 63;
    } else {
        // The lighting index comes from flag bits 17..20 plus bit 22 as 0x80, so it is 0..15 or
        // 128..143.
        const int index = int(((flags >> 17) & 0xF) | ((flags >> 15) & 0x80));
        level = light_level(lit_brightness(board.view, normal, board.view.lighting[index]));
    }
    return translate(board, r, g, b, level, flags & 0x2000);
}

float min_z(torvik::point_t* const c[4]) {
    // fmin and fmax skip a NaN corner unless all four are NaN.
    return std::fmin(std::fmin(c[0]->z, c[1]->z), std::fmin(c[2]->z, c[3]->z));
}
float max_z(torvik::point_t* const c[4]) {
    return std::fmax(std::fmax(c[0]->z, c[1]->z), std::fmax(c[2]->z, c[3]->z));
}

// P . ((Q - P) x (A - P)); NaN counts as facing the eye.
bool faces_eye(const torvik::point_t& p, const torvik::point_t& q, const torvik::point_t& a) {
    const float ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
    const float vx = a.x - p.x, vy = a.y - p.y, vz = a.z - p.z;
    const float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    // The sign of P dotted with the face normal: a positive sign means the face points away, and a
    // NaN sum fails the test and counts as facing.
    return !(p.x * cx + p.y * cy + p.z * cz > 0);
}

// The edge the next polygon of a strip starts from.
void next_edge(uint32_t link, torvik::point_t*& p, torvik::point_t*& q, torvik::point_t* a,
               torvik::point_t* b) {
    // Link 1 keeps q and moves p to a, link 3 keeps p and moves q to b, and any other link starts
    // the next polygon on edge b-a.
    if (link == 1) {
        p = a;
    } else if (link == 3) {
        q = b;
    } else {
        p = b;
        q = a;
    }
}

}  // namespace

void torvik::push_object(uint32_t c, uint32_t address, uint32_t count, float& depth) {
    if (pool_full) return;
    polygon_source src;
    // Address bit 23 picks polygon RAM; the low 23 bits are the word offset, and a ROM's byte size
    // is divided by 4 to count words.
    if (address & 0x800000) {
        src.ram = polygon_ram.data();
        src.words = polygon_ram.size();
    } else {
        src.rom = rom.polygons.data();
        src.words = rom.polygons.size() / 4;
    }
    size_t w = address & 0x7FFFFF;
    point_t* p = new_point();
    point_t* q = new_point();
    if (!q) return;
    float in[3];
    // The first six words are the two corners of the strip's opening edge.
    src.vec(w, in);
    transform_point(view, in, *p);
    project_point(view, *p);
    src.vec(w + 3, in);
    transform_point(view, in, *q);
    project_point(view, *q);
    w += 6;

    // Each record is 10 words: flags, normal, corner a, corner b. A count of 0 runs until a record
    // with flags & 3 == 0, and reads past the end supply that 0.
    for (uint32_t done = 0; count == 0 || done < count; done++, w += 10) {
        const uint32_t flags = src.u32(w);
        if (!(flags & 3)) break;
        point_t* a = new_point();
        point_t* b = new_point();
        if (!b) return;
        src.vec(w + 4, in);
        transform_point(view, in, *a);
        project_point(view, *a);
        // In a triangle record (type 2), b copies a, so the quad repeats its last corner.
        if ((flags & 3) == 2) {
            *b = *a;
        } else {
            src.vec(w + 7, in);
            transform_point(view, in, *b);
            project_point(view, *b);
        }
        float normal[3];
        src.vec(w + 1, in);
        rotate_normal(view, in, normal);
        // Flag bit 12 steps the colour index on; the step is kept for later polygons even when
        // this one is not drawn.
        c += (flags >> 12) & 1;
        const uint32_t link = (flags >> 8) & 3;
        // Link 0 is never drawn but still moves the edge on; flag 0x4000 draws a polygon whatever
        // its facing.
        if (link && ((flags & 0x4000) || faces_eye(*p, *q, *a))) {
            point_t* const corners[4] = {p, q, a, b};
            // Depth mode 1 or 2 sets the running depth from this quad, which carries to later
            // polygons and objects through the reference; mode 0 reuses it, and mode 3 keeps it
            // but sorts this quad with key 0.
            switch ((flags >> 10) & 3) {
            case 1: depth = min_z(corners); break;
            case 2: depth = max_z(corners); break;
            case 3: break;
            }
            const float key = ((flags >> 10) & 3) == 3 ? 0.0f : depth;
            clip_quad(*this, corners, 0, key, object_colour(*this, c, flags, normal), 0);
            if (pool_full) return;
        }
        next_edge(link, p, q, a, b);
    }
}

uint32_t torvik::push_direct_polygons(const uint16_t* list, uint32_t k) {
    const uint32_t end = skip_direct_polygons(list, k);
    if (pool_full) return end;
    const list_words lw{list};
    // Direct corners are already in screen space: x, y and z are floats two words apart, with y
    // flipped about the centre and no division by z.
    auto corner = [&](uint32_t i) {
        point_t* pt = new_point();
        if (!pt) return pt;
        pt->x = lw.f32(i);
        pt->y = lw.f32(i + 2);
        pt->z = lw.f32(i + 4);
        pt->px = pt->x;
        pt->py = pt->y;
        pt->fx = (pt->x + float(view.centre_x) + view.margin) * view.factor;
        pt->fy = (float(view.centre_y) - pt->y) * view.factor;
        pt->sx = clamp_to_int(pt->fx);
        pt->sy = clamp_to_int(pt->fy);
        return pt;
    };
    uint32_t c = lw.u32(k + 2);
    point_t* p = corner(k + 6);
    point_t* q = p ? corner(k + 14) : nullptr;
    if (!q) return end;

    const uint32_t last = end - 4;  // the closing record
    // A quad record is 20 words and a triangle 12, and the walk must land exactly on the closing
    // record four words before end.
    for (uint32_t r = k + 20; r != last; r += (lw.u32(r) & 3) == 2 ? 12 : 20) {
        const uint32_t flags = lw.u32(r);
        const bool triangle = (flags & 3) == 2;
        point_t* a = corner(r + 6);
        point_t* b = a && !triangle ? corner(r + 14) : a;
        if (!b) return end;
        c += (flags >> 12) & 1;
        const uint32_t link = (flags >> 8) & 3;
        if (link) {
            const uint32_t bright = lw.u16(r + 3) >> 8;
            // The brightness is the high byte of word r+3, doubled: 100 gives 200 >> 2 = 50, and
            // 128 or more gives 63.
            const int level = bright * 2.0 >= 256 ? 63 : int((bright * 2) >> 2);
            const uint16_t entry = colour_entry(*this, c);
            const uint16_t w = palette_data[0x1000 | (entry & 0x3FF)];
            const bool semi = flags & 0x2000;
            uint32_t colour = translate(*this, w & 0x1F, (w >> 5) & 0x1F, (w >> 10) & 0x1F, level, semi);
            if (semi && (entry & 0x3FF) == 0) colour = rgb_palette[0] | 0x1000000;
            const bool dot = p->sx == q->sx && p->sx == a->sx && p->sx == b->sx && p->sy == q->sy &&
                             p->sy == a->sy && p->sy == b->sy;
            // A semi-transparent polygon whose corners all fall on one screen pixel is dropped.
            if (!(semi && dot)) {
                quad* out = new_quad();
                if (!out) return end;
                out->p[0] = p;
                out->p[1] = q;
                out->p[2] = a;
                out->p[3] = b;
                // A triangle sorts by its corner's z; a quad reads its depth from the float at
                // word r+12.
                out->depth = triangle ? a->z : lw.f32(r + 12);
                out->colour = colour;
                out->object = 0;
            }
        }
        next_edge(link, p, q, a, b);
    }
    return end;
}
