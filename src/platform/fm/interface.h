// The host side of the FM chip: the chip calls these to hand its timers, busy
// flag, interrupt line and (unused on this chip) external memory to the host.
// Every operation has a working default, so a host overrides only what it wires.
#pragma once

#include <cstdint>

namespace ymfm {

// Kinds of external memory a chip of this family may address.
enum class access_class : uint8_t { io, adpcm_a, adpcm_b, pcm };

// What the chip offers back to its host: a timer ran out, the interrupt state
// should be looked at again, the mode register (0x27) should be written now.
class ymfm_engine_callbacks {
public:
    virtual ~ymfm_engine_callbacks() = default;
    virtual void engine_timer_expired(uint32_t timer) = 0;
    virtual void engine_check_interrupts() = 0;
    virtual void engine_mode_write(uint8_t data) = 0;
};

class ymfm_interface {
public:
    ymfm_interface() = default;
    ymfm_interface(const ymfm_interface&) = delete;
    ymfm_interface& operator=(const ymfm_interface&) = delete;
    virtual ~ymfm_interface() = default;

    // A host that runs the chip on another thread would defer these two until
    // it has caught up; by default they happen at once.
    virtual void ymfm_sync_mode_write(uint8_t data) { m_engine->engine_mode_write(data); }
    virtual void ymfm_sync_check_interrupts() { m_engine->engine_check_interrupts(); }

    // Start timer `timer` (0 = A, 1 = B) to run out after `duration_in_clocks`
    // input clocks, or stop it when the duration is negative. The host counts
    // down and calls engine()->engine_timer_expired(timer) when it runs out.
    virtual void ymfm_set_timer(uint32_t timer, int32_t duration_in_clocks) {
        (void)timer;
        (void)duration_in_clocks;
    }

    // The chip is busy for `clocks` input clocks after a data write.
    virtual void ymfm_set_busy_end(uint32_t clocks) { (void)clocks; }
    virtual bool ymfm_is_busy() { return false; }

    // The interrupt output changed; unconnected by default.
    virtual void ymfm_update_irq(bool asserted) { (void)asserted; }

    virtual uint8_t ymfm_external_read(access_class type, uint32_t address) {
        (void)type;
        (void)address;
        return 0;
    }
    virtual void ymfm_external_write(access_class type, uint32_t address, uint8_t data) {
        (void)type;
        (void)address;
        (void)data;
    }

    // The chip attached to this interface (set by the chip's constructor).
    ymfm_engine_callbacks* engine() const { return m_engine; }
    void attach_engine(ymfm_engine_callbacks* engine) { m_engine = engine; }

protected:
    ymfm_engine_callbacks* m_engine = nullptr;
};

} // namespace ymfm
