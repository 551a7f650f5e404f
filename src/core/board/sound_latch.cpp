// The command-byte latch between the V60 and the sound board: one byte each
// way per 5120 V60 cycles, with a status register and request 3.
#include "torvik.h"

#include "sound/tkaudio.h"

namespace {
// Minimum spacing, in V60 cycles, between bytes crossing in each direction.
constexpr int latch_spacing = 5120;
}

// With nothing in transit, the byte starts its 5120-cycle crossing at once. Otherwise it is parked
// in latch_waiting, replacing any byte already parked there.
void torvik::write_sound_latch(uint8_t byte) {
    latch_waiting = byte;
    if (latch_transit < 0) {
        latch_transit = byte;
        latch_waiting = -1;
        transit_cycles = latch_spacing;
        if (!(irq_mask & 0x08)) raise_irq(3);
    } else if (latch_in >= 0 && !(irq_mask & 0x08)) {
        raise_irq(3);
    }
}

void torvik::update_sound_latch(int cycles) {
    if (latch_transit >= 0) {
        transit_cycles -= cycles;
        if (transit_cycles <= 0) {
            if (sound_board) sound_board->to_sound.push_back(uint8_t(latch_transit));
            if (latch_waiting < 0) {
                latch_transit = -1;
            } else {
                // The parked byte starts its own crossing; adding to the overshoot keeps the
                // spacing exact.
                transit_cycles += latch_spacing;
                latch_transit = latch_waiting;
                latch_waiting = -1;
                if (!(irq_mask & 0x08)) raise_irq(3);
            }
        }
    }
    if (in_spacing_cycles > 0) in_spacing_cycles -= cycles;
    // An inbound byte is taken only after the previous one was read and 5120 cycles have passed.
    if (sound_board && !sound_board->from_sound.empty() && latch_in < 0 && in_spacing_cycles <= 0) {
        latch_in = sound_board->from_sound.front();
        sound_board->from_sound.pop_front();
        in_spacing_cycles = latch_spacing;
        if (!(irq_mask & 0x08)) raise_irq(3);
    }
}

// Reading takes the byte but leaves the interrupt alone.
uint8_t torvik::read_latch_data() {
    const uint8_t v = latch_in < 0 ? 0 : uint8_t(latch_in);
    latch_in = -1;
    return v;
}

uint8_t torvik::latch_status() const {
    // Bit 7 is always set. 0x01 means the parking slot is free, 0x02 a byte is ready to read, and
    // 0x04 both outbound slots are empty.
    uint8_t s = 0x80;
    if (latch_waiting < 0) s |= 0x01;
    if (latch_in >= 0) s |= 0x02;
    if (latch_waiting < 0 && latch_transit < 0) s |= 0x04;
    return s;
}
