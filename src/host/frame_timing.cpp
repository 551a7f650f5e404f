/*
 * Helpers the frame loop calls on each pass. They decide how many emulated frames to run, from the
 * audio queue or a clock anchor, and when to present. They build each frame's input bytes, running
 * the coin and start timers and the View combinations, and hold the shown picture across scene
 * changes until it settles. They also compute the save fingerprint, the automation key schedule,
 * the window size and the performance title. Each works only on its parameters, so the caller must
 * keep each state object (anchor, slot, pad states, edges, watch) alive from pass to pass.
 */
#include "frame_timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int frames_for_queue(int queued)
{
    // Worked values: queued 0 gives 13343/3336 = 3 frames, 10007 gives 1, anything above 10007
    // gives 0, and counts far below zero are capped at 8.
    if (queued > 10007) return 0;
    // Unsigned on purpose: a failed query (-1) comes out as four frames.
    const uint32_t n = (13343u - uint32_t(queued)) / 3336u;
    return int(std::min(n, 8u));
}

int frames_for_clock(uint64_t now, uint64_t& anchor)
{
    // The unsigned difference cast to signed makes a clock behind the anchor negative, so no
    // frames run. Example: 40 ms past the anchor gives 2 frames, and the anchor moves on 34.768
    // ms, carrying the 5.232 ms left over.
    const int64_t count = int64_t(now - anchor) / frame_ns;
    // Five or more frames behind (86.92 ms) runs a single frame. With the anchor set a frame
    // ahead, the next frame comes two periods from now.
    if (count >= 5) {
        // After a stall, start afresh rather than racing to catch up.
        anchor = now + uint64_t(frame_ns);
        return 1;
    }
    if (count <= 0) return 0;
    anchor += uint64_t(count * frame_ns);
    return int(count);
}

int frames_for_pass(bool fast_forward, bool audio, int queued, uint64_t now, uint64_t& anchor)
{
    // Fast forward leaves the anchor where it was, so a clock-paced pass after a long fast forward
    // takes the stall reset.
    if (fast_forward) return 8;
    return audio ? frames_for_queue(queued) : frames_for_clock(now, anchor);
}

uint8_t step_start_timers(pad_state_t& pad, bool& key_was_down, const start_input_t& in, int player,
                          bool pc_style, bool* menu_request)
{
    // In the PC style a press sets the delay to 0, so the start bit begins in this same call and
    // lasts 5 more frames. In the arcade style the coin bit is set on this frame and the next 5,
    // and the start bit begins 12 frames after the press. Key and pad pressed together just set
    // the same values twice.
    auto pressed = [&] {
        if (pc_style) {
            pad.start_delay = 0;
        } else {
            pad.coin_frames = 6;
            pad.start_delay = 12;
        }
    };
    if (in.key_down && !key_was_down) pressed();
    key_was_down = in.key_down;
    if (in.pad_start && !pad.start_prev) pressed();
    pad.start_prev = in.pad_start;
    // menu_request may be null, and then the PC-style request is dropped.
    if (in.view_released_alone) {
        if (pc_style) {
            if (menu_request) *menu_request = true;
        } else {
            pad.coin_frames = 6;
        }
        pad.view_held = pad.view_used = false;
    }
    const uint8_t coin_bit = player == 0 ? 0x01 : 0x02;
    const uint8_t start_bit = player == 0 ? 0x10 : 0x20;
    uint8_t bits = 0;
    if (pad.coin_frames > 0) {
        bits |= coin_bit;
        pad.coin_frames--;
    }
    // start_delay counts down through 0 to -1, and only then does start_frames run out. A press
    // during that tail restarts the delay.
    if (pad.start_delay >= 0) {
        if (pad.start_delay-- == 0) {
            bits |= start_bit;
            pad.start_frames = 5;
        }
    } else if (pad.start_frames > 0) {
        bits |= start_bit;
        pad.start_frames--;
    }
    return bits;
}

bool picture_is_dark(const uint32_t* pixels, size_t count)
{
    // Samples pixel 0 and every 97th after it. An empty picture (count 0) counts as dark, and the
    // top byte of each pixel is ignored.
    for (size_t i = 0; i < count; i += 97) {
        const uint32_t v = pixels[i];
        if (((v >> 16) & 0xFF) > 12 || ((v >> 8) & 0xFF) > 12 || (v & 0xFF) > 12) return false;
    }
    return true;
}

bool watch_after_frame(transition_watch_t& w, int q, int sky, bool dark, bool& picture_changed)
{
    // q2 is the count from two frames back, because the history shifts before any test. sky_now
    // starts at -2, so the first reported sky never starts a hold.
    const int q2 = w.quads_before;
    w.quads_before = w.quads_now;
    w.quads_now = q;
    const int old = w.sky_now;
    w.sky_now = sky;
    const bool was_held = w.held;

    if (!w.held) {
        // A hold starts when quads are drawn under a sky other than the last one, or when a
        // picture that isn't dark has no quads. It remembers the sky before the hold and the last
        // stable count.
        if ((q > 0 && old != -2 && sky != old) || (!dark && q == 0)) {
            w.held = true;
            w.hold_frames = 1;
            w.sky_at_hold = old;
            w.quads_at_hold = w.stable_quads;
        } else {
            w.stable_quads = q;
            picture_changed = true;
        }
        return false;
    }
    // Dark frames during a hold are shown and don't advance hold_frames.
    if (dark) {
        picture_changed = true;
        return false;
    }

    enum { none, count, release } act = count;
    // d is four times the change over two frames, so q >= d means the count moved by at most a
    // quarter of itself: 100 after 90 is settled (d 40), 100 after 60 is not (d 160). Frames
    // without quads on both sides only count toward the limit.
    if (q > 0 && q2 > 0) {
        const int d = 4 * std::abs(q - q2);
        // This branch covers a return to the pre-hold sky, no count before the hold, or a count
        // more than an eighth away from it. With 80 before, 92 is far (96 > 80) and 88 is near (64
        // < 80).
        if ((w.sky_now >= 0 && w.sky_now == w.sky_at_hold) || w.quads_at_hold <= 0 ||
            w.quads_at_hold < 8 * std::abs(q - w.quads_at_hold)) {
            act = q >= d ? release : count;
        } else if (q < d) {
            act = count;
        } else if (w.hold_frames > 9) {
            act = release;
        } else {
            // Back near the count before the hold, in another sky: settle faster.
            w.hold_frames += 2;
            act = none;
        }
    }
    // More than 45 counted frames end the hold whatever the counts do.
    if (act == count && ++w.hold_frames > 45) act = release;
    if (act == release) {
        w.held = false;
        w.stable_quads = q;
        picture_changed = true;
    }
    // True only on the frame a hold ends; starting a hold returns false.
    return was_held && !w.held;
}

uint64_t save_fingerprint(const uint8_t* backup, size_t backup_size, const uint8_t* eeprom, size_t eeprom_size)
{
    // Each byte is XORed in and then multiplied by the 64-bit FNV prime. The EEPROM bytes continue
    // the same running value after the backup bytes.
    uint64_t h = 0x14650FB0739D0383ull;
    for (size_t i = 0; i < backup_size; i++) h = (h ^ backup[i]) * 0x100000001B3ull;
    for (size_t i = 0; i < eeprom_size; i++) h = (h ^ eeprom[i]) * 0x100000001B3ull;
    return h;
}

int menu_key_due(int pass, size_t names)
{
    // Names come from pass 30 on, one every 6 passes: pass 30 gives index 0, 36 gives 1 and 42
    // gives 2. Past the last name, or with no names, the result is -1.
    if (pass < 30 || (pass - 30) % 6 != 0) return -1;
    const int k = pass / 6 - 5;
    return size_t(k) < names ? k : -1;
}

void initial_window_size(int usable_w, int usable_h, int* w, int* h)
{
    *w = 1366;
    *h = 768;
    // An unknown area keeps 1366x768. Otherwise the size shrinks to fit 90% of the area but is
    // never enlarged, so a 1920x1080 area also gets 1366x768.
    if (usable_w <= 0 || usable_h <= 0) return;
    const float k = std::min({0.9f * float(usable_w) / 1366.0f, 0.9f * float(usable_h) / 768.0f, 1.0f});
    *w = int(1366.0f * k);
    *h = int(768.0f * k);
}

void build_input_bytes(const bool* keys, int key_count, const player_reading_t players[2], pad_state_t states[2],
                       input_edges_t& edges, bool pc_style, uint8_t out[3], frame_actions_t& acts)
{
    // A null array, and scancodes outside it, read as not pressed.
    auto down = [&](int sc) { return keys && sc > 0 && sc < key_count && keys[sc]; };
    uint8_t bytes[3] = {0, 0, 0};
    if (down(SDL_SCANCODE_5)) bytes[0] |= 0x01;
    if (down(SDL_SCANCODE_6)) bytes[0] |= 0x02;
    if (down(SDL_SCANCODE_F2)) bytes[0] |= 0x04;
    if (down(SDL_SCANCODE_9)) bytes[0] |= 0x08;
    for (int p = 0; p < 2; p++) {
        const pad_reading_t& pad = players[p].pad;
        bytes[1 + p] = players[p].controls;
        pad_state_t& st = states[p];
        start_input_t in;
        in.key_down = players[p].start_key;
        in.pad_start = pad.start;
        if (pad.view) {
            // View held: its combinations act on their press edges.
            st.view_held = true;
            if (pad.start && !st.start_prev) acts.menu = st.view_used = true;
            if (pad.left_shoulder && !edges.left_shoulder[p]) acts.scale = st.view_used = true;
            if (pad.right_shoulder && !edges.right_shoulder[p]) acts.shape = st.view_used = true;
            // Setting start_prev here means step_start_timers sees no start press, so View+Start
            // opens the menu without also dropping a coin or starting.
            st.start_prev = pad.start;
        } else if (st.view_held) {
            // A release counts as alone only when no combination was used while View was held.
            in.view_released_alone = !st.view_used;
            st.view_held = st.view_used = false;
        }
        // Shoulder edges are tracked on every frame, so a shoulder already down when View goes
        // down does not act.
        edges.left_shoulder[p] = pad.left_shoulder;
        edges.right_shoulder[p] = pad.right_shoulder;
        bool menu = false;
        bytes[0] |= step_start_timers(st, edges.start_key[p], in, p, pc_style, &menu);
        acts.menu = acts.menu || menu;
    }
    // Active low: with nothing pressed all three bytes are 0xFF.
    for (int i = 0; i < 3; i++) out[i] = uint8_t(~bytes[i]);
}

bool between_picture_due(bool frames_ran, uint64_t now, uint64_t last_between)
{
    // Unsigned: a last_between later than now wraps to a huge gap, so a picture is due.
    return frames_ran || now - last_between >= 8000000;
}

double between_display_time(uint64_t frame_count, bool audio_paced, int queued, uint64_t now, uint64_t anchor)
{
    double f;
    // f is the part of the next frame already elapsed, capped at 1. With audio, queued 8340 gives
    // f 0.5 and a time of frame_count - 0.5, while queued 0 gives frame_count itself. With the
    // clock, a quarter frame past the anchor gives frame_count - 0.75. The result never exceeds
    // frame_count.
    if (audio_paced)
        f = std::max(0.0, 3.0 - queued / 3336.0);
    else
        f = double(now - anchor) / double(frame_ns);  // unsigned: a clock before the anchor gives a whole frame
    const double counter = double(frame_count);
    const double r = (counter - 1) + std::min(1.0, f);
    return std::min(counter, r);
}

uint64_t refresh_period_ns(float refresh_hz)
{
    // 60 Hz gives 16666667 ns after rounding. A rate not above 0, NaN included, uses 60.
    return uint64_t(1e9 / double(refresh_hz > 0 ? refresh_hz : 60.0f) + 0.5);
}

uint64_t present_delay(uint64_t now, uint64_t& slot, uint64_t period)
{
    // For a 16666667 ns period, period/64 is 260416, so the spacing is 16406251 ns.
    const uint64_t spacing = period - period / 64;
    slot += spacing;
    if (now < slot) return slot - now;
    // Late by less than a present keeps the cadence; a vsync faster than the
    // rate assumed then still gets its share of presents.
    if (now - slot >= spacing) slot = now;
    return 0;
}

uint64_t hidden_present_delay(uint64_t now, uint64_t& slot)
{
    // Arriving exactly on the slot also returns 0.
    slot += 8333333;
    if (now > slot) {
        slot = now;
        return 0;
    }
    return slot - now;
}

std::string perf_title_text(int scale, int passes, double s, uint64_t game_ns, uint64_t game_max_ns,
                            uint64_t picture_ns, int dropouts)
{
    // snprintf truncates at 199 characters. 57.524... equals 1e9 / frame_ns, so game time is
    // divided by the number of frames the window's seconds would hold, and picture time is
    // averaged per pass.
    char title[200];
    std::snprintf(title, sizeof title,
                  "Quorren  %dx  %.0f pictures/s  game %.1f ms/frame (max %.1f)  picture %.1f ms  sound dropouts %d",
                  scale, passes / s, double(game_ns) / 1e6 / (57.52416014726185 * s), double(game_max_ns) / 1e6,
                  double(picture_ns) / 1e6 / passes, dropouts);
    return title;
}
