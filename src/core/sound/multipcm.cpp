// The MultiPCM's register interface: voice selection, voice registers, sample
// headers, pitch, key on and off, level ramps and LFO settings.
#include "multipcm.h"

#include <algorithm>
#include <utility>

namespace {

// Speeds of the two LFOs per register 6 bits 3-5, in Hz.
const float lfo_hz[8] = {0.168f, 2.019f, 3.196f, 4.206f, 5.215f, 5.888f, 6.224f, 7.066f};

// Voice select codes: four groups of seven voices, every eighth code unused.
int slot_for_code(uint8_t code) {
    // Only the low five bits count, so codes from 0x20 up select the same voices as 0x00-0x1F.
    code &= 0x1F;
    if ((code & 7) == 7)
        return -1;
    // Group in bits 3-4, voice within the group in bits 0-2; for example code 0x0A is group 1,
    // voice 2, so slot 1 * 7 + 2 = 9, while 0x07, 0x0F, 0x17 and 0x1F select nothing.
    return (code >> 3) * 7 + (code & 7);
}

} // namespace

// The voice list stays empty here; device_start fills it, and until then write drops every data
// write through its size check.
gew_pcm_device::gew_pcm_device(uint32_t clock_hz, int voices_n, int divider,
                               std::function<uint8_t(uint32_t)> reader)
    : read_byte(std::move(reader)), voice_count(voices_n), clock_divider(divider), clock(clock_hz) {}

gew_pcm_device::~gew_pcm_device() = default;

multipcm_device::multipcm_device(uint32_t clock_hz, std::function<uint8_t(uint32_t)> reader)
    : gew_pcm_device(clock_hz, default_voice_count, default_clock_divider, std::move(reader)) {}

multipcm_device::~multipcm_device() = default;

// Offsets, levels and envelopes are left as they are, since restart rebuilds them at the next key
// on.
void multipcm_device::reset() {
    for (voice_t& v : voices)
        v.playing = false;
}

uint8_t multipcm_device::read(int offset) {
    (void)offset;
    // Every offset reads 0.
    return 0;
}

void multipcm_device::write(int offset, uint8_t data) {
    switch (offset) {
    // The data port writes the register last chosen through offset 2 on the voice last chosen
    // through offset 1, so both selects must come first; the register number is not stepped, so
    // repeated data writes hit the same register, and numbers above 10 or an unused voice code
    // drop the write.
    case 0:
        if (cur_address <= 10 && cur_slot >= 0 && size_t(cur_slot) < voices.size())
            write_voice(voices[size_t(cur_slot)], int(cur_address), data);
        break;
    case 1: cur_slot = slot_for_code(data); break;
    case 2: cur_address = data; break;
    default: break;
    }
}

void multipcm_device::write_voice(voice_t& v, int reg, uint8_t data) {
    // Stored before the switch because the derived values below read the register array, not data.
    v.regs[reg] = data;
    switch (reg) {
    case 0:
        v.pan = data >> 4;
        break;
    case 1: {
        // The sample number takes bit 0 of register 2 as bit 8: regs[2] = 0x01 and regs[1] = 0x23
        // give 0x123 = 291, whose header sits at byte 12 * 291 = 3492.
        load_sample(v, uint32_t((v.regs[2] & 1) << 8 | v.regs[1]));
        const sample_t& s = v.sample;
        v.regs[7] = uint8_t(s.attack << 4 | s.decay1);
        v.regs[8] = uint8_t(s.decay_level << 4 | s.decay2);
        v.regs[9] = uint8_t(s.key_rate_scale << 4 | s.release);
        // Written through write_voice so registers 6 and 10 also hold the header's values and the
        // LFOs are refreshed; registers 7-9 are packed directly, and their rates are rebuilt by
        // restart.
        write_voice(v, 6, s.lfo_vib);
        write_voice(v, 10, s.am);
        if (v.playing)
            restart(v);
        break;
    }
    case 2:
    case 3:
        // Register 3's low nibble gives fnum bits 6-9 and register 2's top six bits give bits 0-5:
        // regs[3] = 0x52, regs[2] = 0x84 give fnum 2 << 6 | 0x21 = 161 at octave 5. Envelope rates
        // are not rebuilt here, only at key on or a write to registers 7-9.
        v.fnum = uint16_t((v.regs[3] & 0x0F) << 6 | v.regs[2] >> 2);
        v.octave = v.regs[3] >> 4;
        update_step(v);
        break;
    case 4:
        if (data & 0x80) {
            // A key on while already playing restarts the sample from the top.
            key_on(v);
        } else if (v.playing) {
            // With release rate 15 the key off silences the voice at once instead of running a
            // release; a key off on a silent voice does nothing.
            if (v.sample.release == 15)
                v.playing = false;
            else
                v.env.state = eg_state::release;
        }
        break;
    case 5:
        // Bits 1-7 are the target level, 0 loudest, 127 quietest.
        v.dest_tl = data >> 1;
        if (data & 1)
            v.tl = v.dest_tl << 12;
        else
            v.tl_step = v.dest_tl < (v.tl >> 12) ? tl_steps[0] : tl_steps[1];
        break;
    case 6:
    case 10:
        update_lfos(v, data);
        break;
    case 7:
    case 8:
    case 9:
        // Registers 7-9 repack into the sample fields so update_envelope_rates and later key ons
        // use the new values at once.
        v.sample.attack = v.regs[7] >> 4;
        v.sample.decay1 = v.regs[7] & 15;
        v.sample.decay_level = v.regs[8] >> 4;
        v.sample.decay2 = v.regs[8] & 15;
        v.sample.key_rate_scale = v.regs[9] >> 4;
        v.sample.release = v.regs[9] & 15;
        update_envelope_rates(v);
        break;
    default:
        break;
    }
}

void multipcm_device::load_sample(voice_t& v, uint32_t number) {
    uint8_t b[12];
    for (uint32_t i = 0; i < 12; i++)
        b[i] = read_byte(12 * number + i);
    sample_t& s = v.sample;
    s.start = (uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2]) & 0x3FFFFF;
    // Bits 5-7 of byte 0 land in bits 1-3, so the 12-bit flag in bit 2 comes from byte 0 bit 6.
    s.format = (b[0] >> 4) & 0x0E;
    s.loop = uint16_t(b[3] << 8 | b[4]);
    // The header holds the end as a count back from 0x10000: a field of 0xFF00 gives end 0x100,
    // 256 samples.
    s.end = 0x10000 - uint32_t(b[5] << 8 | b[6]);
    s.lfo_vib = b[7];
    s.attack = b[8] >> 4;
    s.decay1 = b[8] & 15;
    s.decay_level = b[9] >> 4;
    s.decay2 = b[9] & 15;
    s.key_rate_scale = b[10] >> 4;
    s.release = b[10] & 15;
    s.am = b[11] & 15;
}

void multipcm_device::key_on(voice_t& v) {
    v.playing = true;
    restart(v);
}

// Key on without the playing flag: from the top of the sample, at the target
// level, into the attack.
void multipcm_device::restart(voice_t& v) {
    v.offset = 0;
    v.prev = 0;
    // The level jumps straight to the target, cancelling any ramp in progress.
    v.tl = v.dest_tl << 12;
    update_envelope_rates(v);
    v.env.state = eg_state::attack;
    // volume >> 16 is 0x15F here, so the attack starts from gain_table[351] rather than from
    // silence.
    v.env.volume = 0x15F0000;
}

void multipcm_device::update_step(voice_t& v) {
    // Octave 1 plays the table as it is; the 4-bit signed octave shifts it.
    // From octave 5 up the shifted value passes 32 bits, so it is kept in 64
    // (the step itself stays below 2^21).
    const uint32_t e = (uint32_t(v.octave) - 1) & 15;
    // freq_table[i] holds (i + 1024) / 1024 * rate * 4096, so dividing by rate below leaves a
    // 20.12 step: fnum 0 at octave 1 gives 4096, one ROM sample per output sample, and octave 3
    // gives 16384.
    uint64_t s = freq_table[v.fnum & 0x3FF];
    // Octave 0 gives e = 15 and shifts right by 1; octave 14 gives e = 13 and shifts right by 3.
    if (e & 8)
        s >>= (16 - e);
    else
        s <<= e;
    v.step = uint32_t(float(s) / rate);
}

void multipcm_device::update_envelope_rates(voice_t& v) {
    const sample_t& s = v.sample;
    // Sign-extends the 4-bit octave, so 14 becomes -2.
    const int octave = (v.octave & 8) ? int(v.octave) - 16 : int(v.octave);
    // The rate offset grows with pitch: octave 2, key rate scale 1 and fnum bit 9 set give c = 2 *
    // 3 + 1 = 7, so an attack of 10 reads attack_table[47]; scale 15 turns the offset off.
    const int c = s.key_rate_scale == 15 ? 0 : 2 * (octave + s.key_rate_scale) + ((v.fnum >> 9) & 1);
    auto pick = [c](const std::array<int32_t, 64>& table, int value) {
        // Rate 0 always reads entry 0 and rate 15 entry 63, whatever the pitch offset.
        if (value == 0)
            return table[0];
        if (value == 15)
            return table[63];
        return table[size_t(std::clamp(c + 4 * value, 0, 63))];
    };
    v.env.ar = pick(attack_table, s.attack);
    v.env.d1r = pick(decay_table, s.decay1);
    v.env.d2r = pick(decay_table, s.decay2);
    v.env.rr = pick(decay_table, s.release);
    v.env.dl = 15 - s.decay_level;
}

void multipcm_device::update_lfos(voice_t& v, uint8_t data) {
    // Depths and the speed index come from both registers on every call, whichever register was
    // written.
    v.pitch_lfo.depth = v.regs[6] & 7;
    v.am_lfo.depth = v.regs[10] & 7;
    v.lfo_freq = (v.regs[6] >> 3) & 7;
    // A zero write keeps the previous phase step and scales; only the depths and speed index
    // change.
    if (data == 0)
        return;
    // Phase units per output sample in a 16-bit phase: 5.215 Hz at 44,642.857 Hz gives 5.215 *
    // 65536 / 44642.857, about 7.66, truncated to 7, one cycle in about 9,362 samples; both LFOs
    // share this step.
    const int32_t step = int32_t(lfo_hz[v.lfo_freq] * 256.0f / rate * 256.0f);
    v.pitch_lfo.phase_step = step;
    v.am_lfo.phase_step = step;
    v.pitch_lfo.scale = v.regs[6] & 7;
    v.am_lfo.scale = v.regs[10] & 7;
}
