// The sound board's entry points as the main board calls them. The 68000,
// the sample players and the FM chip join here with the sound board itself;
// until then the board takes the latch's bytes and stays silent.
#include "tkaudio.h"

tkaudio::tkaudio(std::vector<uint8_t>& program, std::vector<uint8_t>& samples1,
                 std::vector<uint8_t>& samples2)
    : program_rom(program), sample_rom1(samples1), sample_rom2(samples2) {}

void tkaudio::reset() {
    to_sound.clear();
    from_sound.clear();
}

void tkaudio::run(double, std::vector<int16_t>&) {}
