#pragma once
// The frame loop's decisions that depend on nothing but their inputs: how many
// frames a pass runs, the coin and start timers, the scene-change hold and the
// save watch's fingerprint.
#include "host_state.h"

#include <cstddef>
#include <cstdint>

// One emulated frame, in nanoseconds (57.524 frames a second).
constexpr int64_t frame_ns = 17384000;

// Frames to run for this many queued audio bytes (-1: unknown).
int frames_for_queue(int queued);

// Frames to run without audio at clock time now; moves the anchor on.
int frames_for_clock(uint64_t now, uint64_t& anchor);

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
