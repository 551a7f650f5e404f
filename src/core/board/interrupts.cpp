// The eight-request interrupt controller and the two timers.
#include "torvik.h"

void torvik::raise_irq(int n) {
    irq_pending = uint8_t(irq_pending | 1u << n);
    cpu.set_irq_line(1);
}

// The lowest pending request; nothing is cleared until the game writes the
// clear register.
int torvik::acknowledge_irq() {
    for (int n = 0; n < 8; n++) {
        if (irq_pending & (1u << n)) {
            irq_acked = n;
            return n;
        }
    }
    return irq_acked;
}

// One timer unit is 2048 V60 cycles; both timers share request 0.
void torvik::run_timers(int cycles) {
    for (int t = 0; t < 2; t++) {
        if (!timer_reload[t]) continue;
        timer_cycles[t] -= cycles;
        while (timer_cycles[t] <= 0) {
            if (!(irq_mask & 0x01)) raise_irq(0);
            timer_cycles[t] += int64_t(timer_reload[t]) * 2048;
        }
    }
}
