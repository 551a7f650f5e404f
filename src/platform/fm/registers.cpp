// The OPN2's bus side: register writes, status reads, timers and key on/off.
#include "ym2612.h"

namespace ymfm {

// Attaching first lets the interface's default sync calls route back into this chip.
ym2612::ym2612(ymfm_interface& intf) : m_intf(intf) {
    m_intf.attach_engine(this);
    reset();
}

void ym2612::reset() {
    for (channel_t& ch : m_channel)
        ch = channel_t{};
    m_address[0] = m_address[1] = 0;
    m_fnum_latch = m_special_latch = 0;
    for (int i = 0; i < 3; i++) {
        m_special_fnum[i] = 0;
        m_special_block[i] = 0;
    }
    m_timer_a_high = m_timer_a_low = m_timer_b = 0;
    // The mode register is cleared here rather than written, so the host's
    // running countdowns are not stopped; one that still expires finds both
    // its enable and load bits clear and does nothing.
    m_mode = 0;
    m_status = 0;
    // The line is lowered only when it was raised, so the host is told only of real changes.
    if (m_irq) {
        m_irq = false;
        m_intf.ymfm_update_irq(false);
    }
    m_lfo_enable = false;
    m_lfo_rate = 0;
    m_lfo_step = 0;
    m_lfo_count = 0;
    m_eg_divider = 0;
    m_eg_counter = 0;
    m_dac_enable = false;
    // 0x80 is the DAC's midpoint: channel_output turns it into (0x80 - 128) << 6 = 0.
    m_dac_data = 0x80;
}

// The offset is ignored. Bits 0-1 are the timer A/B flags, and bit 7 is busy as the host reports
// it.
uint8_t ym2612::read(uint32_t offset) {
    (void)offset;
    uint8_t status = m_status & 3;
    if (m_intf.ymfm_is_busy())
        status |= 0x80;
    return status;
}

void ym2612::write(uint32_t offset, uint8_t data) {
    // Offset bit 0 selects address or data, and bit 1 the part: offset 2 sets part 1's address,
    // offset 3 writes its data.
    const uint32_t part = (offset >> 1) & 1;
    if ((offset & 1) == 0) {
        m_address[part] = data;
        return;
    }
    write_register(part, m_address[part], data);
    // A data write keeps the chip busy for 32 of its internal cycles.
    m_intf.ymfm_set_busy_end(32 * clock_prescale());
}

uint32_t ym2612::timer_a_clocks() const {
    // A 10-bit value, with the high 8 bits from 0x24 and the low 2 from 0x25. ta = 1023 gives 24 *
    // prescale clocks, and ta = 0 gives 1024 times that.
    const uint32_t ta = (uint32_t(m_timer_a_high) << 2) | (m_timer_a_low & 3);
    return 24 * clock_prescale() * (1024 - ta);
}

uint32_t ym2612::timer_b_clocks() const {
    // Timer B counts 8 bits, each step 16 times as long as timer A's.
    return 24 * clock_prescale() * 16 * (256 - uint32_t(m_timer_b));
}

void ym2612::write_register(uint32_t part, uint8_t reg, uint8_t data) {
    if (reg < 0x30) {
        if (part != 0)
            return; // the global registers exist only in the first part
        switch (reg) {
        case 0x22:
            m_lfo_enable = (data & 0x08) != 0;
            m_lfo_rate = data & 7;
            if (!m_lfo_enable) {
                m_lfo_step = 0;
                m_lfo_count = 0;
            }
            break;
        case 0x24: m_timer_a_high = data; break;
        case 0x25: m_timer_a_low = data & 3; break;
        case 0x26: m_timer_b = data; break;
        // The mode write goes through the host so a host that defers can catch up first; the
        // default calls engine_mode_write at once.
        case 0x27: m_intf.ymfm_sync_mode_write(data); break;
        case 0x28: write_key_on(data); break;
        case 0x2A: m_dac_data = data; break;
        case 0x2B: m_dac_enable = (data & 0x80) != 0; break;
        default: break;
        }
        return;
    }

    // The low two bits pick the channel within the part; 3 selects none, so the write is dropped.
    const uint32_t ch_in_part = reg & 3;
    if (ch_in_part == 3)
        return;
    channel_t& ch = m_channel[part * 3 + ch_in_part];

    if (reg < 0xA0) {
        // Register bits 2-3 give the slot, which slot_to_operator maps to the operator index.
        operator_t& op = ch.op[slot_to_operator[(reg >> 2) & 3]];
        write_operator(op, reg & 0xF0, data);
        return;
    }

    switch (reg & 0xFC) {
    case 0xA0:
        // The high bits come from the 0xA4 latch, so 0xA4 must be written before 0xA0: latch 0x22
        // then 0x69 gives fnum 0x269, block 4.
        ch.fnum = uint16_t(((m_fnum_latch & 7) << 8) | data);
        ch.block = (m_fnum_latch >> 3) & 7;
        break;
    case 0xA4:
        m_fnum_latch = data & 0x3F;
        break;
    case 0xA8:
        // The special frequencies exist only for channel 3, so part 1 writes are ignored.
        if (part == 0) {
            m_special_fnum[ch_in_part] = uint16_t(((m_special_latch & 7) << 8) | data);
            m_special_block[ch_in_part] = (m_special_latch >> 3) & 7;
        }
        break;
    case 0xAC:
        if (part == 0)
            m_special_latch = data & 0x3F;
        break;
    case 0xB0:
        ch.feedback = (data >> 3) & 7;
        ch.algorithm = data & 7;
        break;
    case 0xB4:
        ch.left = (data & 0x80) != 0;
        ch.right = (data & 0x40) != 0;
        ch.ams = (data >> 4) & 3;
        ch.pms = data & 7;
        break;
    default:
        break;
    }
}

void ym2612::write_operator(operator_t& op, uint8_t reg, uint8_t data) {
    switch (reg) {
    case 0x30:
        op.detune = (data >> 4) & 7;
        op.multiple = data & 15;
        break;
    case 0x40: op.total_level = data & 0x7F; break;
    case 0x50:
        op.key_scale = data >> 6;
        op.attack_rate = data & 0x1F;
        break;
    case 0x60:
        op.am_enable = (data & 0x80) != 0;
        op.decay_rate = data & 0x1F;
        break;
    case 0x70: op.sustain_rate = data & 0x1F; break;
    case 0x80:
        op.sustain_level = data >> 4;
        op.release_rate = data & 15;
        break;
    case 0x90: op.ssg_eg = data & 15; break;
    default: break;
    }
}

void ym2612::write_key_on(uint8_t data) {
    // Bits 0-1 pick the channel, bit 2 the part, and bits 4-7 the four operators: 0xF4 keys all
    // operators of channel index 3.
    const uint32_t code = data & 7;
    if ((code & 3) == 3)
        return; // no such channel
    const uint32_t index = (code >> 2) * 3 + (code & 3);
    channel_t& ch = m_channel[index];
    for (uint32_t i = 0; i < operator_count; i++) {
        ch.op[i].key = (data >> (4 + i)) & 1;
        key_change(ch.op[i], operator_key_code(index, i));
    }
}

// Starts the attack when an operator becomes keyed, the release when it stops.
void ym2612::key_change(operator_t& op, uint32_t key_code) {
    // An operator is keyed while either the register key or the CSM key holds it, so clearing one
    // leaves it keyed if the other is set.
    const bool keyed = op.key || op.csm_key;
    if (keyed == op.keyed)
        return;
    op.keyed = keyed;
    if (keyed) {
        // Key-on restarts the phase and clears the SSG-EG invert and hold state before the attack.
        op.phase = 0;
        op.ssg_invert = false;
        op.ssg_held = false;
        op.state = eg_state::attack;
        // Rates 62 and 63 attack at once.
        if (envelope_rate(op, key_code) >= 62)
            op.attenuation = 0;
    } else {
        // An inverted SSG-EG level is made real before the release takes it.
        if ((op.ssg_eg & 8) && (op.ssg_invert != bool(op.ssg_eg & 4)))
            op.attenuation = uint16_t((0x200 - op.attenuation) & 0x3FF);
        // Cleared after the level is made real, so the release runs on plain attenuation.
        op.ssg_invert = false;
        op.state = eg_state::release;
    }
}

void ym2612::csm_key_on() {
    for (uint32_t i = 0; i < operator_count; i++) {
        // Only channel index 2, the third channel, is keyed by CSM.
        m_channel[2].op[i].csm_key = true;
        key_change(m_channel[2].op[i], operator_key_code(2, i));
    }
}

void ym2612::engine_mode_write(uint8_t data) {
    const uint8_t old = m_mode;
    m_mode = data;
    // Bits 4 and 5 reset the timer A and B flags.
    if (data & 0x10)
        m_status &= ~1;
    if (data & 0x20)
        m_status &= ~2;
    for (uint32_t t = 0; t < 2; t++) {
        const uint8_t load = uint8_t(1u << t);
        // A timer starts only when its load bit goes from 0 to 1, and stops when it goes from 1 to
        // 0; rewriting a set bit leaves the running countdown alone.
        if ((data & load) && !(old & load))
            m_intf.ymfm_set_timer(t, int32_t(t == 0 ? timer_a_clocks() : timer_b_clocks()));
        else if (!(data & load) && (old & load))
            m_intf.ymfm_set_timer(t, -1);
    }
    m_intf.ymfm_sync_check_interrupts();
}

void ym2612::engine_timer_expired(uint32_t timer) {
    if (timer > 1)
        return;
    // The flag is raised only when enable bit 2 (A) or 3 (B) is set; the timer still reloads
    // without it.
    if (m_mode & (4u << timer))
        m_status |= uint8_t(1u << timer);
    // CSM: timer A keys every operator of channel 3 for one sample.
    if (timer == 0 && (m_mode & 0xC0) == 0x80)
        csm_key_on();
    // While the load bit is set, the timer is rescheduled for a full period, giving a periodic
    // timer.
    if (m_mode & (1u << timer))
        m_intf.ymfm_set_timer(timer, int32_t(timer == 0 ? timer_a_clocks() : timer_b_clocks()));
    m_intf.ymfm_sync_check_interrupts();
}

void ym2612::engine_check_interrupts() {
    // The line follows the two flags, and the host is told only when it changes.
    const bool irq = (m_status & 3) != 0;
    if (irq != m_irq) {
        m_irq = irq;
        m_intf.ymfm_update_irq(irq);
    }
}

} // namespace ymfm
