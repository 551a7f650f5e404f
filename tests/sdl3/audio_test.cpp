// Audio streams under SDL2's disk audio driver, which writes what it plays to a file.
#include "SDL3/SDL.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr SDL_AudioSpec stereo_48k{SDL_AUDIO_S16, 2, 48000};

class sdl_audio : public ::testing::Test {
protected:
    void SetUp() override
    {
        output = ::testing::TempDir() + "sdl_audio_" + std::to_string(getpid()) + ".raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
    }
    void TearDown() override
    {
        SDL_Quit();
        std::remove(output.c_str());
    }

    // Waits (at most a minute: the machine may be busy) until the device has
    // taken everything queued.
    static bool wait_until_drained(SDL_AudioStream* stream)
    {
        const Uint64 deadline = SDL_GetTicks() + 60000;
        while (SDL_GetAudioStreamQueued(stream) > 0 && SDL_GetTicks() < deadline) SDL_Delay(10);
        return SDL_GetAudioStreamQueued(stream) == 0;
    }

    // The samples the device played, from the first that is not silence.
    std::vector<Sint16> played()
    {
        std::ifstream in(output, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Sint16> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = Sint16(Uint8(bytes[2 * i]) | Uint8(bytes[2 * i + 1]) << 8);
        auto first = std::find_if(samples.begin(), samples.end(), [](Sint16 s) { return s != 0; });
        const size_t skip = size_t(first - samples.begin()) & ~size_t(1); // whole frames
        return std::vector<Sint16>(samples.begin() + long(skip), samples.end());
    }

    std::string output;
};

// Stereo frames whose left samples rise and right samples fall, never 0 on the left.
std::vector<Sint16> ramp(int frames, int start, int step)
{
    std::vector<Sint16> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(Sint16(start + step * i));
        samples.push_back(Sint16(-(start + step * i)));
    }
    return samples;
}

TEST_F(sdl_audio, gain_scales_and_saturates_the_samples)
{
    struct {
        float gain;
        int start, step;
    } const cases[] = {
        {0.5f, -30000, 12}, // exact halves
        {2.0f, -30000, 12}, // beyond +-16384 the doubled samples stick at the limits
        {1.0f, -30000, 12}, // untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        std::remove(output.c_str());
        SDL_AudioStream* stream =
            SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &stereo_48k, nullptr, nullptr);
        ASSERT_NE(stream, nullptr) << SDL_GetError();
        EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(stream), 1.0f);
        ASSERT_TRUE(SDL_SetAudioStreamGain(stream, c.gain));
        EXPECT_FLOAT_EQ(SDL_GetAudioStreamGain(stream), c.gain);
        const std::vector<Sint16> in = ramp(4800, c.start, c.step);
        ASSERT_TRUE(SDL_PutAudioStreamData(stream, in.data(), int(in.size() * 2)));
        ASSERT_TRUE(SDL_ResumeAudioStreamDevice(stream));
        ASSERT_TRUE(wait_until_drained(stream));
        // Closing waits for the audio thread, which writes a buffer it took
        // before it looks for the close; then the file is closed.
        SDL_DestroyAudioStream(stream);

        const std::vector<Sint16> out = played();
        ASSERT_GE(out.size(), in.size());
        int wrong = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            const long want = std::clamp(std::lround(in[i] * double(c.gain)), -32768L, 32767L);
            if (out[i] != want && wrong++ < 5)
                ADD_FAILURE() << "sample " << i << ": " << out[i] << ", expected " << want;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(sdl_audio, queue_holds_while_paused_and_drains_when_resumed)
{
    SDL_AudioStream* stream =
        SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &stereo_48k, nullptr, nullptr);
    ASSERT_NE(stream, nullptr) << SDL_GetError();
    EXPECT_TRUE(SDL_AudioStreamDevicePaused(stream)); // a new device waits for a resume
    EXPECT_EQ(SDL_GetAudioStreamQueued(stream), 0);

    // Three frames of the game's sound: 834 stereo samples each.
    const std::vector<Sint16> frame = ramp(834, 1000, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(SDL_PutAudioStreamData(stream, frame.data(), int(frame.size() * 2)));
    EXPECT_EQ(SDL_GetAudioStreamQueued(stream), 3 * 3336);
    SDL_Delay(60);
    EXPECT_EQ(SDL_GetAudioStreamQueued(stream), 3 * 3336);

    ASSERT_TRUE(SDL_ResumeAudioStreamDevice(stream));
    EXPECT_FALSE(SDL_AudioStreamDevicePaused(stream));
    EXPECT_TRUE(wait_until_drained(stream));

    // Paused again, as while the menu is open: new data stays queued.
    ASSERT_TRUE(SDL_PauseAudioStreamDevice(stream));
    EXPECT_TRUE(SDL_AudioStreamDevicePaused(stream));
    ASSERT_TRUE(SDL_PutAudioStreamData(stream, frame.data(), int(frame.size() * 2)));
    SDL_Delay(60);
    EXPECT_EQ(SDL_GetAudioStreamQueued(stream), 3336);
    EXPECT_TRUE(SDL_ClearAudioStream(stream));
    EXPECT_EQ(SDL_GetAudioStreamQueued(stream), 0);
    // Left open: SDL_Quit closes it.
}

TEST_F(sdl_audio, refuses_what_it_cannot_play)
{
    const SDL_AudioSpec unknown{SDL_AUDIO_UNKNOWN, 2, 48000};
    EXPECT_EQ(SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &unknown, nullptr, nullptr),
              nullptr);
    EXPECT_STRNE(SDL_GetError(), "");
    const SDL_AudioSpec no_channels{SDL_AUDIO_S16, 0, 48000};
    EXPECT_EQ(SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &no_channels, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(SDL_OpenAudioDeviceStream(
                  SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &stereo_48k,
                  [](void*, SDL_AudioStream*, int, int) {}, nullptr),
              nullptr);
    EXPECT_EQ(SDL_GetAudioStreamQueued(nullptr), -1);
    EXPECT_FALSE(SDL_PutAudioStreamData(nullptr, "", 0));

    SDL_AudioStream* stream =
        SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &stereo_48k, nullptr, nullptr);
    ASSERT_NE(stream, nullptr) << SDL_GetError();
    EXPECT_FALSE(SDL_SetAudioStreamGain(stream, -0.5f));
    EXPECT_FALSE(SDL_PutAudioStreamData(stream, nullptr, 4));
    EXPECT_EQ(SDL_GetAudioStreamQueued(stream), 0);
}

} // namespace
