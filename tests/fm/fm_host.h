// A host for the FM chip that counts its timers the way the sound board does:
// 144 clocks off each running countdown after every sample.
#pragma once

#include "ym2612.h"

#include <cmath>
#include <cstdint>
#include <vector>

struct fm_host : ymfm::ymfm_interface {
    int64_t timer[2] = {-1, -1};
    int set_timer_calls = 0;
    bool irq = false;
    int irq_changes = 0;

    void ymfm_set_timer(uint32_t t, int32_t duration) override {
        timer[t] = duration;
        set_timer_calls++;
    }
    void ymfm_update_irq(bool asserted) override {
        irq = asserted;
        irq_changes++;
    }
};

struct fm_rig {
    static constexpr double sample_rate = 8e6 / 144;

    fm_host host;
    ymfm::ym3438 chip{host};

    void reg(uint32_t part, uint8_t address, uint8_t data) {
        chip.write(part * 2, address);
        chip.write(part * 2 + 1, data);
    }

    // Register address of operator `op` (0-3 = operators 1-4) of channel `ch`.
    static uint8_t op_reg(uint8_t base, int ch, int op) {
        static const int slot[4] = {0, 8, 4, 12};
        return uint8_t(base + slot[op] + ch % 3);
    }

    void op_write(int ch, int op, uint8_t base, uint8_t data) { reg(ch / 3, op_reg(base, ch, op), data); }

    // A plain patch: algorithm `alg`, operator levels `tl`, instant attack,
    // no decay, fastest release, multiple 1.
    void patch(int ch, int alg, const int (&tl)[4], int feedback = 0) {
        for (int op = 0; op < 4; op++) {
            op_write(ch, op, 0x30, 0x01);
            op_write(ch, op, 0x40, uint8_t(tl[op]));
            op_write(ch, op, 0x50, 0x1F);
            op_write(ch, op, 0x60, 0x00);
            op_write(ch, op, 0x70, 0x00);
            op_write(ch, op, 0x80, 0x0F);
            op_write(ch, op, 0x90, 0x00);
        }
        reg(ch / 3, uint8_t(0xB0 + ch % 3), uint8_t(feedback << 3 | alg));
        reg(ch / 3, uint8_t(0xB4 + ch % 3), 0xC0);
    }

    void timer_a(int ta) {
        reg(0, 0x24, uint8_t(ta >> 2));
        reg(0, 0x25, uint8_t(ta & 3));
    }

    void frequency(int ch, int fnum, int block) {
        reg(ch / 3, uint8_t(0xA4 + ch % 3), uint8_t(block << 3 | fnum >> 8));
        reg(ch / 3, uint8_t(0xA0 + ch % 3), uint8_t(fnum & 0xFF));
    }

    void key(int ch, int ops_mask) {
        const int code = (ch / 3) * 4 + ch % 3;
        reg(0, 0x28, uint8_t(ops_mask << 4 | code));
    }

    // One sample, then the timer countdowns.
    ymfm::ym2612::output_data sample() {
        ymfm::ym2612::output_data out;
        chip.generate(&out, 1);
        for (uint32_t t = 0; t < 2; t++) {
            int64_t& timer = host.timer[t];
            if (timer < 0)
                continue;
            timer -= 144;
            if (timer < 0) {
                timer = -1;
                host.engine()->engine_timer_expired(t);
            }
        }
        return out;
    }

    std::vector<int32_t> left(int n) {
        std::vector<int32_t> v;
        for (int i = 0; i < n; i++)
            v.push_back(sample().data[0]);
        return v;
    }
};

// Frequency from upward zero crossings: whole cycles between the first and
// last, with the crossing points interpolated.
inline double measured_frequency(const std::vector<int32_t>& v, double rate) {
    double first = -1, last = -1;
    int cycles = -1;
    for (size_t i = 1; i < v.size(); i++) {
        if (v[i - 1] < 0 && v[i] >= 0) {
            const double at = double(i - 1) + double(-v[i - 1]) / double(v[i] - v[i - 1]);
            if (first < 0)
                first = at;
            last = at;
            cycles++;
        }
    }
    if (cycles <= 0)
        return 0;
    return cycles * rate / (last - first);
}
