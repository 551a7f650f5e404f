#pragma once
// Emits display-list commands and polygon records the way the game lays them
// out: 16-bit words, 32-bit values low word first.
#include <array>
#include <cstdint>
#include <vector>

class torvik;

using vec3 = std::array<float, 3>;

class list_builder {
public:
    std::vector<uint16_t> words;

    list_builder& u16(uint16_t w);
    list_builder& u32(uint32_t v);
    list_builder& f32(float f);

    list_builder& nop();
    list_builder& object(uint32_t colour, uint32_t address, uint32_t count = 0);
    list_builder& pass1_object(uint32_t colour, uint32_t address, uint32_t count = 0);
    // Native-pixel viewport; the list stores rows as 422 - y.
    list_builder& viewport(int cx, int cy, int x0, int x1, int y0, int y1);
    list_builder& colour_upload(uint32_t colour_index, const std::vector<uint16_t>& entries);
    list_builder& polygon_upload(uint32_t address, const std::vector<uint32_t>& data);
    list_builder& lighting_upload(uint32_t entry, const std::vector<uint32_t>& values);
    list_builder& specular(bool on);
    list_builder& scale(float x, float y);  // the projection scale the view ends up with
    list_builder& light(float x, float y, float z);
    list_builder& matrix(const std::array<float, 12>& m);
    list_builder& offset(float x, float y);
    list_builder& end();

    // Direct polygons: begin, records, close.
    list_builder& direct_begin(uint32_t colour_index, vec3 p, vec3 q);
    list_builder& direct_triangle(uint32_t flags, uint8_t brightness, vec3 a);
    list_builder& direct_quad(uint32_t flags, uint8_t brightness, vec3 a, float depth, vec3 b);
    list_builder& direct_close();

    // Into list buffer 0 or 1 (the rest of the buffer is zeroed).
    void install(torvik& board, int buffer) const;
};

// Polygon records of an object: header P, Q, then 10-word records.
class object_builder {
public:
    std::vector<uint32_t> words;
    object_builder(vec3 p, vec3 q);
    object_builder& quad(uint32_t flags, vec3 normal, vec3 a, vec3 b);
    object_builder& triangle(uint32_t flags, vec3 normal, vec3 a);
    object_builder& close();
};

// Record flag helpers.
namespace poly_flags {
constexpr uint32_t quad = 1, triangle = 2;
constexpr uint32_t link(uint32_t l) { return l << 8; }
constexpr uint32_t depth(uint32_t mode) { return mode << 10; }
constexpr uint32_t next_colour = 1u << 12, semi = 1u << 13, double_sided = 1u << 14;
constexpr uint32_t lighting(uint32_t entry) { return (entry & 0xF) << 17 | (entry & 0x80) << 15; }
}  // namespace poly_flags
