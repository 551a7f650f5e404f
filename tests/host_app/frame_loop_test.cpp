// The frame loop's wiring: the input bytes built from keys and pads, the
// frame count of a pass, the in-between picture, the pacing and the
// performance title; the hot keys and the auto shape through the loop itself
// on SDL's dummy driver with the synthetic board.
#include "display.h"
#include "dummy_host.h"
#include "frame_loop.h"
#include "frame_timing.h"
#include "host_state.h"
#include "native_window.h"
#include "synth_program.h"
#include "virtual_gamepad.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using keyboard = std::array<bool, SDL_SCANCODE_COUNT>;

keyboard keys_down(std::initializer_list<int> scancodes)
{
    keyboard k{};
    for (int sc : scancodes) k[size_t(sc)] = true;
    return k;
}

// One player's reading for a frame.
player_reading_t reading(uint8_t controls = 0, bool view = false, bool start = false, bool left = false,
                         bool right = false, bool start_key = false)
{
    player_reading_t r;
    r.controls = controls;
    r.pad.view = view;
    r.pad.start = start;
    r.pad.left_shoulder = left;
    r.pad.right_shoulder = right;
    r.start_key = start_key;
    return r;
}

// Frames of input building with their own pad states and edges.
struct input_run {
    pad_state_t states[2];
    input_edges_t edges;
    bool pc_style = false;

    std::array<uint8_t, 3> frame(const keyboard& k, const player_reading_t& p1, const player_reading_t& p2,
                                 frame_actions_t* actions = nullptr)
    {
        const player_reading_t players[2] = {p1, p2};
        std::array<uint8_t, 3> out{0x5A, 0x5A, 0x5A};
        frame_actions_t acts;
        build_input_bytes(k.data(), int(k.size()), players, states, edges, pc_style, out.data(), acts);
        if (actions) *actions = acts;
        return out;
    }
    // Byte 0 before the inversion.
    uint8_t system(const keyboard& k, const player_reading_t& p1, const player_reading_t& p2 = {},
                   frame_actions_t* actions = nullptr)
    {
        return uint8_t(~frame(k, p1, p2, actions)[0]);
    }
};

}  // namespace

TEST(frame_loop_inputs, system_keys_and_control_bytes_are_inverted)
{
    const struct {
        const char* what;
        std::vector<int> keys;
        uint8_t p1, p2;
        std::array<uint8_t, 3> bytes;
    } cases[] = {
        {"nothing", {}, 0, 0, {0xFF, 0xFF, 0xFF}},
        {"5", {SDL_SCANCODE_5}, 0, 0, {0xFE, 0xFF, 0xFF}},
        {"6", {SDL_SCANCODE_6}, 0, 0, {0xFD, 0xFF, 0xFF}},
        {"F2", {SDL_SCANCODE_F2}, 0, 0, {0xFB, 0xFF, 0xFF}},
        {"9", {SDL_SCANCODE_9}, 0, 0, {0xF7, 0xFF, 0xFF}},
        {"all four", {SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_F2, SDL_SCANCODE_9}, 0, 0, {0xF0, 0xFF, 0xFF}},
        {"other keys", {SDL_SCANCODE_1, SDL_SCANCODE_7, SDL_SCANCODE_F1, SDL_SCANCODE_0}, 0, 0, {0xFF, 0xFF, 0xFF}},
        {"player 1 byte", {}, 0x25, 0, {0xFF, 0xDA, 0xFF}},
        {"player 2 byte", {}, 0, 0x80, {0xFF, 0xFF, 0x7F}},
        {"both and a key", {SDL_SCANCODE_F2}, 0xFF, 0x01, {0xFB, 0x00, 0xFE}},
    };
    for (const auto& c : cases) {
        input_run run;
        keyboard k{};
        for (int sc : c.keys) k[size_t(sc)] = true;
        EXPECT_EQ(run.frame(k, reading(c.p1), reading(c.p2)), c.bytes) << c.what;
    }
    // A state shorter than a key's scancode never reads past its end.
    input_run run;
    const keyboard k = keys_down({SDL_SCANCODE_9});
    const player_reading_t none[2] = {};
    uint8_t out[3];
    frame_actions_t acts;
    build_input_bytes(k.data(), SDL_SCANCODE_9, none, run.states, run.edges, false, out, acts);
    EXPECT_EQ(out[0], 0xFF);
}

// The start key of each player: a coin then the start bit in the arcade
// style, six frames of start in the PC play style; on byte 0 as seen by the
// board (after the inversion).
TEST(frame_loop_inputs, start_keys_give_their_players_bits_in_byte_0)
{
    const struct {
        bool pc;
        int player;
        std::vector<uint8_t> frames;  // byte 0 before inversion, frame 1 being the press
    } cases[] = {
        {false, 0, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0}},
        {false, 1, {0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0, 0, 0, 0, 0, 0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0}},
        {true, 0, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0, 0}},
        {true, 1, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0, 0}},
    };
    for (const auto& c : cases) {
        input_run run;
        run.pc_style = c.pc;
        for (size_t f = 0; f < c.frames.size(); f++) {
            // The key is held for three frames: only its press counts.
            const bool held = f < 3;
            player_reading_t p[2] = {reading(), reading()};
            p[c.player].start_key = held;
            const auto bytes = run.frame({}, p[0], p[1]);
            EXPECT_EQ(uint8_t(~bytes[0]), c.frames[f]) << "pc " << c.pc << " player " << c.player << " frame " << f + 1;
            EXPECT_EQ(bytes[1], 0xFF);
            EXPECT_EQ(bytes[2], 0xFF);
        }
    }
}

TEST(frame_loop_inputs, view_combinations_act_once_on_their_press_edges)
{
    for (int player : {0, 1}) {
        for (bool pc : {false, true}) {
            input_run run;
            run.pc_style = pc;
            auto step = [&](const player_reading_t& r, frame_actions_t& acts) {
                return player == 0 ? run.system({}, r, reading(), &acts) : run.system({}, reading(), r, &acts);
            };
            frame_actions_t acts;
            const std::string where = "player " + std::to_string(player + 1) + (pc ? " pc" : " arcade");
            // View, then the left shoulder: the scale, once.
            step(reading(0, true), acts);
            EXPECT_FALSE(acts.scale || acts.shape || acts.menu) << where;
            step(reading(0, true, false, true), acts);
            EXPECT_TRUE(acts.scale) << where;
            EXPECT_FALSE(acts.shape || acts.menu) << where;
            step(reading(0, true, false, true), acts);
            EXPECT_FALSE(acts.scale) << where << ": a held shoulder fires once";
            // The right shoulder: the shape.
            step(reading(0, true, false, false, true), acts);
            EXPECT_TRUE(acts.shape) << where;
            EXPECT_FALSE(acts.scale || acts.menu) << where;
            // View + Start: the menu, and no start bit.
            uint8_t sys = step(reading(0, true, true), acts);
            EXPECT_TRUE(acts.menu) << where;
            EXPECT_EQ(sys, 0) << where;
            step(reading(0, true, true), acts);
            EXPECT_FALSE(acts.menu) << where << ": a held Start fires once";
            // Releasing View after combinations: no coin, no menu, nothing later.
            for (int f = 0; f < 20; f++) {
                sys = step(reading(), acts);
                EXPECT_EQ(sys, 0) << where << " frame " << f;
                EXPECT_FALSE(acts.menu) << where;
            }
        }
    }
}

TEST(frame_loop_inputs, view_alone_coins_in_arcade_and_opens_the_menu_in_pc_style)
{
    for (bool pc : {false, true}) {
        input_run run;
        run.pc_style = pc;
        frame_actions_t acts;
        EXPECT_EQ(run.system({}, reading(0, true), {}, &acts), 0);
        EXPECT_EQ(run.system({}, reading(0, true), {}, &acts), 0);
        EXPECT_FALSE(acts.menu);
        const uint8_t release = run.system({}, reading(), {}, &acts);
        if (pc) {
            EXPECT_TRUE(acts.menu);
            EXPECT_EQ(release, 0);
        } else {
            EXPECT_FALSE(acts.menu);
            EXPECT_EQ(release, 0x01) << "a coin on the release frame";
            for (int f = 0; f < 5; f++) EXPECT_EQ(run.system({}, reading()), 0x01) << f;
            EXPECT_EQ(run.system({}, reading()), 0);
        }
    }
}

// The shoulders' previous states are kept whether View is held or not: a
// shoulder already down when View goes down is not a combination.
TEST(frame_loop_inputs, a_shoulder_held_before_view_is_no_combination)
{
    input_run run;
    frame_actions_t acts;
    run.system({}, reading(0, false, false, true, true), {}, &acts);
    run.system({}, reading(0, true, false, true, true), {}, &acts);
    EXPECT_FALSE(acts.scale);
    EXPECT_FALSE(acts.shape);
    // Released and pressed again while View stays held: now it counts.
    run.system({}, reading(0, true), {}, &acts);
    run.system({}, reading(0, true, false, true), {}, &acts);
    EXPECT_TRUE(acts.scale);
    // Player 2's shoulders have their own edges.
    run.system({}, reading(0, true, false, true), reading(0, true, false, true), &acts);
    EXPECT_TRUE(acts.scale) << "player 2's first press";
}

TEST(frame_loop_pacing, tab_runs_eight_frames_with_or_without_audio)
{
    const struct {
        const char* what;
        bool tab, audio;
        int queued;
        uint64_t now, anchor;
        int frames;
        uint64_t anchor_after;
    } cases[] = {
        {"tab, audio queue full", true, true, 20000, 0, 0, 8, 0},
        {"tab, empty queue", true, true, 0, 0, 0, 8, 0},
        {"tab, no audio, clock not due", true, false, 0, 1000, 1000, 8, 1000},
        {"audio, empty queue", false, true, 0, 0, 0, 3, 0},
        {"audio, 10007 queued", false, true, 10007, 0, 0, 1, 0},
        {"audio, 10008 queued", false, true, 10008, 0, 0, 0, 0},
        {"clock, two frames due", false, false, 0, 1000 + 2 * frame_ns + 5, 1000, 2, 1000 + 2 * frame_ns},
        {"clock, not due", false, false, 0, 1000 + frame_ns - 1, 1000, 0, 1000},
    };
    for (const auto& c : cases) {
        uint64_t anchor = c.anchor;
        EXPECT_EQ(frames_for_pass(c.tab, c.audio, c.queued, c.now, anchor), c.frames) << c.what;
        EXPECT_EQ(anchor, c.anchor_after) << c.what;
    }
}

TEST(frame_loop_pacing, in_between_pictures)
{
    constexpr uint64_t ms = 1000000;
    EXPECT_TRUE(between_picture_due(true, 100 * ms, 100 * ms)) << "a frame ran";
    EXPECT_FALSE(between_picture_due(false, 107 * ms + 999999, 100 * ms));
    EXPECT_TRUE(between_picture_due(false, 108 * ms, 100 * ms));

    const struct {
        const char* what;
        bool audio;
        int queued;
        uint64_t now, anchor;
        double time;
    } cases[] = {
        {"empty queue: the newest frame", true, 0, 0, 0, 100.0},
        {"one frame queued", true, 2 * 3336, 0, 0, 100.0},
        {"two and a half frames queued", true, 8340, 0, 0, 99.5},
        {"three frames queued: the frame before", true, 3 * 3336, 0, 0, 99.0},
        {"queue beyond three frames", true, 20000, 0, 0, 99.0},
        {"clock a quarter frame past the anchor", false, 0, 5000 + frame_ns / 4, 5000, 99.25},
        {"clock at the anchor", false, 0, 5000, 5000, 99.0},
        {"clock two frames past", false, 0, 5000 + 2 * frame_ns, 5000, 100.0},
        {"clock before the anchor", false, 0, 4999, 5000, 100.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(between_display_time(100, c.audio, c.queued, c.now, c.anchor), c.time) << c.what;
}

TEST(frame_loop_pacing, presents_are_spaced)
{
    constexpr uint64_t ms = 1000000;
    // 16 ms a refresh: presents 15.75 ms apart, whatever each pass took.
    uint64_t present_slot = 10 * ms;
    EXPECT_EQ(present_delay(10 * ms + ms / 2, present_slot, 16 * ms), 15 * ms + ms / 4);
    EXPECT_EQ(present_slot, 25 * ms + 3 * ms / 4);
    EXPECT_EQ(present_delay(30 * ms, present_slot, 16 * ms), 11 * ms + ms / 2);
    // Late by less than a present: none, and the cadence holds.
    EXPECT_EQ(present_delay(58 * ms, present_slot, 16 * ms), 0u);
    EXPECT_EQ(present_slot, 57 * ms + ms / 4);
    // Further behind: the schedule starts afresh from now.
    EXPECT_EQ(present_delay(90 * ms, present_slot, 16 * ms), 0u);
    EXPECT_EQ(present_slot, 90 * ms);
    EXPECT_EQ(refresh_period_ns(60.0f), 16666667u);
    EXPECT_EQ(refresh_period_ns(144.0f), 6944444u);
    EXPECT_EQ(refresh_period_ns(0.0f), 16666667u) << "unknown: 60 Hz";
    EXPECT_EQ(refresh_period_ns(-1.0f), 16666667u);

    // Hidden: a fixed 8.33 ms schedule whatever each pass took.
    uint64_t slot = 1000;
    uint64_t now = 1000;
    for (int pass = 1; pass <= 5; pass++) {
        now += ms;  // the pass's own work
        now += hidden_present_delay(now, slot);
        EXPECT_EQ(now, 1000 + uint64_t(pass) * 8333333) << pass;
    }
    // A pass that overran the slot starts the schedule afresh from now.
    now += 20 * ms;
    EXPECT_EQ(hidden_present_delay(now, slot), 0u);
    EXPECT_EQ(slot, now);
    EXPECT_EQ(hidden_present_delay(now + ms, slot), 8333333u - ms);
}

// Presents on a clock of the test's own, each pass's work taking 3 ms: the
// display takes a present at once (vsync does not hold) or at its next
// refresh (vsync holds, at the rate the display gives or a little off it).
// Either way no more presents a second than the display refreshes, and where
// vsync holds, pacing never makes a present miss a refresh.
TEST(frame_loop_pacing, presents_keep_to_the_refresh_rate_with_or_without_vsync)
{
    constexpr uint64_t second = 1000000000;
    const struct {
        const char* what;
        float reported_hz;  // what the display mode says (0: nothing)
        double actual_hz;   // the display's true refresh
        bool vsync;
    } cases[] = {
        {"60 Hz, no vsync", 60.0f, 60.0, false},
        {"unknown rate, no vsync", 0.0f, 60.0, false},
        {"144 Hz, no vsync", 144.0f, 144.0, false},
        {"60 Hz with vsync", 60.0f, 60.0, true},
        {"59.94 Hz said as 60, with vsync", 60.0f, 59.94, true},
        {"60.05 Hz said as 60, with vsync", 60.0f, 60.05, true},
        {"144 Hz with vsync", 144.0f, 144.0, true},
        {"75 Hz with vsync, rate unknown", 0.0f, 75.0, true},
    };
    for (const auto& c : cases) {
        const uint64_t period = refresh_period_ns(c.reported_hz);
        const double refresh = 1e9 / c.actual_hz;
        uint64_t now = 12345, slot = now;
        int presents = 0, waits_with_vsync = 0;
        while (now < 10 * second) {
            now += 3000000;  // the pass's work
            if (c.vsync) now = uint64_t(std::ceil(double(now) / refresh) * refresh);  // held to the next refresh
            presents++;
            const uint64_t wait = present_delay(now, slot, period);
            if (c.vsync && wait) waits_with_vsync++;
            now += wait;
        }
        const double per_second = presents / 10.0;
        const double limit = c.reported_hz > 0 ? c.reported_hz : 60.0;
        // The cadence: the rate taken for the display's, and a sixty-fourth more.
        const double cadence = limit * 64.0 / 63.0;
        EXPECT_LE(per_second, limit + 3.0) << c.what;
        if (c.vsync && c.actual_hz <= cadence) {
            EXPECT_NEAR(per_second, c.actual_hz, 0.5) << c.what << ": every refresh";
            EXPECT_EQ(waits_with_vsync, 0) << c.what;
        } else {
            EXPECT_NEAR(per_second, cadence, 0.5) << c.what;
        }
    }
}

TEST(frame_loop_pacing, performance_title)
{
    // Two seconds: 60 pictures a second; game time per frame due at 57.52
    // frames a second; the largest pass; picture time per pass.
    const double due = 57.52416014726185 * 2.0;
    const auto game_ns = uint64_t(std::llround(4.0e6 * due));
    EXPECT_EQ(perf_title_text(2, 120, 2.0, game_ns, 7260000, 120 * 2540000ull, 3),
              "Quorren  2x  60 pictures/s  game 4.0 ms/frame (max 7.3)  picture 2.5 ms  sound dropouts 3");
    EXPECT_EQ(perf_title_text(6, 120, 0.5, uint64_t(std::llround(12.34e6 * 57.52416014726185 * 0.5)), 15000000,
                              120 * 16660000ull, 0),
              "Quorren  6x  240 pictures/s  game 12.3 ms/frame (max 15.0)  picture 16.7 ms  sound dropouts 0");
}

namespace {

// The loop on SDL's dummy driver with the synthetic board, run in a folder
// of its own (the loop writes build/host_last.png when it stops).
class frame_loop_keys : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        use_dummy_video();
        // The hidden window never has the focus; the pads count all the same.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    }

    void SetUp() override
    {
        old_dir = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() / ("qn_frame_loop_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "build");
        std::filesystem::current_path(dir);
        ASSERT_TRUE(open_dummy_host(host, SDL_INIT_VIDEO | SDL_INIT_GAMEPAD, 1000, 500));
        host.interp = true;
        host.data_dir = dir.string();
        host.config = default_settings(4, false);
        host.config.scale = 1;
        host.config.antialiasing = 1;
        set_picture_shape(host, 0);
        host.settings_dirty = false;
        pc_play_style = true;
        // Events already queued (the window's own) go before the test's keys.
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
    }

    void TearDown() override
    {
        for (SDL_Gamepad*& pad : host.pads) {
            if (pad) SDL_CloseGamepad(pad);
            pad = nullptr;
        }
        if (stick) SDL_CloseJoystick(stick);
        if (host.picture_texture) SDL_DestroyTexture(host.picture_texture);
        host.picture_texture = nullptr;
        host.board.reset();
        SDL_Quit();
        std::filesystem::current_path(old_dir);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    static void key(int scancode, bool repeat = false)
    {
        SDL_Event e{};
        e.key.type = SDL_EVENT_KEY_DOWN;
        e.key.scancode = SDL_Scancode(scancode);
        e.key.down = true;
        e.key.repeat = repeat;
        ASSERT_TRUE(SDL_PushEvent(&e)) << SDL_GetError();
    }

    // Runs the loop for this many passes; the pushed keys arrive in the first.
    void run(int passes)
    {
        loop_options_t opt;
        opt.quit_after = passes;
        opt.hidden = true;
        run_frame_loop(host, opt);
    }

    // A virtual pad for player 1; its buttons reach the pad at the next poll.
    void attach_pad()
    {
        const SDL_JoystickID id = attach_virtual_gamepad(0x045E, 0x028E, "Model A");
        stick = SDL_OpenJoystick(id);
        ASSERT_NE(stick, nullptr) << SDL_GetError();
        assign_pads(host);
        ASSERT_NE(host.pads[0], nullptr);
    }
    void buttons(std::initializer_list<int> down)
    {
        for (int b = 0; b < 15; b++) {
            bool on = false;
            for (int d : down) on = on || d == b;
            ASSERT_TRUE(SDL_SetJoystickVirtualButton(stick, b, on)) << SDL_GetError();
        }
    }

    std::filesystem::path old_dir, dir;
    host_state host;
    SDL_Joystick* stick = nullptr;
};

}  // namespace

namespace {

// A clock that moves a little at each reading (the loop's own work) and by
// whatever the loop waits.
uint64_t fake_now = 0;
uint64_t fake_clock() { return fake_now += 20000; }
void fake_wait(uint64_t ns) { fake_now += ns; }

}  // namespace

// The loop shown (not hidden) on that clock; the dummy driver takes each
// present at once, as a display where vsync does not hold. Frames run by the
// clock at 57.52 a second; the pictures come no faster than the display
// refreshes, and no slower than the frames, so motion smoothing still has
// its in-between pictures.
TEST_F(frame_loop_keys, pictures_keep_to_the_refresh_rate_without_vsync)
{
    fake_now = 5000000000;
    const uint64_t start = fake_now;
    const uint64_t first_frame = host.board->frame_count;
    loop_options_t opt;
    opt.quit_after = 600;
    opt.clock = fake_clock;
    opt.wait = fake_wait;
    opt.clock_anchor = fake_now;
    run_frame_loop(host, opt);
    const double seconds = double(fake_now - start) / 1e9;
    const double frames = double(host.board->frame_count - first_frame);
    const float said = display_refresh_rate(host.window);
    const double refresh = said > 0 ? said : 60.0;
    EXPECT_NEAR(frames / seconds, 57.52, 1.0);
    EXPECT_LE(600 / seconds, refresh + 3.0) << "pictures a second";
    EXPECT_LE(600 / frames, (refresh + 3.0) / 57.52) << "pictures per emulated frame";
    EXPECT_GE(600 / frames, 1.0) << "pictures per emulated frame";
}

TEST_F(frame_loop_keys, p_pauses_and_resumes_and_a_repeat_does_nothing)
{
    const uint64_t start = host.board->frame_count;
    key(SDL_SCANCODE_P);
    run(3);
    EXPECT_TRUE(host.paused);
    EXPECT_EQ(host.board->frame_count, start) << "no frame runs while paused";
    key(SDL_SCANCODE_P, true);
    run(1);
    EXPECT_TRUE(host.paused) << "a key repeat is no hot key";
    key(SDL_SCANCODE_P);
    run(1);
    EXPECT_FALSE(host.paused);
    EXPECT_GT(host.board->frame_count, start);
    EXPECT_TRUE(std::filesystem::exists("build/host_last.png"));
}

// The device plays only once a whole pass queued sound ahead of it, so the
// slow first pass never drains an empty queue.
TEST_F(frame_loop_keys, the_sound_device_starts_once_a_pass_queued_sound)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO)) << SDL_GetError();
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, 48000};
    host.audio_stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    ASSERT_NE(host.audio_stream, nullptr) << SDL_GetError();
    ASSERT_TRUE(SDL_AudioStreamDevicePaused(host.audio_stream));
    host.board->create_sound_board();
    run(1);
    EXPECT_GT(SDL_GetAudioStreamQueued(host.audio_stream), 0);
    EXPECT_TRUE(SDL_AudioStreamDevicePaused(host.audio_stream)) << "silent through the first pass";
    // The dummy driver's presents are late: the first picture goes out in
    // the second pass, and the device starts in the third.
    ASSERT_TRUE(present_late_for(host));
    run(1);
    EXPECT_TRUE(SDL_AudioStreamDevicePaused(host.audio_stream)) << "silent until the first picture is out";
    run(1);
    EXPECT_FALSE(SDL_AudioStreamDevicePaused(host.audio_stream));
    SDL_DestroyAudioStream(host.audio_stream);
    host.audio_stream = nullptr;
}

TEST_F(frame_loop_keys, f3_resets_the_game)
{
    // The program copies its tilemap at boot; a changed tile shows whether it
    // started again.
    const size_t tile = size_t(20 * 64 + 30);
    run(1);
    ASSERT_EQ(host.board->tiles.tile_ram[tile], synth::picture_tile(30, 20));
    host.board->tiles.tile_ram[tile] = 0x1234;
    run(1);
    EXPECT_EQ(host.board->tiles.tile_ram[tile], 0x1234) << "no reset without F3";
    host.paused = true;
    key(SDL_SCANCODE_F3);
    run(1);
    EXPECT_EQ(host.board->tiles.tile_ram[tile], synth::picture_tile(30, 20));
    EXPECT_FALSE(host.paused) << "a reset ends the pause";
    // The reset clears and presents the window itself: a drawing still
    // waiting for its present is gone.
    host.drawing_unpresented = true;
    reset_game(host);
    EXPECT_FALSE(host.drawing_unpresented);
}

TEST_F(frame_loop_keys, f6_steps_the_shape_and_wraps)
{
    const struct {
        int from, to;
        float aspect;
    } cases[] = {{1, 2, 1.6f}, {3, 4, 2.3703704f}, {4, 0, 2.0f}, {0, 1, 1.3333334f}};
    for (const auto& c : cases) {
        set_picture_shape(host, c.from);
        host.settings_dirty = false;
        key(SDL_SCANCODE_F6);
        run(1);
        EXPECT_EQ(host.shape_index, c.to) << c.from;
        EXPECT_EQ(host.config.picture_shape, c.to) << c.from;
        EXPECT_FLOAT_EQ(host.board->aspect, c.aspect) << c.from;
        EXPECT_TRUE(host.settings_dirty) << c.from;
    }
}

TEST_F(frame_loop_keys, f9_toggles_the_performance_title)
{
    update_window_title(host);
    const std::string normal = SDL_GetWindowTitle(host.window);
    key(SDL_SCANCODE_F9);
    run(1);
    EXPECT_TRUE(host.perf_title);
    EXPECT_TRUE(host.config.frame_timings);
    EXPECT_TRUE(host.settings_dirty);
    SDL_SetWindowTitle(host.window, "Quorren  1x  0 pictures/s");
    host.settings_dirty = false;
    key(SDL_SCANCODE_F9);
    run(1);
    EXPECT_FALSE(host.perf_title);
    EXPECT_FALSE(host.config.frame_timings);
    EXPECT_TRUE(host.settings_dirty);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(host.window)), normal) << "the normal title comes back";
}

TEST_F(frame_loop_keys, f11_toggles_fullscreen)
{
    key(SDL_SCANCODE_F11);
    run(1);
    EXPECT_TRUE(host.config.fullscreen);
    EXPECT_TRUE(host.settings_dirty);
    EXPECT_TRUE(SDL_GetWindowFlags(host.window) & SDL_WINDOW_FULLSCREEN);
    key(SDL_SCANCODE_F11);
    run(1);
    EXPECT_FALSE(host.config.fullscreen);
    EXPECT_FALSE(SDL_GetWindowFlags(host.window) & SDL_WINDOW_FULLSCREEN);
}

// In the auto shape the picture follows the window's new size; a fixed
// shape keeps its ratio.
TEST_F(frame_loop_keys, the_auto_shape_follows_a_resized_window)
{
    ASSERT_FLOAT_EQ(host.board->aspect, 2.0f);
    const struct {
        int w, h;
        float aspect;
    } cases[] = {{1200, 400, 3.0f}, {800, 600, 1.3333334f}, {2000, 400, 3.5555556f}, {1000, 625, 1.6f}};
    for (const auto& c : cases) {
        resize_native_window(host.window, c.w, c.h);
        run(2);
        EXPECT_FLOAT_EQ(host.board->aspect, c.aspect) << c.w << "x" << c.h;
        ASSERT_NE(host.picture_texture, nullptr);
        EXPECT_EQ(host.picture_texture->w, host.board->screen.width) << "the texture follows the picture";
    }
    EXPECT_FALSE(host.settings_dirty) << "a resize is no setting";
    set_picture_shape(host, 3);
    resize_native_window(host.window, 1200, 400);
    run(2);
    EXPECT_FLOAT_EQ(host.board->aspect, 1.7777778f) << "a fixed shape ignores the window";
}

// The pad's View combinations act through the loop: the scale steps 1 to 4
// (from 6 it gives 3), the shape steps through all five; the pad's moves
// reach the board inverted.
TEST_F(frame_loop_keys, pad_combinations_and_moves_reach_the_board)
{
    attach_pad();
    const struct {
        int from, to;
    } scales[] = {{1, 2}, {4, 1}, {6, 3}};
    for (const auto& c : scales) {
        // Released first, at a small scale: the combination's press is an edge.
        buttons({});
        run(1);
        host.config.scale = c.from;  // the setting is what the step reads; no 6x picture needed
        buttons({SDL_GAMEPAD_BUTTON_BACK, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER});
        run(1);
        EXPECT_EQ(host.config.scale, c.to) << "from " << c.from;
    }
    for (int from : {2, 4}) {
        set_picture_shape(host, from);
        buttons({});
        run(1);
        buttons({SDL_GAMEPAD_BUTTON_BACK, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER});
        run(1);
        EXPECT_EQ(host.shape_index, (from + 1) % 5) << "from " << from;
    }
    buttons({});
    run(1);
    buttons({SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_DPAD_RIGHT});
    run(1);
    EXPECT_EQ(host.board->inputs[1], uint8_t(~0x60));
    EXPECT_EQ(host.board->inputs[2], 0xFF);
    buttons({});
    run(1);
    EXPECT_EQ(host.board->inputs[1], 0xFF);
}

namespace {

// What the loop tells of its pictures: handed to the renderer or presented,
// with the emulated frame count at that moment.
struct presentation_event {
    bool presented;
    uint64_t frame;
};
std::vector<presentation_event> presentation_log;
void log_presentation(const host_state& host, bool presented)
{
    presentation_log.push_back({presented, host.board->frame_count});
}

}  // namespace

// Presented late, each pass's picture goes out in the next pass, once that
// pass's frames have run, and before its own picture is drawn; on time, at
// the end of its own pass. Either way pictures go out in turn, each once.
// SDL's dummy driver draws without OpenGL, so its presents never wait for a
// display: the loop left to choose presents late.
TEST_F(frame_loop_keys, a_picture_is_presented_after_the_next_pass_frames_where_presents_do_not_wait)
{
    EXPECT_TRUE(present_late_for(host));
    for (int late : {-1, 1, 0}) {
        SCOPED_TRACE("present_late " + std::to_string(late));
        fake_now = 5000000000;
        loop_options_t opt;
        opt.quit_after = 200;
        opt.clock = fake_clock;
        opt.wait = fake_wait;
        opt.clock_anchor = fake_now;
        opt.present_late = late;
        opt.presentation = log_presentation;
        presentation_log.clear();
        host.drawing_unpresented = false;  // each run on its own: the last run's drawing is dropped
        run_frame_loop(host, opt);
        int drawn = 0, presented = 0, after_frames = 0;
        for (size_t i = 0; i < presentation_log.size(); i++) {
            const presentation_event& e = presentation_log[i];
            if (!e.presented) {
                drawn++;
                continue;
            }
            presented++;
            ASSERT_GT(i, 0u);
            ASSERT_FALSE(presentation_log[i - 1].presented) << "one present per picture";
            after_frames += e.frame > presentation_log[i - 1].frame;
        }
        EXPECT_EQ(drawn, 200);
        if (late != 0) {
            EXPECT_EQ(presented, 199) << "the last picture is drawn, never presented";
            EXPECT_GE(after_frames, 180) << "frames run between a picture and its present";
        } else {
            EXPECT_EQ(presented, 200);
            EXPECT_EQ(after_frames, 0);
        }
    }
}
