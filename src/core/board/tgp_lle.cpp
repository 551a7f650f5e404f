// The geometry processor's memories and ports as its MB86233 core sees them.
#include "tgp_lle.h"

#include <algorithm>

// Packs the program bytes little-endian, four to a word: bytes 0x78, 0x56, 0x34, 0x12 make word
// 0x12345678. A shorter program leaves the remaining words 0, and bytes past 2048 words are not
// read.
torvik::tgp_lle::tgp_lle(torvik* b, const std::vector<uint8_t>& tgp_program)
    : board(b), program(program_words, 0), tgp_ram(tgp_ram_words, 0) {
    // From here on, the core's fetches, data accesses and port accesses all come back to this
    // object.
    core.m_bus = this;
    core.m_stopped = false;
    const size_t bytes = std::min(tgp_program.size(), program_words * 4);
    for (size_t i = 0; i < bytes; i++) program[i / 4] |= uint32_t(tgp_program[i]) << (8 * (i % 4));
}

// Without a board the view is empty, so every table port reads 0. The word count is the region's
// byte size divided by 4.
torvik::tgp_lle::table_view torvik::tgp_lle::tables() const {
    if (!board) return {};
    return {board->copro_tables_data, board->rom.copro_tables.size() / 4};
}

// Program addresses wrap at 2048 words: address 0x800 fetches word 0.
uint32_t torvik::tgp_lle::fetch(uint16_t address) { return program[address & (program_words - 1)]; }

// Data space: 0-255 is ram_a, 256 is the input FIFO, 512-1023 is ram_b, and everything else reads
// 0. An empty FIFO stalls the core and returns 0 without popping.
uint32_t torvik::tgp_lle::data_read(uint16_t d) {
    if (d < 256) return ram_a[d];
    if (d == fifo_in_address) {
        if (fifo_in.empty()) {
            core.stall();
            return 0;
        }
        const uint32_t w = fifo_in.front();
        fifo_in.pop_front();
        return w;
    }
    if (d >= 512 && d < 1024) return ram_b[d - 512];
    return 0;
}

// Writing 1024 queues a word for the V60. Writes to 256 and to unmapped addresses are dropped.
void torvik::tgp_lle::data_write(uint16_t d, uint32_t value) {
    if (d < 256) ram_a[d] = value;
    else if (d >= 512 && d < 1024) ram_b[d - 512] = value;
    else if (d == fifo_out_address) fifo_out.push_back(value);
}

// Ports 0-31 are four groups of eight: an address register and a data port
// into TGP RAM that steps it. Then the table ports.
uint32_t torvik::tgp_lle::io_read(uint16_t p) {
    // For ports below 32, k = p >> 3 picks the group and p & 7 picks the register: port 9 is group
    // 1's data port. Offsets 2-7 read 0.
    if (p < 32) {
        const int k = p >> 3;
        switch (p & 7) {
        case 0:
            return port_address[k];
        case 1: {
            const uint32_t v = ram_cell(k);
            // The word is taken before the step, so a read returns the cell at the old address.
            step_port(k);
            return v;
        }
        default:
            return 0;
        }
    }
    // Ports 32-43 are the table ports. The port number itself feeds the sine quadrant and the
    // reciprocal and root pair half. Port 46 and everything above 43 read 0.
    if (p <= 35) return table_sincos(tables(), p, sincos_arg);
    if (p <= 39) return table_atan(tables(), atan_args);
    if (p <= 41) return table_recip(tables(), p, recip_arg);
    if (p <= 43) return table_rsqrt(tables(), p, rsqrt_arg);
    return 0;
}

void torvik::tgp_lle::io_write(uint16_t p, uint32_t value) {
    if (p < 32) {
        const int k = p >> 3;
        if ((p & 7) == 0) {
            port_address[k] = value;
        } else if ((p & 7) == 1) {
            ram_cell(k) = value;
            step_port(k);
        }
    } else if (p <= 35) {
        sincos_arg = value;
    } else if (p <= 39) {
        atan_args[p - 36] = value;
    } else if (p <= 41) {
        recip_arg = value;
    } else if (p <= 43) {
        rsqrt_arg = value;
    } else if (p == 46) {
        port46 = value;
    }
}
