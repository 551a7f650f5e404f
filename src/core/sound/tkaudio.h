#pragma once
// The sound board as the main board sees it: the two command-byte queues the
// latch feeds and drains, reset, and the per-line run that appends samples.
#include <cstdint>
#include <deque>
#include <vector>

class tkaudio {
public:
    std::deque<uint8_t> to_sound;    // bytes for the sound CPU
    std::deque<uint8_t> from_sound;  // bytes the sound CPU sent
    tkaudio(std::vector<uint8_t>& program, std::vector<uint8_t>& samples1,
            std::vector<uint8_t>& samples2);

    std::vector<uint8_t>& program_rom;
    std::vector<uint8_t>& sample_rom1;
    std::vector<uint8_t>& sample_rom2;
    float music_gain = 1.0f;
    float effects_gain = 1.0f;

    void reset();
    void run(double microseconds, std::vector<int16_t>& samples);
};
