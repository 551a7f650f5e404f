#pragma once
// The body of the run after start-up: events, hot keys, frames, sound,
// presentation, the save watch and the automation switches.
#include <cstdint>
#include <string>
#include <vector>

struct host_state;

struct loop_options_t {
    int quit_after = -1;                // QN_QUIT_AFTER: passes before the loop ends; -1 unset
    bool hidden = false;                // QN_HIDDEN
    std::vector<std::string> menu_keys; // QN_MENU_KEYS, split at commas
    int input_dumps = 0;                // QN_INPUT_DUMPS (window_dumps.h); 0 off
    uint64_t clock_anchor = 0;          // pacing without audio
    // The clock the loop paces itself by and its wait (null: SDL's); a test's own runs the loop in its time.
    uint64_t (*clock)() = nullptr;
    void (*wait)(uint64_t ns) = nullptr;
    // 1: each pass's picture is presented in the next pass, after its frames
    // and in-between picture; 0: at the end of its own pass; -1: as the
    // renderer asks (present_late_for).
    int present_late = -1;
    // Told of each picture handed to the renderer (presented false) and of
    // each present (true).
    void (*presentation)(const host_state& host, bool presented) = nullptr;
};

std::vector<std::string> split_menu_keys(const char* value);
// "esc", "up", "down", "left", "right", "enter", else SDL's key names; 0 unknown.
int menu_key_scancode(const std::string& name);

// Whether pictures are presented a pass late: where a present does not wait
// for the display (no swap interval took, so SDL keeps vsync with a sleep, or
// there is none), a renderer that draws on the processor then draws a pass's
// picture while the next pass runs its frames. Where presents wait for the
// display, presenting at the pass's end keeps the input a refresh fresher.
bool present_late_for(const host_state& host);

// Runs until running is false or QN_QUIT_AFTER is reached; in the latter case
// build/host_last.png is written.
void run_frame_loop(host_state& host, loop_options_t& options);

// F12: Screenshots/qn_NNNN.png in the data folder.
void take_screenshot(host_state& host);

// The scale and shape the board runs at go into the record, then settings.ini.
void save_changed_settings(host_state& host);
