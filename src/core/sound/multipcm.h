// MultiPCM: a 28-voice sample player. Each voice plays 8- or 12-bit samples
// from the sample ROM at its own pitch, with total level, pan, a four-stage
// envelope, vibrato and tremolo, mixed to signed 16-bit stereo at
// clock / 224 samples a second (44,642.857 Hz at 10 MHz).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class gew_pcm_device {
public:
    // From the 12-byte sample header.
    struct sample_t {
        uint32_t start = 0; // 22-bit ROM address
        uint16_t loop = 0;  // in samples
        uint32_t end = 0;   // in samples
        uint8_t format = 0; // bit 2: 12-bit samples
        uint8_t attack = 0, decay1 = 0, decay2 = 0, decay_level = 0, release = 0;
        uint8_t key_rate_scale = 0;
        uint8_t lfo_vib = 0; // value for register 6
        uint8_t am = 0;      // value for register 10
    };

    enum class eg_state : uint8_t { attack = 0, decay1 = 1, decay2 = 2, release = 3 };

    struct envelope_t {
        int32_t volume = 0; // 0..0x3FF0000; level = volume >> 16
        eg_state state = eg_state::attack;
        int32_t ar = 0, d1r = 0, d2r = 0, rr = 0;
        int32_t dl = 0; // 15 - decay level
    };

    // The waveform is the one of its kind (pitch or amplitude); `scale`
    // picks the depth table of that kind.
    struct lfo_t {
        uint16_t phase = 0;
        int32_t phase_step = 0;
        uint8_t scale = 0;
        uint8_t depth = 0; // 0 = off
    };

    struct voice_t {
        uint8_t regs[11] = {};
        bool playing = false;
        sample_t sample;
        uint32_t offset = 0; // 20.12 fixed point, in samples
        uint8_t octave = 0;  // 4-bit signed
        uint16_t fnum = 0;   // 10 bits
        uint32_t step = 0;   // 20.12 fixed point per output sample
        uint32_t pan = 0;    // 0-15
        uint32_t tl = 0;     // 7.12 fixed point, 0 loudest
        uint32_t dest_tl = 0;
        int32_t tl_step = 0;
        int32_t prev = 0; // previous sample, for interpolation
        envelope_t env;
        uint8_t lfo_freq = 0;
        lfo_t pitch_lfo, am_lfo;
    };

    gew_pcm_device(uint32_t clock, int voice_count, int clock_divider,
                   std::function<uint8_t(uint32_t)> reader);
    virtual ~gew_pcm_device();

    std::function<uint8_t(uint32_t)> read_byte;
    std::vector<voice_t> voices;
    int voice_count;
    int clock_divider;
    uint32_t clock;
    float rate = 0;
    int cur_slot = 0; // -1: none
    uint32_t cur_address = 0;

    std::array<int32_t, 64> attack_table{}, decay_table{};
    std::array<uint32_t, 1024> freq_table{};
    std::array<int32_t, 2048> left_table{}, right_table{}; // index tl | pan << 7
    std::array<int32_t, 1024> gain_table{};
    std::array<int32_t, 2> tl_steps{}; // falling, rising
    std::array<int32_t, 256> pitch_lfo_wave{}, am_lfo_wave{};
    std::array<std::array<int32_t, 256>, 8> pitch_scale{}, am_scale{};
};

class multipcm_device : public gew_pcm_device {
public:
    static constexpr int default_voice_count = 28;
    static constexpr int default_clock_divider = 224;

    multipcm_device(uint32_t clock, std::function<uint8_t(uint32_t)> reader);
    ~multipcm_device() override;

    // Rate and tables; the voices start zeroed.
    void device_start();
    // Stops every voice; registers and sample settings stay.
    void reset();
    uint8_t read(int offset);
    // Offset 0: data, 1: voice select, 2: register select, 3: nothing.
    void write(int offset, uint8_t data);
    void generate(int16_t* left, int16_t* right, int n);

private:
    void write_voice(voice_t& v, int reg, uint8_t data);
    void load_sample(voice_t& v, uint32_t number);
    void key_on(voice_t& v);
    void restart(voice_t& v);
    void update_step(voice_t& v);
    void update_envelope_rates(voice_t& v);
    void update_lfos(voice_t& v, uint8_t data);
    int32_t envelope_step(voice_t& v);
    int32_t fetch_sample(const voice_t& v, uint32_t index) const;
};
