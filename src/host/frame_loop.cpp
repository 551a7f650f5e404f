// One pass: events, frames paced by the audio queue (or the clock), the
// picture, the save watch and the performance title.
#include "frame_loop.h"

#include "bindings.h"
#include "display.h"
#include "frame_timing.h"
#include "game_menu.h"
#include "menu_pages.h"
#include "host_saves.h"
#include "quit_signals.h"
#include "host_state.h"
#include "png_writer.h"
#include "save_files.h"
#include "window_dumps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace {

// Previous-frame states of the players' start keys and pad shoulders.
input_edges_t input_edges;

// Totals for one report window of 120 passes: time in game frames (the sum and the longest pass),
// picture and present time, and audio dropouts. perf_report clears them.
struct perf_t {
    uint64_t window_start = 0;
    uint64_t game_ns = 0;
    uint64_t game_max_ns = 0;
    uint64_t picture_ns = 0;
    int dropouts = 0;
};

// True for anything stat can read, directories included.
bool file_exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The final picture of a quit_after run, written to a path relative to the working directory.
void write_last_picture(host_state& host)
{
    int w = 0, h = 0;
    const uint32_t* p = get_picture(host, &w, &h);
    write_png("build/host_last.png", p, w, h);
}

bool menu_open(const host_state& host) { return host.menu && host.menu->is_open; }

// Esc and the pad's menu combination: the main page, built afresh.
void open_menu(host_state& host)
{
    // Acts only when the menu is available and closed, so a second request does not replace the
    // open menu's page.
    if (host.menu && host.menu->available() && !host.menu->is_open) host.menu->open(build_main_page(host));
}

void window_resized(host_state& host)
{
    // Only the auto shape (ratio 0 or less) follows the window. A fixed shape, or a new ratio
    // within 0.001 of the board's, returns at once.
    if (picture_shapes[host.shape_index].ratio > 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(host.window, &w, &h);
    const float ratio = auto_aspect_ratio(w, h);
    if (std::fabs(ratio - host.board->aspect) <= 0.001f) return;
    host.board->set_aspect_ratio(ratio);
    host.transition_watch.watch();
    create_picture_texture(host);
    update_window_title(host);
    // Nothing else redraws a frozen picture, so it is redrawn and marked for upload here.
    if (host.paused || menu_open(host)) {
        host.board->redraw();
        host.picture_changed = true;
    }
}

void hot_key(host_state& host, int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_P: host.paused = !host.paused; break;
    case SDL_SCANCODE_ESCAPE: open_menu(host); break;
    case SDL_SCANCODE_F3: reset_game(host); break;
    // F5 steps the scale from 1 to 6 and wraps: 6 % 6 + 1 = 1.
    case SDL_SCANCODE_F5: set_render_scale(host, host.config.scale % 6 + 1); break;
    case SDL_SCANCODE_F6: set_picture_shape(host, (host.shape_index + 1) % 5); break;
    case SDL_SCANCODE_F9:
        host.settings_dirty = true;
        // frame_timings gets the new state before perf_title flips. Switching off puts the normal
        // title back first.
        host.config.frame_timings = !host.perf_title;
        if (host.perf_title) update_window_title(host);
        host.perf_title = !host.perf_title;
        break;
    case SDL_SCANCODE_F11: toggle_fullscreen(host); break;
    case SDL_SCANCODE_F12: take_screenshot(host); break;
    default: break;
    }
}

void poll_events(host_state& host)
{
    // A caught quit signal ends the loop after this pass, as a quit event would.
    if (quit_signal_caught()) host.running = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_EVENT_QUIT) {
            host.running = false;
            continue;
        }
        // The menu sees each event first, and one it takes goes no further.
        if (host.menu && host.menu->handle_event(e)) continue;
        switch (e.type) {
        case SDL_EVENT_GAMEPAD_ADDED:
        case SDL_EVENT_GAMEPAD_REMOVED: assign_pads(host); break;
        case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED: window_resized(host); break;
        case SDL_EVENT_WINDOW_ENTER_FULLSCREEN:
        case SDL_EVENT_WINDOW_LEAVE_FULLSCREEN:
            if (host.menu) host.menu->refresh();
            break;
        case SDL_EVENT_KEY_DOWN:
            // Key repeats are ignored, so holding P toggles pause once.
            if (!e.key.repeat) hot_key(host, e.key.scancode);
            break;
        default: break;
        }
    }
}

// The three input bytes of one frame from the keyboard and the pads; pad
// combinations that act on the display are collected in the flags.
void build_inputs(host_state& host, frame_actions_t& acts)
{
    int n = 0;
    const bool* keys = SDL_GetKeyboardState(&n);
    player_reading_t players[2];
    for (int p = 0; p < 2; p++) {
        players[p].controls = read_player_controls(host, p, keys, n, &players[p].pad);
        const int start = host.config.players[p].keys[action_start];
        // The start key is read apart from the control byte, which leaves Start out. The key_count
        // bound keeps the read inside SDL's array.
        players[p].start_key = start > 0 && start < n && keys[start];
    }
    build_input_bytes(keys, n, players, host.pad_states, input_edges, pc_play_style, host.board->inputs, acts);
}

// While the menu is open the game stands still and is silent. The state is
// compared with the last pass's, so a menu opened by a pad during the frames
// pauses the sound too. Closing writes what the rows changed, and buttons
// still down from the menu start nothing.
void menu_transition(host_state& host, const loop_options_t& opt, bool& was_open)
{
    // Only a change since the last pass acts: opening pauses the audio device and closing resumes
    // it.
    const bool open = menu_open(host);
    if (open == was_open) return;
    was_open = open;
    if (host.audio_stream) {
        if (open) SDL_PauseAudioStreamDevice(host.audio_stream);
        else SDL_ResumeAudioStreamDevice(host.audio_stream);
    }
    if (open) return;
    // A quit_after run never writes settings.
    if (host.settings_dirty && opt.quit_after < 0) {
        save_changed_settings(host);
        host.settings_dirty = false;
    }
    for (pad_state_t& st : host.pad_states) {
        st = pad_state_t{};
        st.view_held = st.view_used = st.start_prev = true;
    }
}

void perf_report(host_state& host, perf_t& perf, int passes, uint64_t now)
{
    // s is the window's length in seconds. The title shows only with perf_title on, but the totals
    // are cleared either way.
    const double s = double(now - perf.window_start) / 1e9;
    if (host.perf_title && s > 0) {
        const std::string title = perf_title_text(host.config.scale, passes, s, perf.game_ns, perf.game_max_ns,
                                                  perf.picture_ns, perf.dropouts);
        SDL_SetWindowTitle(host.window, title.c_str());
        std::fprintf(stderr, "%s\n", title.c_str());
    }
    perf = perf_t{};
    perf.window_start = now;
}

}  // namespace

bool present_late_for(const host_state& host)
{
    int interval = 0;
    // Late when there is no renderer, when the swap interval cannot be read, or when it reads 0.
    return !host.renderer || !SDL_GL_GetSwapInterval(&interval) || interval == 0;
}

std::vector<std::string> split_menu_keys(const char* value)
{
    std::vector<std::string> names;
    if (!value) return names;
    std::string cur;
    // Splits on commas and drops empty names: "esc,,down" gives esc and down, and a null value
    // gives none.
    for (const char* c = value;; c++) {
        if (*c == ',' || *c == '\0') {
            if (!cur.empty()) names.push_back(cur);
            cur.clear();
            if (!*c) break;
        } else {
            cur += *c;
        }
    }
    return names;
}

int menu_key_scancode(const std::string& name)
{
    static const std::map<std::string, int> table = {
        {"esc", 41}, {"up", 82}, {"down", 81}, {"left", 80}, {"right", 79}, {"enter", 40},
    };
    const auto it = table.find(name);
    // Names in the table come first; any other goes to SDL's name lookup. An unknown name gives 0,
    // which the loop skips.
    return it != table.end() ? it->second : int(SDL_GetScancodeFromName(name.c_str()));
}

void take_screenshot(host_state& host)
{
    static int counter = 0;
    const std::string folder = host.data_dir + "/Screenshots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string path;
    char name[32];
    // The counter is static, so numbering goes on from the last screenshot of the run. Existing
    // files are skipped up to 9999, and that name is written even if it exists.
    do {
        counter++;
        std::snprintf(name, sizeof name, "/qn_%04d.png", counter);
        path = folder + name;
    } while (file_exists(path) && counter <= 9998);
    int w = 0, h = 0;
    const uint32_t* p = get_picture(host, &w, &h);
    write_png(path, p, w, h);
}

void run_frame_loop(host_state& host, loop_options_t& opt)
{
    torvik& board = *host.board;
    // The options can replace the clock and the wait; SDL's nanosecond tick and delay are the
    // defaults.
    uint64_t (*const clock)() = opt.clock ? opt.clock : SDL_GetTicksNS;
    void (*const wait_for)(uint64_t) = opt.wait ? opt.wait : SDL_DelayNS;
    // Read again with every report: the window may have moved to another display.
    uint64_t refresh_period = refresh_period_ns(display_refresh_rate(host.window));
    int pass = 0;      // moves only under QN_QUIT_AFTER
    int passes_run = 0; // every pass
    perf_t perf;
    perf.window_start = clock();
    int perf_passes = 0;
    uint64_t last_between = 0, present_slot = clock(), hidden_slot = present_slot;
    save_watch_t save_watch;
    input_dumps dumps(opt.input_dumps);
    bool menu_was_open = menu_open(host);
    bool sound_started = false;
    // A present_late option of 0 or more decides; a negative one leaves it to present_late_for.
    const bool present_late = opt.present_late >= 0 ? opt.present_late > 0 : present_late_for(host);

    // The present and the pacing after it.
    auto present = [&](SDL_WindowFlags wf) {
        // Read back here, not where the picture is drawn: presented late, the
        // key a pass read may meet the picture drawn before it.
        dumps.presenting(host, passes_run);
        SDL_RenderPresent(host.renderer);
        host.drawing_unpresented = false;
        host.presented = true;
        if (opt.presentation) opt.presentation(host, true);
        const uint64_t now = clock();
        if (!opt.hidden) {
            if (const uint64_t wait = present_delay(now, present_slot, refresh_period)) wait_for(wait);
            // In the first 120 passes, every 30th pass raises a window that lacks input focus.
            if (passes_run <= 120 && passes_run % 30 == 0 && !(wf & SDL_WINDOW_INPUT_FOCUS))
                SDL_RaiseWindow(host.window);
        } else {
            if (const uint64_t wait = hidden_present_delay(now, hidden_slot)) wait_for(wait);
        }
    };

    while (host.running) {
        // When a quit count is set, the pass that reaches it writes the last picture and returns
        // before polling.
        if (opt.quit_after >= 0) {
            if (pass >= opt.quit_after) {
                write_last_picture(host);
                return;
            }
            pass++;
        }
        const int due = menu_key_due(pass, opt.menu_keys.size());
        // A scripted menu key due on this pass is pushed as a key-down event, so poll_events below
        // handles it like a real press.
        if (due >= 0) {
            const int sc = menu_key_scancode(opt.menu_keys[size_t(due)]);
            if (sc) {
                SDL_Event e{};
                e.key.type = SDL_EVENT_KEY_DOWN;
                e.key.scancode = SDL_Scancode(sc);
                e.key.down = true;
                SDL_PushEvent(&e);
            }
        }
        passes_run++;
        poll_events(host);
        menu_transition(host, opt, menu_was_open);

        bool frames_ran = false;
        // With Tab held, the audio queue is neither read for pacing nor fed.
        const bool tab = [] {
            int n = 0;
            const bool* k = SDL_GetKeyboardState(&n);
            return SDL_SCANCODE_TAB < n && k[SDL_SCANCODE_TAB];
        }();
        if (!host.paused && !menu_open(host)) {
            const uint64_t t0 = clock();
            const bool audio = host.audio_stream != nullptr;
            const int queued = audio && !tab ? SDL_GetAudioStreamQueued(host.audio_stream) : 0;
            // The device starts once a pass queued sound ahead of it and the
            // first picture is out: the first passes, and the renderer's first
            // present, are the slow ones.
            if (!sound_started && queued > 0 && host.presented) {
                SDL_ResumeAudioStreamDevice(host.audio_stream);
                sound_started = true;
            }
            // frames_for_pass sets how many board frames this pass runs, from Tab, the audio queue
            // and the clock.
            const int count = frames_for_pass(tab, audio, queued, t0, opt.clock_anchor);
            for (int i = 0; i < count; i++) {
                frame_actions_t acts;
                build_inputs(host, acts);
                dumps.frame_inputs(board.inputs);
                // The pad's scale combination cycles 1 to 4, unlike F5: 4 % 4 + 1 = 1, and a scale
                // of 5 or 6 goes to 2 or 3.
                if (acts.scale) set_render_scale(host, host.config.scale % 4 + 1);
                if (acts.shape) set_picture_shape(host, (host.shape_index + 1) % 5);
                if (acts.menu) open_menu(host);
                // A menu opened by a pad combination stops the batch before the next frame runs.
                if (menu_open(host)) break;
                board.run_frame();
                frames_ran = true;
                if (board.smoothing && host.transition_watch.held)
                    board.render_smoothed(double(board.frame_count));
                const bitmap_rgb32& screen = board.screen;
                const bool dark = picture_is_dark(screen.pixels.data(), screen.pixels.size());
                // The quad count, the sky and the darkness test go to the transition watch, which
                // decides when the board commits its snapshot.
                if (watch_after_frame(host.transition_watch, board.quads_drawn,
                                      board.current_sky(), dark, host.picture_changed))
                    board.commit_snapshot();
                if (host.audio_stream && !tab) {
                    // A queue found empty before this frame's sound is added counts as one
                    // dropout, but only after the device has started.
                    if (sound_started && SDL_GetAudioStreamQueued(host.audio_stream) == 0) perf.dropouts++;
                    if (!board.samples.empty())
                        SDL_PutAudioStreamData(host.audio_stream, board.samples.data(),
                                               int(board.samples.size() * sizeof(int16_t)));
                }
                // Samples are cleared even when not queued, so they do not pile up under Tab or
                // without a stream.
                board.samples.clear();
            }
            const uint64_t spent = clock() - t0;
            perf.game_ns += spent;
            perf.game_max_ns = std::max(perf.game_max_ns, spent);
        }

        // In-between pictures for motion smoothing.
        const SDL_WindowFlags wf = SDL_GetWindowFlags(host.window);
        // Skipped while minimized, occluded, paused or held by the transition watch.
        if (board.smoothing && !(wf & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_OCCLUDED)) &&
            !host.transition_watch.held && !host.paused) {
            const uint64_t now = clock();
            if (between_picture_due(frames_ran, now, last_between)) {
                const bool audio_paced = host.audio_stream && !tab;
                const int queued = audio_paced ? SDL_GetAudioStreamQueued(host.audio_stream) : 0;
                board.render_smoothed(between_display_time(board.frame_count, audio_paced, queued, now,
                                                           opt.clock_anchor));
                host.picture_changed = true;
                last_between = now;
                perf.picture_ns += clock() - now;
            }
        }

        // Presentation. Presented late, the last pass's picture goes out
        // now, before this pass's upload replaces the texture it is drawn from.
        const uint64_t present_start = clock();
        if (host.drawing_unpresented) present(wf);
        if (host.picture_changed && host.picture_texture) {
            int w = 0, h = 0;
            const uint32_t* p = get_picture(host, &w, &h);
            SDL_UpdateTexture(host.picture_texture, nullptr, p, w * 4);
        }
        // While frozen the flag stays set, so every pass uploads the picture again.
        host.picture_changed = host.paused || menu_open(host);
        SDL_SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
        SDL_RenderClear(host.renderer);
        if (host.picture_texture) SDL_RenderTexture(host.renderer, host.picture_texture, nullptr, nullptr);
        if (host.menu) host.menu->render();
        // The final pass of a quit_after run also dumps the window.
        if (opt.quit_after >= 0 && pass == opt.quit_after) dump_window(host, "build/host_window.png");
        if (opt.presentation) opt.presentation(host, false);
        // Presenting late, the drawing is flushed now and presented at the top of the next pass's
        // presentation.
        if (present_late) {
            SDL_FlushRenderer(host.renderer);
            host.drawing_unpresented = true;
        } else {
            present(wf);
        }
        perf.picture_ns += clock() - present_start;

        // Outside quit_after runs, the save watch is stepped with a fingerprint of the save images
        // and writes them when it returns true.
        if (opt.quit_after < 0 && save_watch.step(clock(), [&] { return save_images_fingerprint(host); }))
            write_save_images(host);

        if (++perf_passes == 120) {
            perf_report(host, perf, perf_passes, clock());
            perf_passes = 0;
            refresh_period = refresh_period_ns(display_refresh_rate(host.window));
        }
    }
}

void save_changed_settings(host_state& host)
{
    const int f = host.board->render_factor;
    // The scale is rebuilt from the render factor: f = 6 with a stored scale of 3 gives 6 / (6 /
    // 3) = 3.
    host.config.scale = f / std::max(1, f / std::max(1, host.config.scale));
    host.config.picture_shape = host.shape_index;
    save_settings(host.config, host.data_dir + "/settings.ini");
}
