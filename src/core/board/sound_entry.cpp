// Making the sound board and handing it the host's gains.
#include "torvik.h"

#include "sound/tkaudio.h"

void torvik::create_sound_board() {
    sound_board = std::make_unique<tkaudio>(rom.sndcpu, rom.pcm1, rom.pcm2);
    sound_board->reset();
}

void torvik::set_audio_gains(float music, float effects) {
    if (!sound_board) return;
    sound_board->music_gain = music;
    sound_board->effects_gain = effects;
}
