#include "synth_scene.h"

#include "synth_program.h"

#include <cmath>

namespace synth {

namespace {

constexpr double pi = 3.14159265358979323846;

struct vec3 {
    double x = 0, y = 0, z = 0;
};
vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator*(vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
vec3 unit(vec3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// Rows of a 3 x 3 rotation.
struct mat3 {
    vec3 r[3];
    vec3 operator*(vec3 v) const { return {dot(r[0], v), dot(r[1], v), dot(r[2], v)}; }
    vec3 column(int c) const { return c == 0 ? vec3{r[0].x, r[1].x, r[2].x} : c == 1 ? vec3{r[0].y, r[1].y, r[2].y}
                                                                               : vec3{r[0].z, r[1].z, r[2].z}; }
};
mat3 operator*(const mat3& a, const mat3& b)
{
    mat3 m;
    for (int i = 0; i < 3; i++) m.r[i] = {dot(a.r[i], b.column(0)), dot(a.r[i], b.column(1)), dot(a.r[i], b.column(2))};
    return m;
}

// A placement: x' = rot x + move.
struct frame_t {
    mat3 rot{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    vec3 move;
};
frame_t operator*(const frame_t& a, const frame_t& b) { return {a.rot * b.rot, a.rot * b.move + a.move}; }
frame_t shift(double x, double y, double z) { return {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {x, y, z}}; }
// Positive angles turn a limb hanging down (0, -1, 0) backwards (towards -z).
frame_t turn_x(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{{{1, 0, 0}, {0, c, -s}, {0, s, c}}}, {}};
}
// Positive angles turn the facing (0, 0, 1) towards +x.
frame_t turn_y(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}}, {}};
}
frame_t turn_z(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}}, {}};
}

// The camera: above the fight line and behind it, tilted down, no yaw, so
// that a world x moves a view x by the same amount.
const vec3 eye{0, 1.45, -6.5};
mat3 view_rotation()
{
    const vec3 forward = unit(vec3{0, 0.95, 0} - eye);
    const vec3 right{1, 0, 0};
    const vec3 up = cross(forward, right);
    return {{right, up, forward}};
}

// The twelve floats of a display-list matrix for a placement in the world.
std::array<float, 12> view_matrix(const frame_t& world)
{
    const mat3 v = view_rotation();
    const mat3 m = v * world.rot;
    const vec3 t = v * (world.move - eye);
    std::array<float, 12> e{};
    for (int c = 0; c < 3; c++) {
        const vec3 axis = m.column(c);
        e[size_t(3 * c)] = float(axis.x);
        e[size_t(3 * c + 1)] = float(axis.y);
        e[size_t(3 * c + 2)] = float(axis.z);
    }
    e[9] = float(t.x);
    e[10] = float(t.y);
    e[11] = float(t.z);
    return e;
}

// Record flags (polygon ROM and direct polygons alike).
enum : uint32_t {
    quad_record = 1,
    link_none = 0 << 8,
    link_strip = 2 << 8,  // the next polygon starts from (B, A)
    depth_nearest = 1 << 10,
    depth_farthest = 2 << 10,
    depth_zero = 3 << 10,
    next_colour = 1 << 12,
    semi_transparent = 1 << 13,
};
uint32_t light_entry(int e) { return uint32_t(e & 0xF) << 17; }

// Objects written into polygon ROM as strips: (P, Q) then records (A, B).
class polygon_writer {
public:
    explicit polygon_writer(std::vector<uint32_t>& rom) : m_rom(rom) {}

    void start(uint32_t address, vec3 p, vec3 q)
    {
        if (m_rom.size() < address) m_rom.resize(address, 0);
        m_mesh = {address, 0, 0, false};
        put(p);
        put(q);
    }
    // The quad (P, Q, A, B) of the current edge; its normal from the corners.
    void polygon(uint32_t flags, vec3 p, vec3 q, vec3 a, vec3 b)
    {
        record(flags | quad_record | link_strip, unit(cross(q - p, a - p)), a, b);
        m_mesh.polygons++;
    }
    // An undrawn record whose corners make (p, q) the next edge.
    void jump(uint32_t flags, vec3 p, vec3 q) { record(flags | quad_record | link_none, {0, 1, 0}, q, p); }
    mesh_t finish(bool closed)
    {
        m_rom.push_back(0);  // a record whose flags end the object
        m_mesh.closed = closed;
        return m_mesh;
    }

private:
    void put(vec3 v)
    {
        m_rom.push_back(float_bits(float(v.x)));
        m_rom.push_back(float_bits(float(v.y)));
        m_rom.push_back(float_bits(float(v.z)));
    }
    void record(uint32_t flags, vec3 n, vec3 a, vec3 b)
    {
        m_rom.push_back(flags);
        put(n);
        put(a);
        put(b);
        m_mesh.records++;
    }
    std::vector<uint32_t>& m_rom;
    mesh_t m_mesh{};
};

struct ring_t {
    double y, r;  // along the part's axis; r = 0 is a pole
};

// A closed surface of revolution round the part's y axis, elliptic in
// section (sx across, sz front to back), one strip per band of the profile.
// Each band runs round the way that makes its faces look outwards, and a
// band next to a pole keeps the pole as P, so that P, Q and A differ.
mesh_t lathe(polygon_writer& w, uint32_t address, const std::vector<ring_t>& profile, int sides, double sx,
             double sz, uint32_t flags)
{
    double mean_y = 0;
    for (const ring_t& r : profile) mean_y += r.y;
    const vec3 centre{0, mean_y / double(profile.size()), 0};
    auto point = [&](size_t k, int i) {
        const double t = 2 * pi * double(((i % sides) + sides) % sides) / double(sides);
        return vec3{profile[k].r * sx * std::cos(t), profile[k].y, profile[k].r * sz * std::sin(t)};
    };
    bool first = true;
    for (size_t k = 0; k + 1 < profile.size(); k++) {
        const bool swap = profile[k + 1].r == 0;  // the pole on the P side
        const size_t pk = swap ? k + 1 : k, qk = swap ? k : k + 1;
        auto p_at = [&](int i) { return point(pk, i); };
        auto q_at = [&](int i) { return point(qk, i); };
        const vec3 n = cross(q_at(0) - p_at(0), q_at(1) - p_at(0));
        const vec3 middle = (p_at(0) + q_at(0) + q_at(1) + p_at(1)) * 0.25;
        const int d = dot(n, middle - centre) > 0 ? 1 : -1;
        if (first) w.start(address, p_at(0), q_at(0));
        else w.jump(flags, p_at(0), q_at(0));
        first = false;
        for (int j = 0; j < sides; j++) {
            const int i = j * d, i1 = (j + 1) * d;
            w.polygon(flags, p_at(i), q_at(i), q_at(i1), p_at(i1));
        }
    }
    return w.finish(true);
}

// A limb from its joint (y = 0) down to y = -length, its ends rounded.
std::vector<ring_t> limb(double length, double r1, double r2, int middle)
{
    std::vector<ring_t> p = {{0.6 * r1, 0}, {0.35 * r1, 0.8 * r1}};
    for (int i = 0; i <= middle; i++) {
        const double t = double(i) / double(middle);
        p.push_back({-length * t, r1 + (r2 - r1) * t});
    }
    p.push_back({-length - 0.35 * r2, 0.8 * r2});
    p.push_back({-length - 0.6 * r2, 0});
    return p;
}

std::vector<ring_t> ball(double radius, int bands)
{
    std::vector<ring_t> p;
    for (int i = 0; i <= bands; i++) {
        const double a = pi * double(i) / double(bands);
        p.push_back({radius * (1 - std::cos(a)), i == 0 || i == bands ? 0 : radius * std::sin(a)});
    }
    return p;
}

// The two figures: the same build, figure 2 a little heavier.
struct build_t {
    double girth;
    int top, skin, legs;  // colour-table entries
};
const build_t builds[2] = {{1.0, 1, 0, 2}, {1.14, 4, 3, 5}};

enum part_t { torso, head, upper_arm_l, forearm_l, upper_arm_r, forearm_r, thigh_l, shin_l, thigh_r, shin_r };

constexpr double hip_height = 0.93, torso_length = 0.62, upper_arm = 0.29, forearm = 0.27, thigh = 0.45,
                 shin = 0.45;

std::vector<ring_t> part_profile(int part, double g)
{
    switch (part) {
    case torso:
        return {{-0.12, 0},       {-0.07, 0.13 * g}, {0, 0.165 * g},   {0.12, 0.15 * g},  {0.24, 0.155 * g},
                {0.36, 0.18 * g}, {0.48, 0.205 * g}, {0.56, 0.2 * g}, {0.62, 0.15 * g}, {0.66, 0}};
    case head: return ball(0.125 * g, 8);
    case upper_arm_l:
    case upper_arm_r: return limb(upper_arm, 0.062 * g, 0.05 * g, 3);
    case forearm_l:
    case forearm_r: return limb(forearm, 0.05 * g, 0.04 * g, 3);
    case thigh_l:
    case thigh_r: return limb(thigh, 0.088 * g, 0.062 * g, 4);
    default: return limb(shin, 0.06 * g, 0.045 * g, 4);
    }
}

int part_sides(int part) { return part == torso ? 16 : part == head ? 14 : 12; }
double part_depth(int part) { return part == torso ? 0.62 : 1.0; }

int part_colour(int part, const build_t& b)
{
    switch (part) {
    case torso:
    case upper_arm_l:
    case upper_arm_r: return b.top;
    case head:
    case forearm_l:
    case forearm_r: return b.skin;
    default: return b.legs;
    }
}

// Every part's placement in the world for a figure standing at x on the
// fight line, facing the given way, at one step of its stride.
std::array<frame_t, figure_parts> pose(double x, double facing, int phase)
{
    const double a = 2 * pi * double(phase) / double(figure_phases);
    const double s = std::sin(a);
    const double bob = -0.02 * (1 - std::cos(2 * a)) / 2;
    const frame_t root = shift(x, 0, 0) * turn_y(facing);
    const frame_t hips = root * shift(0, hip_height + bob, 0);
    const frame_t chest = hips * turn_x(0.08);
    std::array<frame_t, figure_parts> f;
    f[torso] = chest;
    f[head] = chest * shift(0, 0.66, 0.02);
    for (int side = 0; side < 2; side++) {
        const double sign = side == 0 ? 1 : -1;
        const frame_t shoulder = chest * shift(0.22 * sign, 0.53, 0) * turn_z(0.18 * sign) * turn_x(-0.6 + 0.15 * s * sign);
        f[side == 0 ? upper_arm_l : upper_arm_r] = shoulder;
        f[side == 0 ? forearm_l : forearm_r] = shoulder * shift(0, -upper_arm, 0) * turn_x(-1.45);
        const frame_t hip = hips * shift(0.1 * sign, 0, 0) * turn_z(0.07 * sign) * turn_x(-0.4 * s * sign);
        f[side == 0 ? thigh_l : thigh_r] = hip;
        f[side == 0 ? shin_l : shin_r] = hip * shift(0, -thigh, 0) * turn_x(0.22 + 0.35 * std::fmax(0, s * sign));
    }
    return f;
}

// Figure 1 is placed by the program (its table stands at x = 0); figure 2
// stands at its own place.
const double figure_x[2] = {0, 1.6};
const double facing_base[2] = {pi / 2, -pi / 2};
double facing(int figure, int angle) { return facing_base[figure] + 2 * pi * double(angle) / double(figure_angles); }

// A 15-bit palette cell.
uint16_t rgb15(int r, int g, int b) { return uint16_t(0x8000 | b << 10 | g << 5 | r); }

// Polygon palette from entry 0x1000 on; colour-table entries point at them.
enum palette_slot_t { slot_shadow = 7, slot_bar_back = 8, slot_bar = 9, slot_floor_a = 10, slot_floor_b = 11 };
const uint16_t polygon_colours[] = {
    0,
    rgb15(27, 19, 14), rgb15(27, 5, 4),  rgb15(5, 7, 19),    // figure 1: skin, top, trousers
    rgb15(20, 14, 9),  rgb15(4, 20, 9),  rgb15(17, 17, 19),  // figure 2
    rgb15(0, 0, 0),                                          // shadow
    rgb15(6, 6, 8),    rgb15(31, 26, 4),                     // round bar
    rgb15(20, 19, 16), rgb15(11, 10, 9),                     // floor
};

// Colour-table entries (index c - 0x40000): 0-5 the figures (lit), 6 the
// shadow (unlit), 7-8 the round bar, 16 on the floor's squares.
constexpr uint16_t unlit = 0x400;
constexpr uint32_t colour_base = 0x40000;
constexpr uint32_t shadow_colour = 6, bar_colour = 7, floor_colour = 16;

constexpr int floor_rows = 14, floor_columns = 26;
constexpr double floor_near = -4, floor_left = -13, floor_cell = 1.0;

// Display-list words.
class list_writer {
public:
    std::vector<uint16_t> w;
    uint32_t here() const { return uint32_t(w.size()); }
    void u16(uint16_t v) { w.push_back(v); }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void s32(int v) { u32(uint32_t(v)); }
    void f32(float f) { u32(float_bits(f)); }
    void vec(vec3 v)
    {
        f32(float(v.x));
        f32(float(v.y));
        f32(float(v.z));
    }
    void matrix(const std::array<float, 12>& e)
    {
        u32(11);
        for (float f : e) f32(f);
    }
    void object(uint32_t colour, uint32_t address)
    {
        u32(1);
        u32(colour_base + colour);
        u32(address);
        u32(0);  // until the object's end
    }
    // The viewport: centre (248, 192), columns 0-495, rows from scene_top
    // down (the rows above are the tile strip with the input echo).
    void viewport()
    {
        u32(3);
        u32(0);
        for (int v : {248, 422 - 192, 0, 422 - 383, 495, 422 - scene_top}) s32(v);
    }
};

scene_t build()
{
    scene_t s;
    polygon_writer w(s.polygon_rom);

    // The floor: rows of squares towards the back, each row a strip; every
    // record (the row's start too) steps the colour, which makes a chequer
    // since a row takes an odd number of steps.
    const uint32_t floor_flags = depth_farthest | next_colour | light_entry(0);
    for (int row = 0; row < floor_rows; row++) {
        const double z0 = floor_near + floor_cell * row, z1 = z0 + floor_cell;
        auto p = [&](int i) { return vec3{floor_left + floor_cell * i, 0, z0}; };
        auto q = [&](int i) { return vec3{floor_left + floor_cell * i, 0, z1}; };
        if (row == 0) w.start(0, p(0), q(0));
        else w.jump(floor_flags, p(0), q(0));
        for (int i = 0; i < floor_columns; i++) w.polygon(floor_flags, p(i), q(i), q(i + 1), p(i + 1));
    }
    s.meshes.push_back(w.finish(false));
    const int floor_steps = floor_columns + (floor_rows - 1) * (floor_columns + 1);

    // The parts, figure by figure, after the floor.
    std::vector<mesh_t> parts;
    for (int f = 0; f < 2; f++)
        for (int part = 0; part < figure_parts; part++)
            parts.push_back(lathe(w, uint32_t(s.polygon_rom.size()), part_profile(part, builds[f].girth),
                                  part_sides(part), 1.0, part_depth(part), depth_nearest | light_entry(1)));

    // The shadows: flat ovals, semi-transparent, at polygon ROM addresses
    // that mark them as shadows (bits 19-22), drawn last among the floor's
    // polygons.
    for (int f = 0; f < 2; f++) {
        const double rx = 0.42 * builds[f].girth, rz = 0.3 * builds[f].girth;
        auto rim = [&](int i) {
            const double t = -2 * pi * double(i) / 16;  // clockwise from above: faces look up
            return vec3{rx * std::cos(t), 0, rz * std::sin(t)};
        };
        const vec3 o{0, 0, 0};
        w.start(0x80000 + 0x100 * uint32_t(f), o, rim(0));
        for (int i = 0; i < 16; i++) w.polygon(depth_zero | semi_transparent, o, rim(i), rim(i + 1), o);
        s.meshes.push_back(w.finish(false));
    }
    s.meshes.insert(s.meshes.end(), parts.begin(), parts.end());

    // The pose tables.
    for (int f = 0; f < 2; f++) {
        std::vector<uint8_t>& t = s.poses[size_t(f)];
        for (int angle = 0; angle < figure_angles; angle++)
            for (int phase = 0; phase < figure_phases; phase++)
                for (const frame_t& part : pose(figure_x[f], facing(f, angle), phase))
                    for (float e : view_matrix(part)) {
                        const uint32_t u = float_bits(e);
                        for (int b = 0; b < 4; b++) t.push_back(uint8_t(u >> (8 * b)));
                    }
    }
    for (int i = 0; i < figure_positions; i++) s.positions.push_back(float(-2.8 + 0.04 * i));

    // Palette and the translation of one colour component: value c lit at
    // level l (0-63) is c * l / 63, kept in bits 3-7.
    s.polygon_palette.assign(std::begin(polygon_colours), std::end(polygon_colours));
    s.shade_table.assign(0x2000, 0);
    for (int c = 0; c < 32; c++)
        for (int level = 0; level < 256; level++) {
            const int l = level < 63 ? level : 63;
            s.shade_table[size_t(c << 8 | level)] = uint16_t(((c * l + 31) / 63) << 3);
        }

    // The list.
    list_writer l;
    l.viewport();
    l.u32(9);  // projection scale, four times this
    l.f32(160);
    l.f32(160);
    l.u32(12);  // projection offset
    l.f32(0);
    l.f32(0);
    l.u32(10);  // the light, from the upper left, in front
    l.vec({-0.45, 0.75, -0.5});
    l.u32(7);  // specular highlights
    l.u32(1);
    l.u32(6);  // lighting entries 0 (the floor) and 1 (the figures)
    l.u32(0);
    l.u32(2);
    l.u32(uint32_t(115 << 8 | 140));
    l.u32(uint32_t(4 << 24 | 77 << 16 | 71 << 8 | 184));
    std::vector<uint16_t> colours(size_t(floor_colour) + size_t(floor_steps) + 1, 0);
    for (int i = 0; i < 6; i++) colours[size_t(i)] = uint16_t(i + 1);
    colours[shadow_colour] = unlit | slot_shadow;
    colours[bar_colour] = slot_bar_back;
    colours[bar_colour + 1] = slot_bar;
    for (size_t i = floor_colour; i < colours.size(); i++)
        colours[i] = (i - floor_colour) % 2 ? slot_floor_b : slot_floor_a;
    l.u32(4);
    l.u32(colour_base);
    l.u32(uint32_t(colours.size() - 1));
    for (uint16_t c : colours) l.u32(c);

    s.break_at = l.here();
    l.matrix(view_matrix(frame_t{}));
    l.object(floor_colour - 1, s.meshes[0].address);  // the first square steps to 16
    for (int f = 0; f < 2; f++) {
        s.shadow_matrix[size_t(f)] = l.here();
        l.matrix(view_matrix(shift(figure_x[f], 0, 0)));
        l.object(shadow_colour, s.meshes[size_t(1 + f)].address);
    }
    // A second viewport draws the floor and the shadows before the figures.
    l.viewport();
    for (int f = 0; f < 2; f++) {
        const std::array<frame_t, figure_parts> parts = pose(figure_x[f], facing(f, 0), 0);
        for (int part = 0; part < figure_parts; part++) {
            s.part_matrix[size_t(f)][size_t(part)] = l.here();
            l.matrix(view_matrix(parts[size_t(part)]));
            l.object(uint32_t(part_colour(part, builds[f])), s.meshes[size_t(3 + f * figure_parts + part)].address);
        }
    }

    // The round bar: direct polygons at the bottom right, a dark bar and the
    // time left over it (nearer, drawn later).
    s.bar_left = 30;
    s.bar_per_frame = 0.3f;
    const float bar_right = s.bar_left + s.bar_per_frame * round_frames;
    const float bar_bottom = -184, bar_top = -174;
    l.u32(2);
    l.u32(colour_base + bar_colour);
    l.u32(0);
    l.vec({s.bar_left, bar_bottom, 0});
    l.u32(0);
    l.vec({s.bar_left, bar_top, 0});
    auto direct = [&](uint32_t flags, float x, float depth, uint16_t brightness) {
        const uint32_t at = l.here();
        l.u32(flags);
        l.u16(0);
        l.u16(brightness);
        l.u32(0);
        l.vec({x, bar_top, 0});
        l.f32(depth);
        l.vec({x, bar_bottom, 0});
        return at;
    };
    constexpr uint16_t full_brightness = 0xFF00;
    direct(quad_record | link_strip, bar_right, 2, full_brightness);
    // Back to the bar's left edge (undrawn), then the bar in the next colour.
    direct(quad_record | link_none, s.bar_left, 0, 0);
    const uint32_t bar = direct(quad_record | link_strip | next_colour, bar_right, 1, full_brightness);
    s.bar_x = {bar + 6, bar + 14};
    l.u32(0);  // the record that ends the block
    l.u16(0);
    l.u16(0);
    l.u32(0xFF);  // the end
    s.list = l.w;
    return s;
}

}  // namespace

const scene_t& scene()
{
    static const scene_t s = build();
    return s;
}

}  // namespace synth
