// YM2612 / YM3438 (OPN2): six 4-operator FM channels, two timers, an LFO and
// an 8-bit DAC on channel 6.
//
// Output scale: generate() gives, per side, the sum of the six channels'
// outputs, each a signed 14-bit value (-8192..8191) after its carriers are
// summed and limited, so a side spans -49152..49146. A single carrier at full
// level (total level 0) swings about +-8170; the DAC spans -8192..8128.
//
// One output sample takes 24 * prescale input clocks (144 at the fixed
// prescale of 6: 8 MHz gives 55,555 samples a second). Timers are counted by
// the host through ymfm_interface::ymfm_set_timer in input clocks:
// timer A runs 144 * (1024 - TA) clocks, timer B 144 * 16 * (256 - TB).
#pragma once

#include "interface.h"

#include <array>
#include <cstdint>

namespace ymfm {

class ym2612 : public ymfm_engine_callbacks {
public:
    struct output_data {
        int32_t data[2]; // left, right
    };

    static constexpr uint32_t channel_count = 6;
    static constexpr uint32_t operator_count = 4;
    static constexpr uint32_t default_prescale = 6;
    // Bits below the 20-bit phase, so a vibrato's small steps add up.
    static constexpr uint32_t phase_fraction_bits = 12;

    explicit ym2612(ymfm_interface& intf);
    ym2612(const ym2612&) = delete;
    ym2612& operator=(const ym2612&) = delete;

    // Every register to 0 (pan to both sides), every operator silent, flags
    // clear. The host's timer countdowns are left alone.
    void reset();

    // Offsets 0-3: address 0, data 0, address 1, data 1. Reads at any offset
    // give the status: bit 7 busy, bit 1 timer B flag, bit 0 timer A flag.
    uint8_t read(uint32_t offset);
    void write(uint32_t offset, uint8_t data);

    // Renders `numsamples` stereo samples (see the output scale above).
    void generate(output_data* output, uint32_t numsamples = 1);

    uint32_t clock_prescale() const { return default_prescale; }
    uint32_t sample_rate(uint32_t input_clock) const { return input_clock / (24 * clock_prescale()); }

    // Timer periods in input clocks for the current TA and TB.
    uint32_t timer_a_clocks() const;
    uint32_t timer_b_clocks() const;

    // ymfm_engine_callbacks
    void engine_timer_expired(uint32_t timer) override;
    void engine_check_interrupts() override;
    void engine_mode_write(uint8_t data) override;

    enum class eg_state : uint8_t { attack, decay, sustain, release };

    struct operator_t {
        // registers
        uint8_t detune = 0;   // 0-7, bit 2 subtracts
        uint8_t multiple = 0; // 0 = half
        uint8_t total_level = 0;
        uint8_t key_scale = 0;
        uint8_t attack_rate = 0;
        uint8_t decay_rate = 0;   // first decay
        uint8_t sustain_rate = 0; // second decay
        uint8_t sustain_level = 0;
        uint8_t release_rate = 0;
        uint8_t ssg_eg = 0;
        bool am_enable = false;
        // state
        uint32_t phase = 0; // 20 bits and a fraction (see phase_fraction_bits); the top 10 index the sine
        uint16_t attenuation = 0x3FF;
        eg_state state = eg_state::release;
        bool key = false;       // keyed by register 0x28
        bool csm_key = false;   // keyed for one sample by timer A in CSM mode
        bool keyed = false;     // key or csm_key as the envelope last saw it
        bool ssg_invert = false;
        bool ssg_held = false;
    };

    struct channel_t {
        uint16_t fnum = 0; // 11 bits
        uint8_t block = 0;
        uint8_t feedback = 0;
        uint8_t algorithm = 0;
        uint8_t ams = 0;
        uint8_t pms = 0;
        bool left = true;
        bool right = true;
        int32_t feedback_out[2] = {0, 0}; // operator 1's last two outputs
        std::array<operator_t, operator_count> op;
    };

    const channel_t& channel(uint32_t index) const { return m_channel[index]; }

protected:
    // Operators in algorithm order 1-4; register slots +0, +4, +8, +C hold
    // operators 1, 3, 2, 4.
    static constexpr uint8_t slot_to_operator[4] = {0, 2, 1, 3};

    void write_register(uint32_t part, uint8_t reg, uint8_t data);
    void write_operator(operator_t& op, uint8_t reg, uint8_t data);
    void write_key_on(uint8_t data);
    void key_change(operator_t& op, uint32_t key_code);
    void csm_key_on();

    uint32_t key_code(uint16_t fnum, uint8_t block) const;
    // The F-number and block operator `op` of channel `ch` plays at: its
    // channel's, or its own in channel 3's special mode.
    void operator_frequency(uint32_t ch, uint32_t op, uint16_t& fnum, uint8_t& block) const;
    uint32_t operator_key_code(uint32_t ch, uint32_t op) const;
    void advance_lfo();
    void clock_envelopes();
    void clock_envelope(operator_t& op, uint32_t key_code);
    uint32_t envelope_rate(const operator_t& op, uint32_t key_code) const;
    uint32_t output_attenuation(const operator_t& op, const channel_t& ch) const;
    void advance_phase(operator_t& op, const channel_t& ch, uint16_t fnum, uint8_t block);
    int32_t operator_output(const operator_t& op, const channel_t& ch, int32_t modulation) const;
    int32_t channel_output(uint32_t index);

    ymfm_interface& m_intf;

    std::array<channel_t, channel_count> m_channel;
    uint8_t m_address[2] = {0, 0};
    uint8_t m_fnum_latch = 0;         // 0xA4-0xA6 high byte waiting for the low byte
    uint8_t m_special_latch = 0;      // the same for 0xAC-0xAE
    uint16_t m_special_fnum[3] = {0, 0, 0}; // channel 3 operators in special mode
    uint8_t m_special_block[3] = {0, 0, 0};

    uint8_t m_timer_a_high = 0, m_timer_a_low = 0, m_timer_b = 0;
    uint8_t m_mode = 0; // register 0x27
    uint8_t m_status = 0;
    bool m_irq = false;

    bool m_lfo_enable = false;
    uint8_t m_lfo_rate = 0;
    uint8_t m_lfo_step = 0; // 0-127
    uint8_t m_lfo_count = 0;

    uint8_t m_eg_divider = 0; // the envelopes step every third sample
    uint32_t m_eg_counter = 0;

    bool m_dac_enable = false;
    uint8_t m_dac_data = 0x80;
};

// The CMOS OPN2 the sound board carries; it behaves as the YM2612 here.
class ym3438 : public ym2612 {
public:
    using ym2612::ym2612;
};

} // namespace ymfm
