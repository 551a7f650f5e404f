#pragma once
// The sound board: a 68000 with its program ROM and RAM, two MultiPCM sample
// players and a YM3438, fed command bytes from the main board's latch, mixed
// and resampled to 48 kHz stereo.
#include "multipcm.h"
#include "ym2612.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class tkaudio {
public:
    // The YM3438's host side: it keeps the chip's two timer countdowns.
    class ym_glue : public ymfm::ymfm_interface {
    public:
        ym_glue();
        void ymfm_set_timer(uint32_t timer, int32_t duration) override;

        ymfm::ym3438 chip;
        int64_t timer[2] = {-1, -1};  // chip clocks left, -1 when stopped
    };

    tkaudio(std::vector<uint8_t>& program, std::vector<uint8_t>& samples1, std::vector<uint8_t>& samples2);
    ~tkaudio();
    tkaudio(const tkaudio&) = delete;
    tkaudio& operator=(const tkaudio&) = delete;

    void reset();
    // Runs the board for `microseconds` and appends interleaved stereo
    // samples at 48 kHz.
    void run(double microseconds, std::vector<int16_t>& samples);

    // The 68000's memory map.
    int read8(uint32_t address);
    int read16(uint32_t address);
    void write8(uint32_t address, int data);
    void write16(uint32_t address, int data);

    uint8_t sample_read_pcm1(uint32_t address) const;
    uint8_t sample_read_pcm2(uint32_t address) const;

    std::vector<uint8_t>& program_rom;
    std::vector<uint8_t>& sample_rom1;
    std::vector<uint8_t>& sample_rom2;
    std::vector<uint8_t> ram;
    multipcm_device multipcm1;
    multipcm_device multipcm2;
    std::unique_ptr<ym_glue> ym;
    uint32_t bank1 = 0, bank2 = 0;
    float music_gain = 1.0f, effects_gain = 1.0f;
    std::deque<uint8_t> to_sound;
    std::deque<uint8_t> from_sound;
    int latch = -1;
    double cpu_carry = 0, pcm_carry = 0, fm_carry = 0, out_carry = 0;
    std::vector<float> pcm_left, pcm_right, fm_left, fm_right;
    double pcm_pos = 0, fm_pos = 0;

private:
    uint8_t rom_byte(uint32_t offset) const;

    std::vector<int16_t> pcm_scratch;  // the players' output of one run
};

// The board the 68000's memory callbacks serve; the 68000 state is global.
extern tkaudio* current_sound_board;
