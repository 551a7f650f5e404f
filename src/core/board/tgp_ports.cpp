// The V60's side of the geometry processor on the high-level path: the RAM
// address and data ports and the FIFO port.
#include "torvik.h"

#include <algorithm>
#include <iterator>

// For tgp_in, notify is tgp_dispatch, so every complete word from the V60 is handled right away.
void torvik::fifo_push(tgp_fifo& fifo, uint32_t word) {
    fifo.words.push_back(word);
    if (fifo.notify) fifo.notify();
}

void torvik::tgp_reset() {
    tgp_ram_address = 0;
    tgp_data_latch[0] = tgp_data_latch[1] = 0;
    std::fill(tgp_ram.begin(), tgp_ram.end(), 0);
    tgp_in.words.clear();
    tgp_out.words.clear();
    std::fill(std::begin(tgp_matrix), std::end(tgp_matrix), 0.0f);
    // The matrix returns to identity. Slots, the table and the shape tests keep their values.
    tgp_matrix[0] = tgp_matrix[4] = tgp_matrix[8] = 1.0f;
    tgp_stack_depth = 0;
    tgp_acc = 0;
    tgp_repeat = 0;
    tgp_skip_target = tgp_skip_done = 0;
}

uint16_t torvik::tgp_read_address() const { return tgp_ram_address; }

// Bits outside the mask keep their old value.
void torvik::tgp_write_address(uint16_t data, uint16_t mask) {
    tgp_ram_address = uint16_t((data & mask) | (tgp_ram_address & ~mask));
}

uint32_t torvik::tgp_read_data(int half) {
    // The low 15 bits index RAM and bit 15 turns on auto-increment. At 0x8005, reading word 5's
    // high half moves the address to 0x8006; at 0x0005 it stays put.
    const uint32_t w = tgp_ram[tgp_ram_address & 0x7FFF];
    if (half == 0) return w;
    if (tgp_ram_address & 0x8000) tgp_ram_address++;
    return w >> 16;
}

void torvik::tgp_write_data(int half, uint16_t data, uint16_t mask) {
    // Only a write to half 1 stores the word, so half 0 has to be latched first.
    tgp_data_latch[half] = uint16_t((data & mask) | (tgp_data_latch[half] & ~mask));
    if (half == 1) {
        tgp_ram[tgp_ram_address & 0x7FFF] = tgp_data_latch[0] | uint32_t(tgp_data_latch[1]) << 16;
        if (tgp_ram_address & 0x8000) tgp_ram_address++;
    }
}

// A half-0 read pops the next word and returns it whole. A half-1 read returns that word's high
// bits, so the low half must be read first. An empty FIFO gives 0.
uint32_t torvik::tgp_read_fifo(int half) {
    if (half == 1) return fifo_read_word >> 16;
    if (tgp_out.words.empty()) {
        fifo_read_word = 0;
    } else {
        fifo_read_word = tgp_out.words.front();
        tgp_out.words.pop_front();
    }
    return fifo_read_word;
}

void torvik::tgp_write_fifo(int half, uint16_t data) {
    if (half == 0) {
        // The low half waits in the latch. The high half completes the word and queues it.
        fifo_write_word = (fifo_write_word & 0xFFFF0000u) | data;
    } else {
        fifo_write_word = uint32_t(data) << 16 | (fifo_write_word & 0xFFFF);
        fifo_push(tgp_in, fifo_write_word);
    }
}
