// The board's side of the I/O board: its per-line step, and the I/O area's
// bytes when the built-in replacement stands in for it.
#include "torvik.h"

#include "io/io_board.h"

void torvik::create_io_board() { z80_board = std::make_unique<io_board>(rom.ioboard, io_ram); }

void torvik::run_io_board(int cycles) {
    if (z80_board) {
        for (int i = 0; i < 3; i++) z80_board->inputs[i] = inputs[i];
        z80_board->run(cycles * 1000000.0 / 16000000.0);
        output = z80_board->output;
        return;
    }
    if (io_busy) {
        io_busy_cycles -= cycles;
        if (io_busy_cycles <= 0) io_busy = 0;
    }
}

// p is below 2048 by construction of the address decode.
uint8_t torvik::io_byte(unsigned p) const {
    if (z80_board) return io_ram[p];
    if (p < 8) return 0;
    if (p <= 10) return inputs[p - 8];
    if (p <= 14) return 0xFF;
    if (p == 15) return output;
    if (p == 32) return io_busy;
    if (p == 33) return 0x40;
    return io_ram[p];
}

void torvik::write_io_byte(unsigned p, uint8_t byte) {
    if (z80_board) {
        io_ram[p] = byte;
    } else if (p == 15) {
        output = byte;
    } else if (p == 32) {
        io_busy = byte;
        io_busy_cycles = byte == 3 ? 1600000 : 160;
    } else {
        io_ram[p] = byte;
    }
}
