// Audio streams: a byte queue per device that SDL2's audio thread drains,
// applying the stream's gain as it takes the samples.
#include "bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace qn_sdl3 {

// One per opened device: the program appends bytes to queue and fill_buffer takes them from head,
// all under lock.
struct SDL_AudioStream {
    ::SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec{};
    // Two bytes per sample times channels; fill_buffer hands out only whole frames.
    int frame_bytes = 0;
    std::mutex lock; // guards everything below; SDL2's audio thread takes it too
    std::vector<Uint8> queue;
    // Advancing head instead of erasing the front spares a shift of the queue on every buffer.
    size_t head = 0; // bytes of queue already played
    float gain = 1.0f;
    // True at first, as SDL2 opens a device paused.
    bool paused = true;
};

namespace {

// Every live stream, so that destroy_all_audio_streams can close them all.
std::vector<SDL_AudioStream*>& streams()
{
    static std::vector<SDL_AudioStream*> list;
    return list;
}

Sint16 apply_gain(Sint16 sample, float gain)
{
    // Rounded, then clamped: 30000 at gain 1.5 is 45000, kept as 32767.
    const float scaled = std::nearbyint(float(sample) * gain);
    return Sint16(std::clamp(scaled, -32768.0f, 32767.0f));
}

// Called on SDL2's audio thread for every buffer the device wants.
void fill_buffer(void* userdata, Uint8* out, int len)
{
    auto* stream = static_cast<SDL_AudioStream*>(userdata);
    std::lock_guard<std::mutex> hold(stream->lock);
    const size_t queued = stream->queue.size() - stream->head;
    // Whole frames only: stereo has 4-byte frames, so 10 bytes queued against a 2048-byte request
    // gives a take of 8.
    size_t take = std::min(size_t(len), queued);
    take -= take % size_t(stream->frame_bytes);
    const Uint8* in = stream->queue.data() + stream->head;
    // At gain 1 the bytes are copied as they are; otherwise each 16-bit sample is copied out,
    // scaled and copied back.
    if (stream->gain == 1.0f) {
        if (take) std::memcpy(out, in, take);  // an empty queue has no data pointer
    } else {
        for (size_t at = 0; at + 1 < take; at += 2) {
            Sint16 sample;
            std::memcpy(&sample, in + at, 2);
            sample = apply_gain(sample, stream->gain);
            std::memcpy(out + at, &sample, 2);
        }
    }
    std::memset(out + take, 0, size_t(len) - take); // silence when starved
    stream->head += take;
    // A fully played queue is emptied and head returns to 0.
    if (stream->head == stream->queue.size()) {
        stream->queue.clear();
        stream->head = 0;
    } else if (stream->head >= 65536) { // a queue never quite drained must not grow
        stream->queue.erase(stream->queue.begin(), stream->queue.begin() + long(stream->head));
        stream->head = 0;
    }
}

} // namespace

namespace bridge {

// SDL_DestroyAudioStream removes each stream from the list, so the loop ends.
void destroy_all_audio_streams()
{
    while (!streams().empty()) SDL_DestroyAudioStream(streams().back());
}

} // namespace bridge

SDL_AudioStream* SDL_OpenAudioDeviceStream(SDL_AudioDeviceID device, const SDL_AudioSpec* spec,
                                           SDL_AudioStreamCallback callback, void* userdata)
{
    (void)userdata;
    if (device != SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK) {
        SDL_SetError("Only the default playback device can be opened");
        return nullptr;
    }
    if (!spec || spec->format != SDL_AUDIO_S16 || spec->channels < 1 || spec->channels > 8 ||
        spec->freq <= 0) {
        SDL_SetError("Only signed 16-bit audio of 1 to 8 channels can be played");
        return nullptr;
    }
    if (callback) {
        SDL_SetError("Audio stream callbacks are not supported");
        return nullptr;
    }
    auto* stream = new SDL_AudioStream;
    stream->spec = *spec;
    // Stereo gives 4-byte frames.
    stream->frame_bytes = 2 * spec->channels;
    ::SDL_AudioSpec want;
    std::memset(&want, 0, sizeof want);
    // The device gets the stream's rate and channels as little-endian S16, 512 frames a buffer,
    // with fill_buffer and the stream as its callback and userdata.
    want.freq = spec->freq;
    want.format = AUDIO_S16LSB;
    want.channels = Uint8(spec->channels);
    want.samples = 512;
    want.callback = fill_buffer;
    want.userdata = stream;
    // No changes allowed: SDL2 converts to whatever the device needs.
    stream->device = ::SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (stream->device == 0) {
        // On failure SDL2's error stays set, and the stream is freed before it is ever listed.
        delete stream;
        return nullptr;
    }
    streams().push_back(stream);
    return stream;
}

void SDL_DestroyAudioStream(SDL_AudioStream* stream)
{
    if (!stream) return;
    ::SDL_CloseAudioDevice(stream->device); // waits for the audio thread
    auto& list = streams();
    list.erase(std::remove(list.begin(), list.end(), stream), list.end());
    // Deleted only after the close, since fill_buffer holds the stream as its userdata.
    delete stream;
}

bool SDL_PutAudioStreamData(SDL_AudioStream* stream, const void* buf, int len)
{
    if (!bridge::valid(stream, "audio stream")) return false;
    // A length of 0 with a null buffer is accepted and queues nothing.
    if (len < 0 || (len > 0 && !buf)) return SDL_SetError("Invalid audio data");
    const auto* bytes = static_cast<const Uint8*>(buf);
    std::lock_guard<std::mutex> hold(stream->lock);
    stream->queue.insert(stream->queue.end(), bytes, bytes + len);
    return true;
}

int SDL_GetAudioStreamQueued(SDL_AudioStream* stream)
{
    if (!bridge::valid(stream, "audio stream")) return -1;
    std::lock_guard<std::mutex> hold(stream->lock);
    // Bytes queued and not yet played.
    return int(stream->queue.size() - stream->head);
}

bool SDL_ClearAudioStream(SDL_AudioStream* stream)
{
    if (!bridge::valid(stream, "audio stream")) return false;
    std::lock_guard<std::mutex> hold(stream->lock);
    stream->queue.clear();
    stream->head = 0;
    return true;
}

bool SDL_SetAudioStreamGain(SDL_AudioStream* stream, float gain)
{
    if (!bridge::valid(stream, "audio stream")) return false;
    // Written as !(gain >= 0) so that NaN is refused too.
    if (!(gain >= 0.0f)) return SDL_SetError("Audio gain must be 0 or more");
    std::lock_guard<std::mutex> hold(stream->lock);
    stream->gain = gain;
    return true;
}

float SDL_GetAudioStreamGain(SDL_AudioStream* stream)
{
    if (!bridge::valid(stream, "audio stream")) return -1.0f;
    std::lock_guard<std::mutex> hold(stream->lock);
    return stream->gain;
}

bool SDL_PauseAudioStreamDevice(SDL_AudioStream* stream)
{
    if (!bridge::valid(stream, "audio stream")) return false;
    ::SDL_PauseAudioDevice(stream->device, 1); // returns once the callback is not running
    std::lock_guard<std::mutex> hold(stream->lock);
    // The flag is set only after the device has stopped calling back.
    stream->paused = true;
    return true;
}

bool SDL_ResumeAudioStreamDevice(SDL_AudioStream* stream)
{
    if (!bridge::valid(stream, "audio stream")) return false;
    {
        std::lock_guard<std::mutex> hold(stream->lock);
        stream->paused = false;
    }
    ::SDL_PauseAudioDevice(stream->device, 0);
    return true;
}

bool SDL_AudioStreamDevicePaused(SDL_AudioStream* stream)
{
    if (!bridge::valid(stream, "audio stream")) return false;
    std::lock_guard<std::mutex> hold(stream->lock);
    // The flag as last set through these calls, not read from SDL2.
    return stream->paused;
}

} // namespace qn_sdl3
