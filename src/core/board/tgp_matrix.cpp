// High-level geometry functions on the current matrix, its stack and slots.
// A matrix is rows r0, r1, r2 (elements 0-8) and a translation t (9-11).
#include "torvik.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

using matrix_t = float[12];

// out = a × b: a applied first, then b, each element summed first term first.
void multiply(const float* a, const float* b, float* out) {
    // The temporary lets out be a or b itself: tgp_matrix_mul passes tgp_matrix as both b and out.
    float r[12];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    // a's translation goes through b's rotation rows, and then b's translation is added.
    for (int j = 0; j < 3; j++) r[9 + j] = a[9] * b[j] + a[10] * b[3 + j] + a[11] * b[6 + j] + b[9 + j];
    std::memcpy(out, r, sizeof r);
}

// v × c where c is an angle's exact sine or cosine.
float times(float v, float c) {
    if (c == 0.0f) return 0.0f * v;
    if (c == 1.0f) return v;
    if (c == -1.0f) return -v;
    return v * c;
}

// Rotates rows p and q: p' = c·p − s·q, q' = s·p + c·q.
void rotate_rows(float* m, int p, int q, float c, float s) {
    // Both rows are read before either is written, so q' is computed from the old p.
    for (int j = 0; j < 3; j++) {
        const float a = m[p * 3 + j], b = m[q * 3 + j];
        m[p * 3 + j] = times(a, c) - times(b, s);
        m[q * 3 + j] = times(a, s) + times(b, c);
    }
}

// t = x·r0 + y·r1 + z·r2 + t, element by element.
void translate(float* m, float x, float y, float z) {
    // The offset goes through the rotation rows before it is added, so it moves along the matrix's
    // own axes. With an identity rotation and t = (1, 2, 3), translate(1, 0, 0) gives t = (2, 2,
    // 3).
    for (int j = 0; j < 3; j++) m[9 + j] = x * m[j] + y * m[3 + j] + z * m[6 + j] + m[9 + j];
}

}  // namespace

void torvik::tgp_matrix_push() {
    // A push onto a full 32-deep stack is dropped. A pop from an empty stack leaves the matrix
    // unchanged.
    if (tgp_stack_depth >= 32) return;
    std::copy_n(tgp_matrix, 12, tgp_stack[tgp_stack_depth++]);
}

void torvik::tgp_matrix_pop() {
    if (tgp_stack_depth <= 0) return;
    std::copy_n(tgp_stack[--tgp_stack_depth], 12, tgp_matrix);
}

void torvik::tgp_matrix_write() {
    // Twelve parameters, in element order: r0 first, t last.
    for (float& e : tgp_matrix) e = tgp_pop_float();
}

// Only the depth resets. The stored matrices stay in place, but no pop can reach them.
void torvik::tgp_stack_clear() { tgp_stack_depth = 0; }

void torvik::tgp_matrix_mul() {
    float n[12];
    for (float& e : n) e = tgp_pop_float();
    // The popped matrix is applied first and the current one second; the product replaces the
    // current matrix.
    multiply(n, tgp_matrix, tgp_matrix);
}

void torvik::tgp_matrix_identity() {
    std::fill(std::begin(tgp_matrix), std::end(tgp_matrix), 0.0f);
    // The translation is zeroed as well. tgp_matrix_identity_rotation keeps it.
    tgp_matrix[0] = tgp_matrix[4] = tgp_matrix[8] = 1.0f;
}

void torvik::tgp_matrix_read() {
    for (float e : tgp_matrix) tgp_push_float(e);
}

void torvik::tgp_matrix_translate() {
    // Parameters arrive as x, then y, then z.
    const float x = tgp_pop_float(), y = tgp_pop_float(), z = tgp_pop_float();
    translate(tgp_matrix, x, y, z);
}

void torvik::tgp_matrix_scale() {
    // Each popped factor scales one whole row: factors 2, 1, 1 double r0. The translation is left
    // as it is.
    for (int row = 0; row < 3; row++) {
        const float f = tgp_pop_float();
        for (int j = 0; j < 3; j++) tgp_matrix[row * 3 + j] *= f;
    }
}

void torvik::tgp_matrix_rotate_x() {
    // The angle is a raw word that tgp_angle_cos and tgp_angle_sin turn into the two factors.
    const uint32_t a = tgp_pop();
    rotate_rows(tgp_matrix, 1, 2, tgp_angle_cos(a), tgp_angle_sin(a));
}

// r0' = c·r0 + s·r2, r2' = c·r2 − s·r0: the rotation of rows 2 and 0.
void torvik::tgp_matrix_rotate_y() {
    const uint32_t a = tgp_pop();
    const float c = tgp_angle_cos(a), s = tgp_angle_sin(a);
    float* m = tgp_matrix;
    for (int j = 0; j < 3; j++) {
        const float r0 = m[j], r2 = m[6 + j];
        m[j] = times(r0, c) + times(r2, s);
        m[6 + j] = times(r2, c) - times(r0, s);
    }
}

void torvik::tgp_matrix_rotate_z() {
    const uint32_t a = tgp_pop();
    rotate_rows(tgp_matrix, 0, 1, tgp_angle_cos(a), tgp_angle_sin(a));
}

void torvik::tgp_transform_point() {
    // Pushes three words: the point taken through the rotation rows plus t.
    const float x = tgp_pop_float(), y = tgp_pop_float(), z = tgp_pop_float();
    const float* m = tgp_matrix;
    for (int j = 0; j < 3; j++) tgp_push_float(m[j] * x + m[3 + j] * y + m[6 + j] * z + m[9 + j]);
}

void torvik::tgp_slot_store() {
    // Slots run from 0 to 20. Any larger number makes store, load and multiply do nothing.
    const uint32_t n = tgp_pop();
    if (n <= 20) std::copy_n(tgp_matrix, 12, tgp_slots[n]);
}

void torvik::tgp_slot_load() {
    const uint32_t n = tgp_pop();
    if (n <= 20) std::copy_n(tgp_slots[n], 12, tgp_matrix);
}

void torvik::tgp_slot_multiply() {
    const uint32_t a = tgp_pop(), b = tgp_pop();
    // slots[b] = slots[a] followed by the current matrix. a may equal b, because multiply works in
    // a temporary.
    if (a <= 20 && b <= 20) multiply(tgp_slots[a], tgp_matrix, tgp_slots[b]);
}

void torvik::tgp_slot_read() {
    const uint32_t n = tgp_pop();
    // Always replies with 12 words, so an out-of-range slot still gives a reply of the expected
    // length, all zeros.
    for (int i = 0; i < 12; i++) tgp_push_float(n <= 20 ? tgp_slots[n][i] : 0.0f);
}

void torvik::tgp_matrix_identity_rotation() {
    std::fill_n(tgp_matrix, 9, 0.0f);
    tgp_matrix[0] = tgp_matrix[4] = tgp_matrix[8] = 1.0f;
}

void torvik::tgp_matrix_read_translation() {
    for (int i = 9; i < 12; i++) tgp_push_float(tgp_matrix[i]);
}

// RAM ranges named by the game wrap inside the 0x8000-word RAM.
void torvik::tgp_slots_to_ram() {
    // Only slots 0-15 are copied, as raw float bits, 16 words apart. Words 12-15 of each block are
    // left alone. With a = 0x7FF8, slot 0 fills 0x7FF8-0x7FFF and then wraps to 0-3.
    const uint32_t a = tgp_pop();
    for (uint32_t k = 0; k < 16; k++)
        for (uint32_t i = 0; i < 12; i++)
            tgp_ram[(a + 16 * k + i) & 0x7FFF] = std::bit_cast<uint32_t>(tgp_slots[k][i]);
}

void torvik::tgp_slots_from_ram() {
    const uint32_t a = tgp_pop();
    for (uint32_t k = 0; k < 16; k++)
        for (uint32_t i = 0; i < 12; i++)
            tgp_slots[k][i] = std::bit_cast<float>(tgp_ram[(a + 16 * k + i) & 0x7FFF]);
}

// The result keeps 16 bits, so 0x8010 becomes 0x0010. The _b form subtracts one less: 0x8010 gives
// 0x0011.
void torvik::tgp_vec_address_set() { tgp_vec_address = uint16_t(tgp_pop() - 0x8000); }

void torvik::tgp_vec_address_set_b() { tgp_vec_address = uint16_t(tgp_pop() - 0x7FFF); }

void torvik::tgp_slots_flatten_multiply() {
    // Elements 1, 4, 7 and 10 are the y column of each row and of t. They are zeroed in a copy,
    // and the product goes back into the same slot.
    for (int k = 0; k < 16; k++) {
        float f[12];
        std::copy_n(tgp_slots[k], 12, f);
        f[1] = f[4] = f[7] = f[10] = 0.0f;
        multiply(f, tgp_matrix, tgp_slots[k]);
    }
}

void torvik::tgp_matrix_from_ram() {
    const uint32_t a = tgp_pop();
    for (uint32_t i = 0; i < 12; i++) tgp_matrix[i] = std::bit_cast<float>(tgp_ram[(a + i) & 0x7FFF]);
}

void torvik::tgp_matrix_translate_ram() {
    // Reads three floats at the vector address and then advances it by 3. Successive calls
    // therefore walk a packed list of offsets.
    const uint16_t v = tgp_vec_address;
    auto word = [&](int i) { return std::bit_cast<float>(tgp_ram[(v + i) & 0x7FFF]); };
    translate(tgp_matrix, word(0), word(1), word(2));
    tgp_vec_address = uint16_t(v + 3);
}

void torvik::tgp_translate_echo() {
    // Pops 8 words and translates by the first three. It then pushes back words 2-7, so the reply
    // repeats the z offset before the five words that followed it.
    uint32_t w[8];
    for (uint32_t& x : w) x = tgp_pop();
    translate(tgp_matrix, std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1]), std::bit_cast<float>(w[2]));
    for (int i = 2; i < 8; i++) tgp_push(w[i]);
}
