/*
 * Encodes display-list commands as 16-bit words for the board's list RAM; object_builder produces
 * object data as 32-bit entries instead. Each command is a 32-bit opcode followed by its operands,
 * with every 32-bit value written low half first. Calls chain, and install copies the finished
 * words into one of the board's two list buffers.
 */
#include "list_builder.h"

#include "torvik.h"

#include <algorithm>
#include <cstring>

list_builder& list_builder::u16(uint16_t w) {
    words.push_back(w);
    return *this;
}
// Low half first: 0x12345678 becomes 0x5678, then 0x1234.
list_builder& list_builder::u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
list_builder& list_builder::f32(float f) {
    uint32_t v;
    // Copies the float's bits unchanged, so 1.0f goes out as 0x3F800000.
    std::memcpy(&v, &f, sizeof v);
    return u32(v);
}

list_builder& list_builder::nop() { return u32(0); }
list_builder& list_builder::object(uint32_t colour, uint32_t address, uint32_t count) {
    return u32(1).u32(colour).u32(address).u32(count);
}
list_builder& list_builder::pass1_object(uint32_t colour, uint32_t address, uint32_t count) {
    return u32(65).u32(colour).u32(address).u32(count);
}
list_builder& list_builder::viewport(int cx, int cy, int x0, int x1, int y0, int y1) {
    u32(3).u32(0);
    // Y is flipped about 422 and the two bounds swap places: y0 = 0 and y1 = 100 write 322 and
    // then 422, so the smaller flipped value comes first.
    u16(uint16_t(cx)).u16(0).u16(uint16_t(422 - cy)).u16(0);
    u16(uint16_t(x0)).u16(0).u16(uint16_t(422 - y1)).u16(0);
    return u16(uint16_t(x1)).u16(0).u16(uint16_t(422 - y0)).u16(0);
}
list_builder& list_builder::colour_upload(uint32_t colour_index, const std::vector<uint16_t>& entries) {
    // The count is stored as the number of entries minus one, so three entries write 2 and an
    // empty list writes 0xFFFFFFFF. Each 16-bit entry takes a full 32-bit slot.
    u32(4).u32(colour_index).u32(uint32_t(entries.size()) - 1);
    for (uint16_t e : entries) u32(e);
    return *this;
}
list_builder& list_builder::polygon_upload(uint32_t address, const std::vector<uint32_t>& data) {
    u32(5).u32(address).u32(uint32_t(data.size()));
    for (uint32_t v : data) u32(v);
    return *this;
}
list_builder& list_builder::lighting_upload(uint32_t entry, const std::vector<uint32_t>& values) {
    u32(6).u32(entry).u32(uint32_t(values.size()));
    for (uint32_t v : values) u32(v);
    return *this;
}
list_builder& list_builder::specular(bool on) { return u32(7).u32(on ? 1 : 0); }
// The operands are a quarter of the given scale: scale(2, 1) writes 0.5 and 0.25.
list_builder& list_builder::scale(float x, float y) { return u32(9).f32(x / 4).f32(y / 4); }
list_builder& list_builder::light(float x, float y, float z) { return u32(10).f32(x).f32(y).f32(z); }
list_builder& list_builder::matrix(const std::array<float, 12>& m) {
    u32(11);
    for (float f : m) f32(f);
    return *this;
}
list_builder& list_builder::offset(float x, float y) { return u32(12).f32(x).f32(y); }
list_builder& list_builder::end() { return u32(0xFF); }

list_builder& list_builder::direct_begin(uint32_t colour_index, vec3 p, vec3 q) {
    u32(2).u32(colour_index).u32(0);
    for (float f : p) f32(f);
    u32(0);
    for (float f : q) f32(f);
    return *this;
}
list_builder& list_builder::direct_triangle(uint32_t flags, uint8_t brightness, vec3 a) {
    // Brightness goes into the high byte of its word, so 0x80 writes 0x8000.
    u32(flags).u16(0).u16(uint16_t(brightness << 8)).u32(0);
    for (float f : a) f32(f);
    return *this;
}
list_builder& list_builder::direct_quad(uint32_t flags, uint8_t brightness, vec3 a, float depth, vec3 b) {
    direct_triangle(flags, brightness, a);
    f32(depth);
    for (float f : b) f32(f);
    return *this;
}
// Four zero words.
list_builder& list_builder::direct_close() { return u32(0).u16(0).u16(0); }

void list_builder::install(torvik& board, int buffer) const {
    // buffer & 1 picks one of the two RAMs, so buffer 2 means buffer 0. The RAM is zeroed first so
    // nothing from an earlier list follows this one. A list longer than the RAM is cut at the
    // RAM's size.
    std::vector<uint16_t>& ram = board.list_ram[buffer & 1];
    std::fill(ram.begin(), ram.end(), uint16_t(0));
    std::copy_n(words.begin(), std::min(words.size(), ram.size()), ram.begin());
}

object_builder::object_builder(vec3 p, vec3 q) {
    // Each float's bits go unchanged into one entry.
    for (float f : p) words.push_back(0), std::memcpy(&words.back(), &f, 4);
    for (float f : q) words.push_back(0), std::memcpy(&words.back(), &f, 4);
}
object_builder& object_builder::quad(uint32_t flags, vec3 normal, vec3 a, vec3 b) {
    words.push_back(flags);
    for (const vec3& v : {normal, a, b})
        for (float f : v) words.push_back(0), std::memcpy(&words.back(), &f, 4);
    return *this;
}
object_builder& object_builder::triangle(uint32_t flags, vec3 normal, vec3 a) {
    // A triangle is a quad whose second vertex is zero, so both take ten entries: flags, normal, a
    // and b.
    return quad(flags, normal, a, vec3{0, 0, 0});
}
object_builder& object_builder::close() {
    words.push_back(0);
    return *this;
}
