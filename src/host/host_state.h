#pragma once
// The host's state for the whole run. The main function owns one; the frame
// loop, the display controls, the bindings and the menu's rows reach it by
// reference.
#include "settings.h"
#include "torvik.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class game_menu;

// Per-player pad and coin/start timing.
struct pad_state_t {
    bool view_held = false;
    bool view_used = false;
    bool start_prev = false;
    int coin_frames = 0;
    int start_delay = -1;  // frames until the start bit begins; -1 idle
    int start_frames = 0;
};

// Holds the shown picture across scene changes until the quad count settles.
struct transition_watch_t {
    bool held = false;
    int hold_frames = 0;
    int quads_now = 0;
    int quads_before = 0;
    int sky_now = -2;
    int sky_at_hold = -2;
    int stable_quads = 0;
    int quads_at_hold = 0;

    void watch() { *this = transition_watch_t{}; }
    void hold() {
        watch();
        held = true;
        hold_frames = 1;
    }
};

// The picture shapes by index: the name shown and the aspect ratio (0: follow
// the window).
struct picture_shape_t {
    const char* name;
    float ratio;
};
inline constexpr picture_shape_t picture_shapes[5] = {
    {"auto", 0.0f}, {"4:3", 1.3333334f}, {"16:10", 1.6f}, {"16:9", 1.7777778f}, {"21:9", 2.3703704f},
};

// A rebinding waiting for the menu: the prompt it shows and the handler it
// passes each following event to, until the handler returns true.
struct capture_request_t {
    std::string prompt;
    std::function<bool(const SDL_Event&)> handler;
};

struct host_state {
    std::string data_dir;
    settings config;  // the settings record, both players' bindings included
    bool settings_dirty = false;
    bool interp = false;
    std::unique_ptr<torvik> board;
    int shape_index = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture_texture = nullptr;
    SDL_AudioStream* audio_stream = nullptr;
    bool running = true;
    bool paused = false;
    bool picture_changed = true;
    bool drawing_unpresented = false;  // the frame loop's last drawing waits for its present
    bool presented = false;            // the frame loop has presented a picture
    bool perf_title = false;
    SDL_Gamepad* pads[2] = {nullptr, nullptr};
    pad_state_t pad_states[2];
    game_menu* menu = nullptr;  // owned by the main function; null without a menu
    transition_watch_t transition_watch;
    std::vector<uint32_t> picture_buffer;

    // Pads and rebinding (bindings.h).
    bool pads_swapped = false;  // assign_pads exchanges the two opened pads
    capture_request_t capture;
};

// True while the PC play style is in force, false in the arcade style.
extern bool pc_play_style;
