// High-level geometry functions: sphere, circle and box tests, the data
// table, the skip and repeat mechanism, and the fixed replies.
#include "torvik.h"

#include <bit>
#include <cmath>

namespace {

// Table indexes wrap as 32-bit integers; anything outside the table reads 0.
uint32_t table_word(const std::vector<uint32_t>& t, uint32_t index) {
    // A negative base plus an offset wraps to a huge index, which reads 0.
    return index < t.size() ? t[index] : 0;
}

float table_float(const std::vector<uint32_t>& t, uint32_t index) {
    return std::bit_cast<float>(table_word(t, index));
}

}  // namespace

void torvik::tgp_table_base_set() { tgp_table_base = int32_t(tgp_pop()); }

void torvik::tgp_sphere_set() {
    // Centre x, y, z, then the radius.
    for (float& v : tgp_sphere) v = tgp_pop_float();
}

void torvik::tgp_sphere_distance() {
    const float x = tgp_pop_float(), y = tgp_pop_float(), z = tgp_pop_float();
    const float dx = x - tgp_sphere[0], dy = y - tgp_sphere[1], dz = z - tgp_sphere[2];
    // The result is negative inside the sphere. A centre at 0 with radius 1 and the point (3, 4,
    // 0) gives 5 - 1 = 4.
    tgp_push_float(std::sqrt(dx * dx + dy * dy + dz * dz) - tgp_sphere[3]);
}

void torvik::tgp_circle_set() {
    // Centre x, z, then the radius; y takes no part.
    for (float& v : tgp_circle) v = tgp_pop_float();
}

void torvik::tgp_circle_distance() {
    const float x = tgp_pop_float(), z = tgp_pop_float();
    const float dx = x - tgp_circle[0], dz = z - tgp_circle[1];
    tgp_push_float(std::sqrt(dx * dx + dz * dz) - tgp_circle[2]);
}

void torvik::tgp_box_set() {
    float w[7];
    for (float& v : w) v = tgp_pop_float();
    // Of the seven words, only 3-6 are kept.
    tgp_box[0] = w[4];  // min x
    tgp_box[1] = w[3];  // max x
    tgp_box[2] = w[6];  // min z
    tgp_box[3] = w[5];  // max z
}

void torvik::tgp_box_test() {
    const float x = tgp_pop_float(), y = tgp_pop_float(), z = tgp_pop_float();
    const float* m = tgp_matrix;
    // The point goes through the matrix, but only its x and z are computed.
    const float xt = m[0] * x + m[3] * y + m[6] * z + m[9];
    const float zt = m[2] * x + m[5] * y + m[8] * z + m[11];
    // Each test pushes 1 when the value lies outside its range. The middle word is always 1, and a
    // NaN value reads as inside.
    tgp_push((tgp_box[0] > xt || xt > tgp_box[1]) ? 1 : 0);
    tgp_push(1);
    tgp_push((tgp_box[2] > zt || zt > tgp_box[3]) ? 1 : 0);
}

void torvik::tgp_table_read_record() {
    const uint32_t n = tgp_pop();
    // The word at base + 32 is where the records start. Each record is 16 words, and words 0-11
    // hold four corners of x, y, z.
    const uint32_t r = table_word(tgp_table, uint32_t(tgp_table_base) + 32);
    for (uint32_t k = 0; k < 12; k++) tgp_push(table_word(tgp_table, r + 16 * n + k));
}

void torvik::tgp_table_read_centre() {
    const uint32_t n = tgp_pop();
    const uint32_t r = table_word(tgp_table, uint32_t(tgp_table_base) + 32);
    // Record words 12-14 are the quad's centre.
    for (uint32_t k = 12; k < 15; k++) tgp_push(table_word(tgp_table, r + 16 * n + k));
}

void torvik::tgp_table_read_attribute() {
    const uint32_t n = tgp_pop();
    const uint32_t r = table_word(tgp_table, uint32_t(tgp_table_base) + 32);
    // Word 15 is the attribute. Only the low 16 bits of n pick the record.
    tgp_push(table_word(tgp_table, r + 16 * (n & 0xFFFF) + 15));
}

// Finds the table quad under (x, z) whose height is nearest y; the answer
// goes to TGP RAM words 0-2 for the V60 to read through the RAM ports.
void torvik::tgp_ground_height() {
    // Parameters arrive as y, list, x, z.
    const float y = tgp_pop_float();
    uint32_t list = tgp_pop();
    const float x = tgp_pop_float(), z = tgp_pop_float();
    const auto& t = tgp_table;
    const uint32_t base = uint32_t(tgp_table_base);
    // The list offset is moved by the word at base + 16 when that word is inside the table.
    if (base + 16 < t.size()) list += t[base + 16];
    const uint32_t r = table_word(t, base + 32);

    float best = -1.0f, height = 0.0f;
    uint32_t index = 0;
    // The list starts with a count n, followed by n record numbers.
    const int32_t n = list < t.size() ? int32_t(t[list]) : 0;
    for (int32_t j = 0; j < n; j++) {
        const uint32_t h = table_word(t, list + 1 + uint32_t(j));
        const uint32_t rec = r + 16 * h;
        auto f = [&](uint32_t k) { return table_float(t, rec + k); };
        const float cx = f(12), cy = f(13), cz = f(14);
        const float dx = x - cx, dz = z - cz;
        // The quad is split into four triangles, each made of the centre and corners k and k+1,
        // with corner 3 joining corner 0. (u, v) places (x, z) within a triangle, and only a point
        // with u, v >= 0 and u + v <= 1 counts.
        for (uint32_t k = 0; k < 4; k++) {
            const uint32_t a = 3 * k, b = 3 * ((k + 1) % 4);
            const float ax = f(a) - cx, az = f(a + 2) - cz, bx = f(b) - cx, bz = f(b + 2) - cz;
            const float det = ax * bz - bx * az;
            const float u = (bz * dx - bx * dz) / det;
            const float v = (ax * dz - az * dx) / det;
            if (!(u >= 0.0f && v >= 0.0f && u + v <= 1.0f)) continue;
            // The height is interpolated from the centre: g = cy + u·(ay − cy) + v·(by − cy).
            const float g = v * (f(b + 1) - cy) + (u * (f(a + 1) - cy) + cy);
            const float e = (y - g) * (y - g);
            // -1 means no match yet. The squared difference from y decides, and on a tie the
            // earlier triangle is kept.
            if (best == -1.0f || best > e) {
                best = e;
                height = g;
                index = uint32_t(j) + h;
            }
        }
    }
    // With no match at all, the height and index stay 0.
    tgp_ram[0] = 0;
    tgp_ram[1] = std::bit_cast<uint32_t>(height);
    tgp_ram[2] = index;
}

void torvik::tgp_repeat_set() {
    // Of the four parameters, only the last is kept, as the count.
    for (int i = 0; i < 3; i++) tgp_pop();
    tgp_repeat = tgp_pop();
}

void torvik::tgp_skip_words() {
    tgp_pop();
    // Arms the skip: the count done restarts at 0 and the target becomes the repeat count.
    tgp_skip_done = 0;
    tgp_skip_target = tgp_repeat;
}

void torvik::tgp_random_values() {
    // Pushes tgp_repeat values, at most tgp_random_cap of them. Each is bits 16-30 of the
    // generator, modulo 1000, divided by 100, which gives 0.00 to 9.99. From tgp_random = 1, the
    // first value is 16838 % 1000 / 100 = 8.38.
    for (uint32_t i = 0; i < tgp_repeat && i < tgp_random_cap; i++) {
        tgp_random = tgp_random * 1103515245u + 12345u;
        tgp_push_float(float(double(((tgp_random >> 16) & 0x7FFF) % 1000) / 100.0));
    }
}

// The fixed replies pop their parameters and push constants. 0xBF800000 is the bit pattern of
// -1.0f.
void torvik::tgp_zero_reply6() {
    for (int i = 0; i < 3; i++) tgp_pop();
    for (int i = 0; i < 6; i++) tgp_push(0);
}

void torvik::tgp_zero_reply4() {
    for (int i = 0; i < 6; i++) tgp_pop();
    for (int i = 0; i < 4; i++) tgp_push(0);
}

void torvik::tgp_minus_one_reply() {
    for (int i = 0; i < 3; i++) tgp_pop();
    tgp_push(0xBF800000u);
}

void torvik::tgp_discard_12() {
    for (int i = 0; i < 12; i++) tgp_pop();
}

void torvik::tgp_discard_4() {
    for (int i = 0; i < 4; i++) tgp_pop();
}

void torvik::tgp_discard_1() { tgp_pop(); }
void torvik::tgp_discard_1b() { tgp_pop(); }
void torvik::tgp_nop() {}
void torvik::tgp_nop_b() {}
