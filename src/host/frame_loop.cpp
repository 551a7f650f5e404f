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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace {

constexpr uint64_t ms_ns = 1000000;

// Previous-frame states of the players' start keys and pad shoulders.
bool start_key_was_down[2];
bool left_shoulder_was_down[2];
bool right_shoulder_was_down[2];

struct perf_t {
    uint64_t window_start = 0;
    uint64_t game_ns = 0;
    uint64_t game_max_ns = 0;
    uint64_t picture_ns = 0;
    int dropouts = 0;
};

bool file_exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void dump_window(host_state& host, const char* path)
{
    int lw = 0, lh = 0;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
    SDL_GetRenderLogicalPresentation(host.renderer, &lw, &lh, &mode);
    SDL_SetRenderLogicalPresentation(host.renderer, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED);
    SDL_Surface* read = SDL_RenderReadPixels(host.renderer, nullptr);
    SDL_SetRenderLogicalPresentation(host.renderer, lw, lh, mode);
    if (!read) return;
    SDL_Surface* rgb = SDL_ConvertSurface(read, SDL_PIXELFORMAT_XRGB8888);
    SDL_DestroySurface(read);
    if (!rgb) return;
    std::vector<uint32_t> pixels(size_t(rgb->w) * size_t(rgb->h));
    for (int y = 0; y < rgb->h; y++) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                            size_t(y) * size_t(rgb->pitch));
        std::copy(row, row + rgb->w, pixels.begin() + ptrdiff_t(y) * rgb->w);
    }
    write_png(path, pixels.data(), rgb->w, rgb->h);
    SDL_DestroySurface(rgb);
}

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
    if (host.menu && host.menu->available() && !host.menu->is_open) host.menu->open(build_main_page(host));
}

void window_resized(host_state& host)
{
    if (picture_shapes[host.shape_index].ratio > 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(host.window, &w, &h);
    const float ratio = auto_aspect_ratio(w, h);
    if (std::fabs(ratio - host.board->aspect) <= 0.001f) return;
    host.board->set_aspect_ratio(ratio);
    host.transition_watch.watch();
    create_picture_texture(host);
    update_window_title(host);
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
    case SDL_SCANCODE_F5: set_render_scale(host, host.config.scale % 6 + 1); break;
    case SDL_SCANCODE_F6: set_picture_shape(host, (host.shape_index + 1) % 5); break;
    case SDL_SCANCODE_F9:
        host.settings_dirty = true;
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
    if (quit_signal_caught()) host.running = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_EVENT_QUIT) {
            host.running = false;
            continue;
        }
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
            if (!e.key.repeat) hot_key(host, e.key.scancode);
            break;
        default: break;
        }
    }
}

// The three input bytes of one frame, active high; pad combinations that
// act on the display are collected in the flags.
struct frame_actions_t {
    bool scale = false;
    bool shape = false;
    bool menu = false;
};

void build_inputs(host_state& host, frame_actions_t& acts)
{
    int n = 0;
    const bool* keys = SDL_GetKeyboardState(&n);
    auto down = [&](int sc) { return sc > 0 && sc < n && keys[sc]; };
    uint8_t bytes[3] = {0, 0, 0};
    if (down(SDL_SCANCODE_5)) bytes[0] |= 0x01;
    if (down(SDL_SCANCODE_6)) bytes[0] |= 0x02;
    if (down(SDL_SCANCODE_F2)) bytes[0] |= 0x04;
    if (down(SDL_SCANCODE_9)) bytes[0] |= 0x08;
    for (int p = 0; p < 2; p++) {
        pad_reading_t pad;
        bytes[1 + p] = read_player_controls(host, p, keys, n, &pad);
        pad_state_t& st = host.pad_states[p];
        start_input_t in;
        in.key_down = down(host.config.players[p].keys[action_start]);
        in.pad_start = pad.start;
        if (pad.view) {
            // View held: its combinations act on their press edges.
            st.view_held = true;
            if (pad.start && !st.start_prev) acts.menu = st.view_used = true;
            if (pad.left_shoulder && !left_shoulder_was_down[p]) acts.scale = st.view_used = true;
            if (pad.right_shoulder && !right_shoulder_was_down[p]) acts.shape = st.view_used = true;
            st.start_prev = pad.start;
        } else if (st.view_held) {
            in.view_released_alone = !st.view_used;
            st.view_held = st.view_used = false;
        }
        left_shoulder_was_down[p] = pad.left_shoulder;
        right_shoulder_was_down[p] = pad.right_shoulder;
        bool menu = false;
        bytes[0] |= step_start_timers(st, start_key_was_down[p], in, p, pc_play_style, &menu);
        acts.menu = acts.menu || menu;
    }
    for (int i = 0; i < 3; i++) host.board->inputs[i] = uint8_t(~bytes[i]);
}

// While the menu is open the game stands still and is silent. The state is
// compared with the last pass's, so a menu opened by a pad during the frames
// pauses the sound too. Closing writes what the rows changed, and buttons
// still down from the menu start nothing.
void menu_transition(host_state& host, const loop_options_t& opt, bool& was_open)
{
    const bool open = menu_open(host);
    if (open == was_open) return;
    was_open = open;
    if (host.audio_stream) {
        if (open) SDL_PauseAudioStreamDevice(host.audio_stream);
        else SDL_ResumeAudioStreamDevice(host.audio_stream);
    }
    if (open) return;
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
    const double s = double(now - perf.window_start) / 1e9;
    if (host.perf_title && s > 0) {
        char title[200];
        std::snprintf(title, sizeof title,
                      "Quorren  %dx  %.0f pictures/s  game %.1f ms/frame (max %.1f)  picture %.1f ms  sound dropouts %d",
                      host.config.scale, passes / s, double(perf.game_ns) / 1e6 / (57.52416014726185 * s),
                      double(perf.game_max_ns) / 1e6, double(perf.picture_ns) / 1e6 / passes, perf.dropouts);
        SDL_SetWindowTitle(host.window, title);
        std::fprintf(stderr, "%s\n", title);
    }
    perf = perf_t{};
    perf.window_start = now;
}

}  // namespace

std::vector<std::string> split_menu_keys(const char* value)
{
    std::vector<std::string> names;
    if (!value) return names;
    std::string cur;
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
    int pass = 0;      // moves only under QN_QUIT_AFTER
    int passes_run = 0; // every pass
    perf_t perf;
    perf.window_start = SDL_GetTicksNS();
    int perf_passes = 0;
    uint64_t last_present = 0, last_between = 0, hidden_slot = SDL_GetTicksNS();
    save_watch_t save_watch;
    bool menu_was_open = menu_open(host);

    while (host.running) {
        if (opt.quit_after >= 0) {
            if (pass >= opt.quit_after) {
                write_last_picture(host);
                return;
            }
            pass++;
        }
        const int due = menu_key_due(pass, opt.menu_keys.size());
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
        const bool tab = [] {
            int n = 0;
            const bool* k = SDL_GetKeyboardState(&n);
            return SDL_SCANCODE_TAB < n && k[SDL_SCANCODE_TAB];
        }();
        if (!host.paused && !menu_open(host)) {
            const uint64_t t0 = SDL_GetTicksNS();
            int count;
            if (tab) count = 8;
            else if (host.audio_stream) count = frames_for_queue(SDL_GetAudioStreamQueued(host.audio_stream));
            else count = frames_for_clock(t0, opt.clock_anchor);
            for (int i = 0; i < count; i++) {
                frame_actions_t acts;
                build_inputs(host, acts);
                if (acts.scale) set_render_scale(host, host.config.scale % 4 + 1);
                if (acts.shape) set_picture_shape(host, (host.shape_index + 1) % 5);
                if (acts.menu) open_menu(host);
                if (menu_open(host)) break;
                board.run_frame();
                frames_ran = true;
                if (board.smoothing && host.transition_watch.held)
                    board.render_smoothed(double(board.frame_count));
                const bitmap_rgb32& screen = board.screen;
                const bool dark = picture_is_dark(screen.pixels.data(), screen.pixels.size());
                if (watch_after_frame(host.transition_watch, board.quads_drawn,
                                      board.current_sky(), dark, host.picture_changed))
                    board.commit_snapshot();
                if (host.audio_stream && !tab) {
                    if (SDL_GetAudioStreamQueued(host.audio_stream) == 0) perf.dropouts++;
                    if (!board.samples.empty())
                        SDL_PutAudioStreamData(host.audio_stream, board.samples.data(),
                                               int(board.samples.size() * sizeof(int16_t)));
                }
                board.samples.clear();
            }
            const uint64_t spent = SDL_GetTicksNS() - t0;
            perf.game_ns += spent;
            perf.game_max_ns = std::max(perf.game_max_ns, spent);
        }

        // In-between pictures for motion smoothing.
        const SDL_WindowFlags wf = SDL_GetWindowFlags(host.window);
        if (board.smoothing && !(wf & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_OCCLUDED)) &&
            !host.transition_watch.held && !host.paused) {
            const uint64_t now = SDL_GetTicksNS();
            if (frames_ran || now - last_between >= 8 * ms_ns) {
                double f;
                if (host.audio_stream && !tab)
                    f = std::max(0.0, 3.0 - SDL_GetAudioStreamQueued(host.audio_stream) / 3336.0);
                else
                    f = double(now - opt.clock_anchor) / double(frame_ns);
                const double counter = double(board.frame_count);
                const double r = (counter - 1) + std::min(1.0, f);
                board.render_smoothed(std::min(counter, r));
                host.picture_changed = true;
                last_between = now;
                perf.picture_ns += SDL_GetTicksNS() - now;
            }
        }

        // Presentation.
        const uint64_t present_start = SDL_GetTicksNS();
        if (host.picture_changed && host.picture_texture) {
            int w = 0, h = 0;
            const uint32_t* p = get_picture(host, &w, &h);
            SDL_UpdateTexture(host.picture_texture, nullptr, p, w * 4);
        }
        host.picture_changed = host.paused || menu_open(host);
        SDL_SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
        SDL_RenderClear(host.renderer);
        if (host.picture_texture) SDL_RenderTexture(host.renderer, host.picture_texture, nullptr, nullptr);
        if (host.menu) host.menu->render();
        if (opt.quit_after >= 0 && pass == opt.quit_after) dump_window(host, "build/host_window.png");
        SDL_RenderPresent(host.renderer);

        // Pacing.
        const uint64_t now = SDL_GetTicksNS();
        if (!opt.hidden) {
            if (now - last_present < 2 * ms_ns) SDL_DelayNS(2 * ms_ns - (now - last_present));
            last_present = SDL_GetTicksNS();
            if (passes_run <= 120 && passes_run % 30 == 0 && !(wf & SDL_WINDOW_INPUT_FOCUS))
                SDL_RaiseWindow(host.window);
        } else {
            hidden_slot += 8333333;
            if (now > hidden_slot) hidden_slot = now;
            else SDL_DelayNS(hidden_slot - now);
        }

        perf.picture_ns += SDL_GetTicksNS() - present_start;

        if (opt.quit_after < 0 && save_watch.step(SDL_GetTicksNS(), [&] { return save_images_fingerprint(host); }))
            write_save_images(host);

        if (++perf_passes == 120) {
            perf_report(host, perf, perf_passes, SDL_GetTicksNS());
            perf_passes = 0;
        }
    }
}

void save_changed_settings(host_state& host)
{
    const int f = host.board->render_factor;
    host.config.scale = f / std::max(1, f / std::max(1, host.config.scale));
    host.config.picture_shape = host.shape_index;
    save_settings(host.config, host.data_dir + "/settings.ini");
}
