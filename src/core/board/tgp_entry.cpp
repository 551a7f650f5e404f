// The V60's side of the geometry processor's low-level driver: making and
// resetting it, and the port handlers that run its core until it waits.
#include "tgp_lle.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int slice_budget = 100000;
constexpr int max_slices = 64;

inline void masked_store(uint16_t& cell, uint16_t data, uint16_t mask) {
    cell = uint16_t((cell & ~mask) | (data & mask));
}

}  // namespace

bool torvik::create_tgp_lle(const std::vector<uint8_t>& tgp_program) {
    // Too small to hold the program: the high-level functions serve.
    if (tgp_program.size() <= 8191) return false;
    tgp = std::make_unique<tgp_lle>(this, tgp_program);
    reset_tgp_lle();
    return true;
}

void torvik::reset_tgp_lle() {
    if (!tgp) return;
    tgp->core.reset();
    tgp->fifo_in.clear();
    tgp->fifo_out.clear();
    std::fill(tgp->tgp_ram.begin(), tgp->tgp_ram.end(), 0);
    std::fill(std::begin(tgp->port_address), std::end(tgp->port_address), 0);
    tgp->sincos_arg = tgp->recip_arg = tgp->rsqrt_arg = 0;
    std::fill(std::begin(tgp->atan_args), std::end(tgp->atan_args), 0);
    tgp->port46 = 0;
}

// Runs the core until it waits on its empty input FIFO, in slices so the
// stopped flag is looked at rarely. A program that never waits is cut off
// after 64 slices with one line for this access.
bool torvik::tgp_lle_run() {
    mb86233_cpu& core = tgp->core;
    for (int n = 0; n < max_slices; n++) {
        core.m_budget = slice_budget;
        core.m_stopped = false;
        core.execute();
        if (core.m_stopped) return true;
    }
    std::fprintf(stderr, "tgp: still running after 6.4M instructions (pc %03x)\n", unsigned(core.m_pc));
    return false;
}

uint16_t torvik::tgp_lle_read(uint32_t a) {
    tgp_lle_run();
    if (a <= 0xD1FFFF) return tgp_ram_address;
    if (a <= 0xD3FFFF) {
        const uint32_t w = tgp->tgp_ram[tgp_ram_address & (tgp_lle::tgp_ram_words - 1)];
        if (!(a & 2)) return uint16_t(w);
        if (tgp_ram_address & 0x8000) tgp_ram_address++;
        return uint16_t(w >> 16);
    }
    if (a >= 0xD80000 && a <= 0xD9FFFF) {
        if (a & 2) return uint16_t(fifo_read_word >> 16);
        if (tgp->fifo_out.empty()) {
            // The V60's IN sees this and runs again.
            cpu.m_stall = 1;
            return 0;
        }
        fifo_read_word = tgp->fifo_out.front();
        tgp->fifo_out.pop_front();
        return uint16_t(fifo_read_word);
    }
    return 0xFFFF;
}

void torvik::tgp_lle_write(uint32_t a, uint16_t data, uint16_t mask) {
    if (a <= 0xD1FFFF) {
        masked_store(tgp_ram_address, data, mask);
    } else if (a <= 0xD3FFFF) {
        const int half = (a >> 1) & 1;
        masked_store(tgp_data_latch[half], data, mask);
        if (!half) return;
        tgp_lle_run();
        tgp->tgp_ram[tgp_ram_address & (tgp_lle::tgp_ram_words - 1)] =
            tgp_data_latch[0] | uint32_t(tgp_data_latch[1]) << 16;
        if (tgp_ram_address & 0x8000) tgp_ram_address++;
    } else if (a >= 0xD80000 && a <= 0xD9FFFF) {
        if (!(a & 2)) {
            fifo_write_word = (fifo_write_word & 0xFFFF0000u) | data;
        } else {
            fifo_write_word = (fifo_write_word & 0xFFFFu) | uint32_t(data) << 16;
            tgp->fifo_in.push_back(fifo_write_word);
            tgp_lle_run();
        }
    }
}
