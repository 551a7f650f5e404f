// The frame loop's pure decisions: frames per pass, the clock pacer, the coin
// and start timers, the scene-change hold and the save fingerprint.
#include "frame_timing.h"

#include <gtest/gtest.h>

#include <vector>

// Each further 3336 queued steps the count down by one frame from three: 3335 still gives 3, 3336
// gives 2, 10008 reaches 0. A negative count gives 4.
TEST(frame_loop_timing, frames_for_queued_audio)
{
    const struct {
        int queued, frames;
    } cases[] = {{10007, 1}, {10008, 0}, {0, 3}, {3335, 3}, {3336, 2}, {6671, 2}, {6672, 1}, {-1, 4}, {50000, 0}};
    for (const auto& c : cases) EXPECT_EQ(frames_for_queue(c.queued), c.frames) << c.queued;
}

TEST(frame_loop_timing, clock_pacer_runs_the_frames_due_and_restarts_after_a_stall)
{
    uint64_t anchor = 1000;
    // One nanosecond short of a whole period runs nothing and leaves the anchor as it was.
    EXPECT_EQ(frames_for_clock(1000 + frame_ns - 1, anchor), 0);
    EXPECT_EQ(anchor, 1000u);
    // Two periods plus 5 ns run two frames, and the anchor moves by exactly two periods, so the 5
    // ns left over count toward the next frame.
    EXPECT_EQ(frames_for_clock(1000 + 2 * frame_ns + 5, anchor), 2);
    EXPECT_EQ(anchor, uint64_t(1000 + 2 * frame_ns));
    // Four periods late still catches up; five is a stall: one frame, anchor one period ahead.
    EXPECT_EQ(frames_for_clock(anchor + 4 * frame_ns, anchor), 4);
    // Once the clock is five periods past the anchor, it runs one frame instead of catching up.
    // The anchor then goes one period past now, so the next pass waits a whole period.
    const uint64_t now = anchor + 5 * frame_ns;
    EXPECT_EQ(frames_for_clock(now, anchor), 1);
    EXPECT_EQ(anchor, now + frame_ns);
    // A clock behind the anchor runs nothing and leaves it.
    EXPECT_EQ(frames_for_clock(now + 10, anchor), 0);
    EXPECT_EQ(anchor, now + frame_ns);
}

// The display's passes come about every 16.67 ms, and passes that find no whole period due run
// nothing. Over 100 s, the frame count averages the board's rate, not the display's 60.
TEST(frame_loop_timing, clock_pacer_averages_the_board_rate_over_display_passes)
{
    uint64_t anchor = 0, now = 0;
    int frames = 0;
    for (int pass = 0; pass < 6000; pass++) {
        now += 16666667;  // a 60 Hz display
        frames += frames_for_clock(now, anchor);
    }
    // The final now is 6000 passes of 16666667 ns, about 100 s of clock.
    const double per_second = frames / (double(now) / 1e9);
    EXPECT_NEAR(per_second, 57.52, 0.02);
}

namespace {

// Bits of byte 0 over frames after a press on frame 1 (one frame held).
std::vector<uint8_t> start_bits(bool pc_style, int player, bool pad)
{
    // The timers and the previous key state persist across the 20 calls, as they would across
    // frames of the loop.
    pad_state_t st;
    bool key_prev = false;
    std::vector<uint8_t> out;
    for (int frame = 1; frame <= 20; frame++) {
        start_input_t in;
        (pad ? in.pad_start : in.key_down) = frame == 1;
        out.push_back(step_start_timers(st, key_prev, in, player, pc_style, nullptr));
    }
    return out;
}

}  // namespace

// From one press in the arcade style, the coin bit is set for frames 1 to 6. After a gap, the
// start bit is set for frames 13 to 18.
TEST(frame_loop_timing, arcade_start_is_a_coin_then_the_start_bit)
{
    for (bool pad : {false, true}) {
        const std::vector<uint8_t> bits = start_bits(false, 0, pad);
        for (int frame = 1; frame <= 20; frame++) {
            const uint8_t b = bits[size_t(frame - 1)];
            EXPECT_EQ(bool(b & 0x01), frame <= 6) << frame;
            EXPECT_EQ(bool(b & 0x10), frame >= 13 && frame <= 18) << frame;
        }
    }
    // Player 2 uses the next bit up for each, 0x02 for the coin and 0x20 for the start. Index 12
    // is frame 13, the first frame of the start.
    const std::vector<uint8_t> p2 = start_bits(false, 1, false);
    EXPECT_EQ(p2[0], 0x02);
    EXPECT_EQ(p2[12], 0x20);
}

// The PC style starts at once, with six frames of 0x10, and never sets a coin bit.
TEST(frame_loop_timing, pc_start_is_six_frames_of_start_and_no_coin)
{
    const std::vector<uint8_t> bits = start_bits(true, 0, false);
    for (int frame = 1; frame <= 20; frame++)
        EXPECT_EQ(bits[size_t(frame - 1)], frame <= 6 ? 0x10 : 0x00) << frame;
}

// The key is down on all 40 frames. Only its first edge starts the timer, so exactly one six-frame
// start shows.
TEST(frame_loop_timing, a_held_start_key_counts_once)
{
    pad_state_t st;
    bool prev = false;
    start_input_t held;
    held.key_down = true;
    int starts = 0;
    for (int frame = 0; frame < 40; frame++)
        if (step_start_timers(st, prev, held, 0, true, nullptr) & 0x10) starts++;
    EXPECT_EQ(starts, 6);
}

// The same release coins in the arcade style and asks for the menu in the PC style. A fresh pad
// state is used for the PC call so the arcade call's coin timer can't leak into it.
TEST(frame_loop_timing, lone_view_release_coins_in_arcade_and_asks_for_the_menu_in_pc_style)
{
    pad_state_t st;
    bool prev = false;
    start_input_t in;
    in.view_released_alone = true;
    bool menu = false;
    EXPECT_EQ(step_start_timers(st, prev, in, 0, false, &menu), 0x01);
    EXPECT_FALSE(menu);
    pad_state_t pc;
    EXPECT_EQ(step_start_timers(pc, prev, in, 0, true, &menu), 0x00);
    EXPECT_TRUE(menu);
}

// Channels of 0x0C count as dark, and an empty picture is dark.
TEST(frame_loop_timing, dark_pictures)
{
    std::vector<uint32_t> px(1000, 0x000C0C0C);
    EXPECT_TRUE(picture_is_dark(px.data(), px.size()));
    EXPECT_TRUE(picture_is_dark(nullptr, 0));
    // One channel at 0x0D at a sampled index is enough to make the picture not dark.
    px[97 * 3] = 0x000D0000;
    EXPECT_FALSE(picture_is_dark(px.data(), px.size()));
    // The top byte is ignored. Index 98 is not sampled, so even white there leaves the picture
    // dark.
    px[97 * 3] = 0x0C0C0C0C;
    px[98] = 0x00FFFFFF;  // not a sampled pixel
    EXPECT_TRUE(picture_is_dark(px.data(), px.size()));
}

// The first frame sets the stable count and reports a change. A sky change on the next frame
// starts a hold, which records the sky and count from before it.
TEST(frame_loop_timing, watch_shows_steady_frames_and_holds_on_a_sky_change)
{
    transition_watch_t w;
    bool changed = false;
    EXPECT_FALSE(watch_after_frame(w, 100, 3, false, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(w.stable_quads, 100);
    changed = false;
    EXPECT_FALSE(watch_after_frame(w, 100, 5, false, changed));  // another sky
    EXPECT_TRUE(w.held);
    EXPECT_FALSE(changed);
    EXPECT_EQ(w.sky_at_hold, 3);
    EXPECT_EQ(w.quads_at_hold, 100);
    // Far from the count before the hold: released once the count two frames
    // back agrees with it.
    watch_after_frame(w, 300, 5, false, changed);
    watch_after_frame(w, 300, 5, false, changed);
    EXPECT_TRUE(w.held);
    // The third frame at 300 releases the hold, because the count two frames back now matches. The
    // call returns true and reports the change.
    EXPECT_TRUE(watch_after_frame(w, 300, 5, false, changed));
    EXPECT_FALSE(w.held);
    EXPECT_TRUE(changed);
    EXPECT_EQ(w.stable_quads, 300);
}

TEST(frame_loop_timing, watch_holds_a_bright_picture_without_polygons_and_lets_dark_ones_through)
{
    transition_watch_t w;
    bool changed = false;
    watch_after_frame(w, 0, -1, false, changed);
    EXPECT_TRUE(w.held);
    changed = false;
    // While held, a dark picture still reports a change, but the hold stays.
    watch_after_frame(w, 0, -1, true, changed);
    EXPECT_TRUE(w.held);
    EXPECT_TRUE(changed);
    // A hold that never settles ends after 45 frames.
    int frames = 0;
    while (w.held && frames < 100) {
        watch_after_frame(w, 0, -1, false, changed);
        frames++;
    }
    EXPECT_EQ(frames, 45);
}

// The watch state is set by hand: held, with a new sky, and the count back at the count recorded
// at the hold.
TEST(frame_loop_timing, watch_back_near_the_old_count_in_another_sky_waits_ten_frames)
{
    transition_watch_t w;
    w.hold();
    w.sky_now = 2;
    w.sky_at_hold = 1;
    w.quads_at_hold = 100;
    w.quads_now = 100;
    w.quads_before = 100;
    bool changed = false;
    int frames = 0;
    while (w.held && frames < 100) {
        watch_after_frame(w, 100, 2, false, changed);
        frames++;
    }
    // 1, 3, 5, 7, 9, 11: released on the sixth frame.
    EXPECT_EQ(frames, 6);
}

// An empty input returns the starting value. Each byte is XORed in and then multiplied. The two
// images hash as one stream, so the order of the bytes matters but where the split falls does not.
TEST(frame_loop_timing, save_fingerprint_is_fnv1a_over_both_images)
{
    const uint8_t a[] = {'a'};
    EXPECT_EQ(save_fingerprint(nullptr, 0, nullptr, 0), 0x14650FB0739D0383ull);
    uint64_t h = 0x14650FB0739D0383ull;
    h = (h ^ 'a') * 0x100000001B3ull;
    EXPECT_EQ(save_fingerprint(a, 1, nullptr, 0), h);
    EXPECT_EQ(save_fingerprint(nullptr, 0, a, 1), h);
    const uint8_t ab[] = {'a', 'b'}, b[] = {'b'};
    EXPECT_EQ(save_fingerprint(a, 1, b, 1), save_fingerprint(ab, 2, nullptr, 0));
    EXPECT_NE(save_fingerprint(a, 1, b, 1), save_fingerprint(b, 1, a, 1));
}

// menu_key_due returns the index of the key due on that pass, or -1. With three keys, they fall on
// passes 30, 36 and 42.
TEST(frame_loop_timing, menu_keys_arrive_every_sixth_pass_from_thirty)
{
    std::vector<int> due;
    for (int pass = 0; pass <= 100; pass++)
        if (menu_key_due(pass, 3) >= 0) due.push_back(pass);
    EXPECT_EQ(due, (std::vector<int>{30, 36, 42}));
    EXPECT_EQ(menu_key_due(36, 3), 1);
    EXPECT_EQ(menu_key_due(30, 0), -1);
}

// 1152 is nine tenths of 1280, and 647 keeps the 1366:768 shape at that width, rounded down.
// Larger screens and an unknown size (0 x 0) give 1366 x 768.
TEST(frame_loop_timing, window_size_follows_the_usable_display_area)
{
    const struct {
        int uw, uh, w, h;
    } cases[] = {{1280, 720, 1152, 647}, {1920, 1040, 1366, 768}, {3840, 2160, 1366, 768}, {0, 0, 1366, 768}};
    for (const auto& c : cases) {
        int w = 0, h = 0;
        initial_window_size(c.uw, c.uh, &w, &h);
        EXPECT_EQ(w, c.w) << c.uw;
        EXPECT_EQ(h, c.h) << c.uh;
    }
}

TEST(frame_loop_timing, save_watch_writes_only_changes_within_three_seconds)
{
    save_watch_t w;
    uint64_t fp = 7;
    int asked = 0;
    auto fingerprint = [&] {
        asked++;
        return fp;
    };
    const uint64_t s = 1000000000ull;
    // The checks come 3 s apart. The first check only records a fingerprint, and the fingerprint
    // is not asked for before that.
    EXPECT_FALSE(w.step(1 * s, fingerprint));  // starts the schedule
    EXPECT_FALSE(w.step(3 * s, fingerprint));  // not due yet
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(w.step(4 * s, fingerprint));  // first check only records
    EXPECT_EQ(asked, 1);
    for (uint64_t t = 5; t < 20; t++) EXPECT_FALSE(w.step(t * s, fingerprint)) << t;  // unchanged: never
    fp = 8;
    bool written = false;
    uint64_t t = 20 * s;
    while (!written && t < 30 * s) {
        t += s / 10;
        written = w.step(t, fingerprint);
    }
    EXPECT_TRUE(written);
    // With steps of 0.1 s, a change made at 20 s is written by the next check, no later than 23 s.
    EXPECT_LE(t, 23 * s);
    EXPECT_FALSE(w.step(t + 3 * s, fingerprint));  // recorded: not written again
}
