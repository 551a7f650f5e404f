// The synthetic set's 3-D scene on the board: the meshes in polygon ROM are
// closed strips facing out, every frame's display list holds the floor, the
// shadows and both figures' parts in their groups, the board draws as many
// quads as a fighting game, player 1's directions move figure 1 and nothing
// else, a round ends with frames the host's transition watch holds over, the
// tiles the other tests read stay uncovered, and the recompiled program makes
// the same lists as the interpreter.
#include "frame_timing.h"
#include "host_state.h"
#include "host_wiring.h"
#include "runtime.h"
#include "synth_program.h"
#include "synth_scene.h"
#include "torvik.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct vec3 {
    double x = 0, y = 0, z = 0;
};
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(vec3 a) { return std::sqrt(dot(a, a)); }

float as_float(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Polygon ROM as the board reads it: little-endian words of the region.
struct rom_words {
    const std::vector<uint8_t>& bytes;
    uint32_t u32(uint32_t w) const
    {
        const size_t b = size_t(w) * 4;
        if (b + 4 > bytes.size()) return 0;
        return uint32_t(bytes[b]) | uint32_t(bytes[b + 1]) << 8 | uint32_t(bytes[b + 2]) << 16 |
               uint32_t(bytes[b + 3]) << 24;
    }
    vec3 vec(uint32_t w) const { return {as_float(u32(w)), as_float(u32(w + 1)), as_float(u32(w + 2))}; }
};

// One object walked as the renderer walks it: the drawn quads (P, Q, A, B)
// with their stored normals, and where it ends.
struct walked_t {
    std::vector<std::array<vec3, 4>> quads;
    std::vector<vec3> normals;
    std::vector<uint32_t> flags;
    int records = 0;
    uint32_t end = 0;  // the word after the closing flags
    bool finite = true;
};

walked_t walk_object(const rom_words& rom, uint32_t address)
{
    walked_t o;
    vec3 p = rom.vec(address), q = rom.vec(address + 3);
    uint32_t w = address + 6;
    for (; rom.u32(w) & 3; w += 10, o.records++) {
        const uint32_t flags = rom.u32(w);
        const vec3 a = rom.vec(w + 4);
        const vec3 b = (flags & 3) == 2 ? a : rom.vec(w + 7);
        for (const vec3& v : {p, q, a, b, rom.vec(w + 1)})
            o.finite = o.finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        const uint32_t link = (flags >> 8) & 3;
        if (link) {
            o.quads.push_back({p, q, a, b});
            o.normals.push_back(rom.vec(w + 1));
            o.flags.push_back(flags);
        }
        if (link == 1) p = a;
        else if (link == 3) q = b;
        else {
            p = b;
            q = a;
        }
    }
    o.end = w + 1;
    return o;
}

// The list the board shows (the buffer bit 6 names after a picture).
const uint16_t* shown_list(const torvik& b) { return b.list_data[(b.list_control & 0x40) ? 1 : 0]; }

uint32_t u32_at(const uint16_t* list, uint32_t i) { return uint32_t(list[i & 0x7FFF]) | uint32_t(list[(i + 1) & 0x7FFF]) << 16; }

// The commands of a list, read independently of the renderer.
struct parsed_list_t {
    std::vector<uint32_t> objects;             // object addresses, in order
    std::vector<std::array<float, 12>> groups;  // the matrices, in order
    int viewports = 0;
    int direct_blocks = 0;
    bool ended = false;  // by an ending opcode, not by running out
};

parsed_list_t parse(const uint16_t* list)
{
    parsed_list_t p;
    uint32_t pos = 0;
    for (int commands = 0; commands < 4096; commands++) {
        const uint32_t op = u32_at(list, pos);
        const uint32_t n = u32_at(list, pos + 4);
        switch (op) {
        case 1:
            p.objects.push_back(u32_at(list, pos + 4));
            pos += 8;
            break;
        case 2: {
            p.direct_blocks++;
            uint32_t r = pos + 20;
            while (u32_at(list, r) & 3) r += (u32_at(list, r) & 3) == 2 ? 12 : 20;
            pos = r + 4;
            break;
        }
        case 3:
            p.viewports++;
            pos += 16;
            break;
        case 4: pos += 2 * n + 8; break;
        case 6: pos += 2 * n + 6; break;
        case 7: pos += 4; break;
        case 9:
        case 12: pos += 6; break;
        case 10: pos += 8; break;
        case 11: {
            std::array<float, 12> m;
            for (uint32_t i = 0; i < 12; i++) m[i] = as_float(u32_at(list, pos + 2 + 2 * i));
            p.groups.push_back(m);
            pos += 26;
            break;
        }
        default: p.ended = true; return p;
        }
    }
    return p;
}

// The board without its sound board, which nothing here listens to.
std::unique_ptr<torvik> synthetic_board(int factor, float aspect)
{
    auto b = std::make_unique<torvik>(synth::make_regions());
    b->set_render_factor(factor);
    b->set_aspect_ratio(aspect);
    b->reset();
    return b;
}

constexpr float wide = 16.0f / 9.0f;

// Player 1's control byte with these direction bits held (active low).
enum : uint8_t { up = 0x20, down = 0x10, left = 0x80, right = 0x40 };
uint8_t holding(uint8_t bits) { return uint8_t(~bits); }

// Figure f's part matrices in a parsed list (after the floor's and the shadows' groups).
std::array<float, 12> part_matrix(const parsed_list_t& p, int f, int part)
{
    return p.groups.at(size_t(3 + f * synth::figure_parts + part));
}

uint32_t pixel(const torvik& b, int x, int y)
{
    const int margin = (b.screen.width / b.render_factor - 496) / 2;
    const int f = b.render_factor;
    return b.screen.pixels[size_t(y * f) * size_t(b.screen.width) + size_t((x + margin) * f)] & 0xFFFFFF;
}

}  // namespace

TEST(synthetic_scene, meshes_are_closed_strips_facing_out)
{
    const torvik_regions r = synth::make_regions();
    const rom_words rom{r.polygons};
    const synth::scene_t& s = synth::scene();
    ASSERT_EQ(s.meshes.size(), size_t(synth::scene_objects));
    uint32_t before_end = 0;
    int total = 0;
    for (size_t i = 0; i < s.meshes.size(); i++) {
        const synth::mesh_t& m = s.meshes[i];
        SCOPED_TRACE("mesh " + std::to_string(i));
        const walked_t o = walk_object(rom, m.address);
        EXPECT_TRUE(o.finite);
        EXPECT_EQ(o.records, m.records);
        EXPECT_EQ(int(o.quads.size()), m.polygons);
        total += m.polygons;
        // Shadows (the second and third objects) lie where the object address marks them.
        EXPECT_EQ((m.address & 0x780000) != 0, i == 1 || i == 2);
        if (i != 1 && i != 2) {
            EXPECT_GE(m.address, before_end) << "overlaps the object before";
            before_end = o.end;
        }
        vec3 area_sum;
        double area_total = 0, volume = 0;
        for (size_t k = 0; k < o.quads.size(); k++) {
            const auto& [p, q, a, b] = o.quads[k];
            // The stored normal is a unit vector along the face the back-face test sees.
            const vec3 face = cross(q - p, a - p);
            ASSERT_GT(length(face), 0) << "P, Q and A must differ, quad " << k;
            EXPECT_NEAR(length(o.normals[k]), 1.0, 1e-4) << "quad " << k;
            EXPECT_GT(dot(o.normals[k], face), 0.999 * length(face)) << "quad " << k;
            const vec3 area = cross(a - p, b - q);  // twice the vector area
            area_sum = area_sum + area;
            area_total += length(area);
            volume += dot(area, vec3{(p.x + q.x + a.x + b.x) / 4, (p.y + q.y + a.y + b.y) / 4, (p.z + q.z + a.z + b.z) / 4});
            if (!m.closed) {
                EXPECT_GT(o.normals[k].y, 0.999) << "flat objects face up, quad " << k;
            }
        }
        if (m.closed) {
            EXPECT_LT(length(area_sum), 1e-4 * area_total) << "a closed surface";
            EXPECT_GT(volume, 0) << "faces look outwards";
        }
    }
    EXPECT_GT(total, 1500);
}

TEST(synthetic_scene, every_frame_lists_the_floor_shadows_and_figures_and_draws_a_fighting_games_quads)
{
    const synth::scene_t& s = synth::scene();
    // Figure 2 turns once in 128 frames: a whole turn at 16:9, a part of it
    // at the narrowest and a wide shape (the side margins show more floor).
    for (const auto& [aspect, frames] : {std::pair{wide, 130}, std::pair{4.0f / 3.0f, 20}, std::pair{64.0f / 27.0f, 20}}) {
        auto b = synthetic_board(1, aspect);
        int fewest = 1 << 30, most = 0;
        for (int frame = 1; frame <= frames; frame++) {
            b->run_frame();
            const parsed_list_t p = parse(shown_list(*b));
            ASSERT_TRUE(p.ended) << "frame " << frame;
            ASSERT_EQ(p.objects.size(), size_t(synth::scene_objects)) << "frame " << frame;
            for (size_t i = 0; i < p.objects.size(); i++) EXPECT_EQ(p.objects[i], s.meshes[i].address) << i;
            EXPECT_EQ(p.groups.size(), size_t(synth::scene_objects));
            EXPECT_EQ(p.viewports, 2);
            EXPECT_EQ(p.direct_blocks, 1);
            fewest = std::min(fewest, b->quads_drawn);
            most = std::max(most, b->quads_drawn);
        }
        EXPECT_GE(fewest, 1000) << "aspect " << aspect;
        EXPECT_LE(most, 2000) << "aspect " << aspect;
        std::printf("quads drawn a frame at aspect %.2f: %d to %d\n", aspect, fewest, most);
    }
}

TEST(synthetic_scene, player_1s_directions_walk_and_turn_figure_1_only)
{
    auto b = synthetic_board(1, wide);
    for (int i = 0; i < 3; i++) b->run_frame();
    parsed_list_t before = parse(shown_list(*b));
    // Idle: figure 1 stands still, figure 2 turns.
    for (int i = 0; i < 4; i++) b->run_frame();
    parsed_list_t idle = parse(shown_list(*b));
    for (int part = 0; part < synth::figure_parts; part++) {
        EXPECT_EQ(part_matrix(idle, 0, part), part_matrix(before, 0, part)) << part;
        EXPECT_NE(part_matrix(idle, 1, part), part_matrix(before, 1, part)) << part;
    }
    // Right walks it 0.04 a frame towards figure 2.
    b->inputs[1] = holding(right);
    for (int i = 0; i < 10; i++) b->run_frame();
    parsed_list_t walked = parse(shown_list(*b));
    const float moved = part_matrix(walked, 0, 0)[9] - part_matrix(idle, 0, 0)[9];
    EXPECT_NEAR(moved, 0.4f, 1e-4f);
    // ... and no further than its last place.
    for (int i = 0; i < 40; i++) b->run_frame();
    const parsed_list_t far = parse(shown_list(*b));
    EXPECT_NEAR(part_matrix(far, 0, 0)[9] - part_matrix(idle, 0, 0)[9],
                synth::scene().positions.back() - synth::scene().positions[synth::figure_start_position], 1e-4f);
    // Up turns it: the torso's axes change, its place does not.
    b->inputs[1] = holding(up);
    b->run_frame();
    const parsed_list_t turned = parse(shown_list(*b));
    EXPECT_NE(part_matrix(turned, 0, 0)[0], part_matrix(far, 0, 0)[0]);
    EXPECT_FLOAT_EQ(part_matrix(turned, 0, 0)[9], part_matrix(far, 0, 0)[9]);
    // The other players' bytes move nothing.
    b->inputs[1] = 0xFF;
    b->inputs[2] = holding(right | up);
    b->inputs[0] = 0x00;
    b->run_frame();
    const parsed_list_t others = parse(shown_list(*b));
    for (int part = 0; part < synth::figure_parts; part++)
        EXPECT_EQ(part_matrix(others, 0, part), part_matrix(turned, 0, part)) << part;
}

// Each figure part is a group of its own whose first object address stays
// the same from frame to frame, so that motion smoothing pairs every group
// and blends it, standing or walking.
TEST(synthetic_scene, in_between_pictures_blend_every_group)
{
    auto b = synthetic_board(2, wide);
    b->set_smoothing(true);
    for (int frame = 0; frame < 40; frame++) {
        b->inputs[1] = frame < 20 ? 0xFF : holding(right | up);
        b->run_frame();
        if (frame < 2) continue;
        b->render_smoothed(double(b->frame_count) - 0.5);
        ASSERT_FALSE(b->mismatch) << "frame " << frame;
        EXPECT_EQ(b->blended_count, synth::scene_objects) << "frame " << frame;
        EXPECT_EQ(b->unmatched, 0) << "frame " << frame;
        EXPECT_EQ(b->jumps, 0) << "frame " << frame;
    }
}

TEST(synthetic_scene, the_scene_leaves_the_echo_and_the_bar_tile_uncovered)
{
    // The scene's native picture is the same at every shape (the margins
    // only add floor at the sides): one shape will do.
    {
        auto b = synthetic_board(1, wide);
        const uint32_t bar = synth::character_colour(synth::picture_tile(synth::bar_column, synth::bar_row));
        const uint32_t echo = synth::character_colour(0xFF);
        // Figure 1 walks to its last place, turns a whole turn, walks back;
        // figure 2 turns twice meanwhile.
        const std::vector<std::pair<uint8_t, int>> script = {{right, 30}, {up, 64}, {left, 60}, {down, 20}};
        int frame = 0;
        for (const auto& [bits, frames] : script)
            for (int i = 0; i < frames; i++, frame++) {
                b->inputs[1] = holding(bits);
                b->run_frame();
                ASSERT_EQ(pixel(*b, synth::bar_column * 8 + 4, synth::bar_row * 8 + 4), bar) << "frame " << frame;
                // Each echo block's centre: the system byte and player 2's idle, player 1's held.
                for (int block = 0; block < 3; block++)
                    ASSERT_EQ(pixel(*b, (synth::echo_column + 5 * block) * 8 + 16, synth::echo_row * 8 + 16),
                              block == 1 ? synth::character_colour(holding(bits)) : echo)
                        << "frame " << frame << ", block " << block;
            }
    }
}

TEST(synthetic_scene, a_round_ends_with_frames_without_objects_that_the_transition_watch_holds_over)
{
    auto b = synthetic_board(1, wide);
    transition_watch_t watch;
    int held = 0, holds = 0, empty = 0, first_empty = -1;
    bool was_held = false;
    // Pictures from a little before the round's end.
    const int watched = synth::round_frames - 40;
    b->drawing = false;
    for (int frame = 1; frame < watched; frame++) b->run_frame();
    b->drawing = true;
    for (int frame = watched; frame <= synth::round_frames + synth::break_frames + 60; frame++) {
        b->run_frame();
        if (b->quads_drawn == 0) {
            if (first_empty < 0) first_empty = frame;
            empty++;
        }
        bool changed = false;
        watch_after_frame(watch, b->quads_drawn, b->current_sky(),
                          picture_is_dark(b->screen.pixels.data(), b->screen.pixels.size()), changed);
        if (watch.held && !was_held) holds++;
        held += watch.held;
        was_held = watch.held;
    }
    EXPECT_EQ(first_empty, synth::round_frames);
    EXPECT_EQ(empty, synth::break_frames);
    EXPECT_EQ(holds, 1) << "once, at the break";
    EXPECT_FALSE(watch.held) << "released after the break";
    EXPECT_GT(held, synth::break_frames);
    EXPECT_LT(held, 45);
    std::printf("the picture was held over %d frames\n", held);
    // The next round starts figure 1 again.
    const parsed_list_t p = parse(shown_list(*b));
    ASSERT_EQ(p.objects.size(), size_t(synth::scene_objects));
}

TEST(synthetic_scene, the_recompiled_program_makes_the_interpreters_frames)
{
    auto interp = synthetic_board(1, wide);
    auto native = synthetic_board(1, wide);
    testing::internal::CaptureStderr();
    const bool compiled = rec::start_recompiled(*native, "assets", false, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(compiled) << log;
    // Frames without pictures: the lists, tiles and state are what count. The
    // script walks, turns and runs through the break between two rounds.
    interp->drawing = native->drawing = false;
    const std::vector<std::pair<uint8_t, int>> script = {
        {0, 20}, {right, 30}, {up | left, 40}, {down, 20}, {0, synth::round_frames}};
    int frame = 0;
    for (const auto& [bits, frames] : script)
        for (int i = 0; i < frames; i++, frame++) {
            interp->inputs[1] = native->inputs[1] = holding(bits);
            interp->run_frame();
            native->run_frame();
            ASSERT_EQ(interp->list_control, native->list_control) << "frame " << frame;
            for (int l = 0; l < 2; l++)
                ASSERT_EQ(0, std::memcmp(interp->list_data[l], native->list_data[l], 0x10000))
                    << "list " << l << ", frame " << frame;
            ASSERT_EQ(interp->tiles.tile_ram, native->tiles.tile_ram) << "frame " << frame;
            ASSERT_EQ(0, std::memcmp(&interp->work_ram[0x100], &native->work_ram[0x100], 0x20)) << "frame " << frame;
        }
    rec::stop(&native->cpu);
}
