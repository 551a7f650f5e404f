// Audio streams bound to a playback device.
#pragma once

#include "SDL3/SDL_base.h"

namespace qn_sdl3 {

enum SDL_AudioFormat : Uint16 {
    SDL_AUDIO_UNKNOWN = 0,
    SDL_AUDIO_S16LE = 0x8010,
    SDL_AUDIO_S16 = SDL_AUDIO_S16LE,
};

struct SDL_AudioSpec {
    SDL_AudioFormat format;
    int channels;
    int freq;
};

typedef Uint32 SDL_AudioDeviceID;
inline constexpr SDL_AudioDeviceID SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK = 0xFFFFFFFFu;

struct SDL_AudioStream;
typedef void (*SDL_AudioStreamCallback)(void* userdata, SDL_AudioStream* stream,
                                        int additional_amount, int total_amount);

// Opens the device with a stream that the program feeds with SDL_PutAudioStreamData.
// The device starts paused. Signed 16-bit samples only, and no callback.
SDL_AudioStream* SDL_OpenAudioDeviceStream(SDL_AudioDeviceID device, const SDL_AudioSpec* spec,
                                           SDL_AudioStreamCallback callback, void* userdata);
// Closes the device too.
void SDL_DestroyAudioStream(SDL_AudioStream* stream);
bool SDL_PutAudioStreamData(SDL_AudioStream* stream, const void* buf, int len);
// Bytes waiting to be played; -1 on failure.
int SDL_GetAudioStreamQueued(SDL_AudioStream* stream);
bool SDL_ClearAudioStream(SDL_AudioStream* stream);
// A volume factor applied as the device takes the samples (also to those already
// queued), saturating at the sample range.
bool SDL_SetAudioStreamGain(SDL_AudioStream* stream, float gain);
float SDL_GetAudioStreamGain(SDL_AudioStream* stream); // -1 on failure
bool SDL_PauseAudioStreamDevice(SDL_AudioStream* stream);
bool SDL_ResumeAudioStreamDevice(SDL_AudioStream* stream);
bool SDL_AudioStreamDevicePaused(SDL_AudioStream* stream);

} // namespace qn_sdl3
