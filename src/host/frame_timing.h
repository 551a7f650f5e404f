#pragma once
// The frame loop's decisions that depend on nothing but their inputs: how many
// frames a pass runs, the coin and start timers, the scene-change hold and the
// save watch's fingerprint.
#include "bindings.h"
#include "host_state.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One emulated frame, in nanoseconds (57.524 frames a second).
constexpr int64_t frame_ns = 17384000;

// Frames to run for this many queued audio bytes (-1: unknown).
int frames_for_queue(int queued);

// Frames to run without audio at clock time now; moves the anchor on.
int frames_for_clock(uint64_t now, uint64_t& anchor);

// Frames for one pass: 8 while Tab is held (fast forward), else paced by the
// audio queue (queued bytes) or, without audio, by the clock.
int frames_for_pass(bool fast_forward, bool audio, int queued, uint64_t now, uint64_t& anchor);

// One player's start key, pad start and lone View release on this frame.
struct start_input_t {
    bool key_down = false;
    bool pad_start = false;      // press edge is found against the pad state
    bool view_released_alone = false;
};

// Advances one player's coin and start timers; returns the bits of byte 0 to
// set. In the PC play style a lone View release asks for the menu instead.
uint8_t step_start_timers(pad_state_t& pad, bool& key_was_down, const start_input_t& in, int player,
                          bool pc_style, bool* menu_request);

// One player's controls as read before a frame: the control byte from keys
// and pad, what the pad asks of the loop, and the start key.
struct player_reading_t {
    uint8_t controls = 0;
    pad_reading_t pad;
    bool start_key = false;
};

// The previous frame's start keys and pad shoulders, for their press edges.
struct input_edges_t {
    bool start_key[2] = {false, false};
    bool left_shoulder[2] = {false, false};
    bool right_shoulder[2] = {false, false};
};

// Pad combinations with View that act on the display or the menu.
struct frame_actions_t {
    bool scale = false;
    bool shape = false;
    bool menu = false;
};

// The board's three input bytes for one frame, active low: the system keys
// (5, 6, F2, 9) and the coin and start bits in byte 0, the players' control
// bytes in bytes 1 and 2. Steps both players' timers and View handling.
void build_input_bytes(const bool* keys, int key_count, const player_reading_t players[2], pad_state_t states[2],
                       input_edges_t& edges, bool pc_style, uint8_t out[3], frame_actions_t& actions);

// The in-between picture for motion smoothing: whether one is due (a frame
// ran, or 8 ms since the last), and the display time to draw it at.
bool between_picture_due(bool frames_ran, uint64_t now, uint64_t last_between);
double between_display_time(uint64_t frame_count, bool audio_paced, int queued, uint64_t now, uint64_t anchor);

// The display's refresh period for its rate in hertz; 60 Hz when the rate is
// not known (0 or less).
uint64_t refresh_period_ns(float refresh_hz);

// Pacing of presents: each gives the wait after a present and moves the
// schedule on. Shown: presents keep a cadence of the refresh period less a
// sixty-fourth, whether or not vsync holds; a present that vsync held to the
// display's own refresh is then never kept from the next one, and a schedule
// left more than a present behind starts afresh from now. Hidden: a fixed
// 8.33 ms schedule that restarts whenever the clock is past it.
uint64_t present_delay(uint64_t now, uint64_t& slot, uint64_t period);
uint64_t hidden_present_delay(uint64_t now, uint64_t& slot);

// The performance title over a window of passes lasting seconds.
std::string perf_title_text(int scale, int passes, double seconds, uint64_t game_ns, uint64_t game_max_ns,
                            uint64_t picture_ns, int dropouts);

// True when every 97th pixel has red, green and blue all 12 or less.
bool picture_is_dark(const uint32_t* pixels, size_t count);

// Updates the watch after a frame with q quads drawn and the reported sky.
// Sets picture_changed when the new picture may be shown; returns true when a
// hold ended on this frame (the board then commits its smoothing snapshot).
bool watch_after_frame(transition_watch_t& w, int q, int sky, bool dark, bool& picture_changed);

// FNV-1a 64 over the backup RAM and then the EEPROM image.
uint64_t save_fingerprint(const uint8_t* backup, size_t backup_size, const uint8_t* eeprom, size_t eeprom_size);

// The save watch: every 3 s a fingerprint of the save images; the first is
// only recorded, a later one that differs asks for both images to be written.
struct save_watch_t {
    uint64_t next_check = 0;  // 0: not started
    uint64_t recorded = 0;
    bool has_recorded = false;

    // True when the images must be written now; fingerprint is called only
    // when a check is due.
    template <class F>
    bool step(uint64_t now, F&& fingerprint)
    {
        constexpr uint64_t period = 3000000000ull;
        if (next_check == 0 || now < next_check) {
            if (next_check == 0) next_check = now + period;
            return false;
        }
        next_check = now + period;
        const uint64_t fp = fingerprint();
        const bool write = has_recorded && fp != recorded;
        recorded = fp;
        has_recorded = true;
        return write;
    }
};

// Which QN_MENU_KEYS name is due on this pass (-1: none).
int menu_key_due(int pass, size_t names);

// The window size for the usable display area (width and height 0: unknown).
void initial_window_size(int usable_w, int usable_h, int* w, int* h);
