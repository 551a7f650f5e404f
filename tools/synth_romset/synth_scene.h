#pragma once
// The synthetic set's 3-D scene: a chequered floor, two figures of ten body
// parts and their shadows, the way a fighting game's display list shows them.
// The meshes live in polygon ROM; every part's matrix for every facing and
// stride step is a ROM table; the display list of one frame is a template the
// V60 program copies each frame and patches (matrices, figure 1's place, the
// round bar). Built once; the program, the region builder and the tests read it.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace synth {

constexpr int figure_parts = 10;
constexpr int figure_angles = 64;     // facings in a turn
constexpr int figure_phases = 8;      // steps of a stride
constexpr int figure_positions = 51;  // figure 1's places along the fight line
constexpr int figure_start_position = 25;
constexpr uint32_t pose_bytes = figure_parts * 48;  // one facing and step: 12 floats a part

// A round lasts this many frames; then the list holds no objects for a few
// frames (the picture between rounds) and figure 1 starts again.
constexpr int round_frames = 600;
constexpr int break_frames = 6;

struct mesh_t {
    uint32_t address;  // object address: the word in polygon ROM
    int polygons;      // drawn records
    int records;       // all records, with the undrawn ones that start a strip
    bool closed;       // a closed surface seen from outside
};

// The display list's objects: floor, figure 1's shadow, figure 2's, then
// figure 1's parts and figure 2's.
constexpr int scene_objects = 3 + 2 * figure_parts;
// Matrix groups: one per object, plus the identity before the first.
constexpr int scene_groups = 1 + scene_objects;

struct scene_t {
    std::vector<uint32_t> polygon_rom;      // words, little-endian in the region
    std::vector<mesh_t> meshes;             // in the display list's object order
    std::vector<uint16_t> list;             // one frame's display list before patching
    std::array<std::vector<uint8_t>, 2> poses;  // per figure: (angle * phases + phase) * pose_bytes
    std::vector<float> positions;           // figure 1's x (view and world alike) per place
    uint32_t break_at = 0;                  // list word: an ending opcode here leaves only the set-up
    std::array<std::array<uint32_t, figure_parts>, 2> part_matrix{};  // list word of each part's opcode 11
    std::array<uint32_t, 2> shadow_matrix{};
    std::array<uint32_t, 2> bar_x{};        // list words of the round bar's two right corners' x
    float bar_left = 0, bar_per_frame = 0;  // the bar ends at left + frames left * per_frame
    std::vector<uint16_t> polygon_palette;  // palette entries from 0x1000 on
    std::vector<uint16_t> shade_table;      // one colour component's translation: 32 values x 256 levels
};

const scene_t& scene();

// A float as the words of the set hold it.
inline uint32_t float_bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Word offsets in a display-list matrix command (opcode 11).
constexpr uint32_t matrix_floats = 2;       // the twelve floats start here
constexpr uint32_t matrix_x_offset = 2 + 2 * 9;  // the translation's x

}  // namespace synth
