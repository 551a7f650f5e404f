// Power-on reset and the per-line frame scheduler.
#include "torvik.h"

#include "io/io_board.h"
#include "sound/tkaudio.h"

#include <cstring>

namespace {
// 424 lines × 656 cycles = 278,144 V60 cycles per frame.
constexpr int lines_per_frame = 424;
constexpr int cycles_per_line = 656;
constexpr int vblank_line = 383;
constexpr double line_microseconds = 41.0;
}  // namespace

// Peripherals reset before the CPU. A mask of 0xFF blocks every request, and −1 marks each latch
// slot empty. io_ram is cleared only when the emulated I/O board owns it.
void torvik::reset() {
    bank_base = 0x1000000;
    cpu.set_irq_line(0);
    tgp_reset();
    reset_tgp_lle();
    irq_acked = 0;
    irq_pending = 0;
    irq_mask = 0xFF;
    in_spacing_cycles = 0;
    latch_waiting = latch_transit = latch_in = -1;
    transit_cycles = 0;
    if (sound_board) sound_board->reset();
    if (z80_board) {
        std::memset(io_ram, 0, sizeof io_ram);
        z80_board->reset();
    }
    cpu.reset();
}

void torvik::run_frame() {
    for (int line = 0; line < lines_per_frame; line++) {
        if (native_run) {
            native_run(cycles_per_line);
        } else {
            cpu.m_insn_hook = insn_hook;
            cpu.run(cycles_per_line);
        }
        run_timers(cycles_per_line);
        run_io_board(cycles_per_line);
        update_sound_latch(cycles_per_line);
        if (sound_board) sound_board->run(line_microseconds, samples);
        if (line_hook) line_hook(line);
        if (line == vblank_line) {
            if (!(irq_mask & 0x02)) raise_irq(1);
            swap_lists(1);
        }
    }
    // With smoothing, the frame is only captured here; otherwise the whole screen is redrawn.
    if (drawing) {
        if (smoothing) take_snapshot();
        else screen_update(screen, rectangle{0, screen.width - 1, 0, screen.height - 1});
    }
    frame_count++;
}
