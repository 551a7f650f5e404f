// The high-level geometry path: the function table, the dispatcher that runs
// a function once all its words are queued, and the shared word helpers.
#include "torvik.h"

#include <bit>
#include <cmath>

namespace {

// parameters counts the words that follow the command word.
struct numbered_t {
    unsigned number;
    torvik::tgp_function function;
    int parameters;
};

#define TGP(n, f, p) {n, &torvik::f, p}

// Numbers missing from this list stay unknown to the dispatcher.
constexpr numbered_t tgp_list[] = {
    TGP(0x00, tgp_add, 2),
    TGP(0x01, tgp_sub, 2),
    TGP(0x02, tgp_mul, 2),
    TGP(0x03, tgp_div, 2),
    TGP(0x05, tgp_matrix_push, 0),
    TGP(0x06, tgp_matrix_pop, 0),
    TGP(0x07, tgp_matrix_write, 12),
    TGP(0x08, tgp_stack_clear, 0),
    TGP(0x09, tgp_matrix_mul, 12),
    TGP(0x0a, tgp_angle_of, 2),
    TGP(0x0d, tgp_table_base_set, 1),
    TGP(0x0e, tgp_sphere_set, 4),
    TGP(0x0f, tgp_angle_of_delta, 4),
    TGP(0x10, tgp_matrix_identity, 0),
    TGP(0x11, tgp_matrix_read, 0),
    TGP(0x12, tgp_matrix_translate, 3),
    TGP(0x13, tgp_matrix_scale, 3),
    TGP(0x14, tgp_matrix_rotate_x, 1),
    TGP(0x15, tgp_matrix_rotate_y, 1),
    TGP(0x16, tgp_matrix_rotate_z, 1),
    TGP(0x18, tgp_table_read_record, 1),
    TGP(0x1a, tgp_transform_point, 3),
    TGP(0x1b, tgp_sin, 1),
    TGP(0x1c, tgp_cos, 1),
    TGP(0x1d, tgp_mul_sin, 2),
    TGP(0x1e, tgp_mul_cos, 2),
    TGP(0x1f, tgp_distance3, 6),
    TGP(0x24, tgp_acc_set, 1),
    TGP(0x25, tgp_acc_get, 0),
    TGP(0x26, tgp_acc_add, 1),
    TGP(0x27, tgp_acc_sub, 1),
    TGP(0x28, tgp_acc_mul, 1),
    TGP(0x29, tgp_acc_div, 1),
    TGP(0x2a, tgp_zero_reply6, 3),
    TGP(0x2b, tgp_zero_reply4, 6),
    TGP(0x2c, tgp_table_read_centre, 1),
    TGP(0x2d, tgp_sqrt, 1),
    TGP(0x2e, tgp_sphere_distance, 3),
    TGP(0x30, tgp_table_read_attribute, 1),
    TGP(0x31, tgp_discard_12, 12),
    TGP(0x32, tgp_minus_one_reply, 3),
    TGP(0x36, tgp_ground_height, 4),
    TGP(0x40, tgp_circle_set, 3),
    TGP(0x41, tgp_circle_distance, 2),
    TGP(0x43, tgp_distance2, 4),
    TGP(0x47, tgp_polar_offset, 4),
    TGP(0x48, tgp_closest_approach, 12),
    TGP(0x4a, tgp_slot_store, 1),
    TGP(0x4b, tgp_slot_load, 1),
    TGP(0x4d, tgp_slot_multiply, 2),
    TGP(0x4e, tgp_slot_read, 1),
    TGP(0x4f, tgp_matrix_identity_rotation, 0),
    TGP(0x50, tgp_nop, 0),
    TGP(0x52, tgp_matrix_read_translation, 0),
    TGP(0x54, tgp_slots_to_ram, 1),
    TGP(0x55, tgp_slots_from_ram, 1),
    TGP(0x56, tgp_vec_address_set, 1),
    TGP(0x57, tgp_box_test, 3),
    TGP(0x59, tgp_repeat_set, 4),
    TGP(0x5c, tgp_discard_4, 4),
    TGP(0x5d, tgp_discard_1, 1),
    TGP(0x5e, tgp_discard_1b, 1),
    TGP(0x5f, tgp_slots_flatten_multiply, 0),
    TGP(0x60, tgp_matrix_from_ram, 1),
    TGP(0x61, tgp_matrix_translate_ram, 0),
    TGP(0x62, tgp_skip_words, 1),
    TGP(0x63, tgp_nop_b, 0),
    TGP(0x64, tgp_random_values, 0),
    TGP(0x65, tgp_box_set, 7),
    TGP(0x66, tgp_translate_echo, 8),
    TGP(0x67, tgp_vec_address_set_b, 1),
};

#undef TGP

}  // namespace

// Built at static start-up, indexed by function number. Numbers not in the list keep a null
// function, which marks them unknown.
const std::array<torvik::tgp_entry_t, 0x68> torvik::tgp_functions = [] {
    std::array<tgp_entry_t, 0x68> t{};
    for (const auto& f : tgp_list) t[f.number] = {f.function, f.parameters};
    return t;
}();

void torvik::tgp_dispatch() {
    auto& in = tgp_in.words;
    // While a skip is pending, queued words are discarded. If the queue runs dry first, the rest
    // of the skip carries over to the next call.
    if (tgp_skip_target != 0 && tgp_skip_done < tgp_skip_target) {
        while (tgp_skip_done < tgp_skip_target && !in.empty()) {
            in.pop_front();
            tgp_skip_done++;
        }
        if (tgp_skip_done < tgp_skip_target) return;
    }
    // Both counters return to 0 once the skip is done.
    if (tgp_skip_done == tgp_skip_target) tgp_skip_target = tgp_skip_done = 0;
    while (!in.empty()) {
        const uint32_t w = in.front();
        // The function number is the top nine bits. For example 0x01800000 gives 3, the division,
        // and any number from 0x68 up is unknown.
        const uint32_t n = w >> 23;
        if (n >= tgp_functions.size() || !tgp_functions[n].function) {
            // The next call reads the following word as a command word.
            in.pop_front();  // unknown: dropped, the words behind it wait
            return;
        }
        const tgp_entry_t& e = tgp_functions[n];
        // Until every parameter is queued, the command word stays at the front and a later call
        // retries. For example, an addition needs three words in all.
        if (in.size() < size_t(e.parameters) + 1) return;
        // The command word leaves first, so the function's pops take its parameters in order.
        in.pop_front();
        (this->*e.function)();
    }
}

uint32_t torvik::tgp_pop() {
    // An empty queue reads as 0, which is 0.0f as a float.
    if (tgp_in.words.empty()) return 0;
    const uint32_t w = tgp_in.words.front();
    tgp_in.words.pop_front();
    return w;
}

// Reinterprets the word's bits as a float; there is no numeric conversion.
float torvik::tgp_pop_float() { return std::bit_cast<float>(tgp_pop()); }

void torvik::tgp_push(uint32_t word) { fifo_push(tgp_out, word); }

void torvik::tgp_push_float(float value) { tgp_push(std::bit_cast<uint32_t>(value)); }

namespace {
// With this unit a 16-bit angle spans −π to π, so 0x4000 is a quarter turn.
constexpr double angle_unit = 9.587379924285257e-05;  // pi / 32768
}

// Quarter turns are exact; everything else is the double result rounded.
float torvik::tgp_angle_sin(uint32_t angle) {
    // Only the low 16 bits count, read as signed.
    const int16_t a = int16_t(angle);
    // Both 0 and the half turn −32768 give an exact 0.
    if ((a & 0x7FFF) == 0) return 0.0f;
    if (a == 0x4000) return 1.0f;
    if (a == -0x4000) return -1.0f;
    return float(std::sin(a * angle_unit));
}

float torvik::tgp_angle_cos(uint32_t angle) {
    const int16_t a = int16_t(angle);
    // Both +0x4000 and −0x4000 pass this test, since −16384 & 0x7FFF is 0x4000.
    if ((a & 0x7FFF) == 0x4000) return 0.0f;
    if (a == -0x8000) return -1.0f;
    if (a == 0) return 1.0f;
    return float(std::cos(a * angle_unit));
}
