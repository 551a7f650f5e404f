// The program's entry: start-up in order, the frame loop, and shutdown
// saving what changed.
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "bindings.h"
#include "display.h"
#include "file_dialog.h"
#include "frame_loop.h"
#include "frame_timing.h"
#include "game_menu.h"
#include "host_saves.h"
#include "host_state.h"
#include "message_box.h"
#include "quit_signals.h"
#include "recompiler_hook.h"
#include "rom_import.h"
#include "rom_set.h"
#include "standard_streams.h"
#include "startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

int fail_startup(const char* message)
{
    show_message(SDL_MESSAGEBOX_ERROR, std::string(message) + ": " + SDL_GetError());
    return 1;
}

std::string find_assets_dir()
{
    const char* b = SDL_GetBasePath();
    const std::string base = b ? b : "";
    for (const std::string& c : {base + "assets", base + "../../assets", std::string("assets")})
        if (file_readable(c + "/ui/menu.rml")) return c;
    return "assets";
}

import_dialogue sdl_import_dialogue()
{
    import_dialogue ui;
    ui.init_video = [] { SDL_Init(SDL_INIT_VIDEO); };
    ui.show = [](box_kind kind, const std::string& text) {
        return show_message(kind == box_kind::error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION, text);
    };
    ui.picker_available = [] { return qn_file_dialog_available(); };
    ui.pick_zip = [] {
        // A quit signal while a box was up ends the dialogue as a cancel.
        if (quit_signal_caught()) return file_pick_result{};
        return run_file_dialog(
            [](file_dialog_callback_fn callback, void* userdata) {
                static const SDL_DialogFileFilter filter{"Arcade ROM sets (zip)", "zip"};
                SDL_ShowOpenFileDialog(callback, userdata, nullptr, &filter, 1, nullptr, false);
            },
            [] {
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                }
                // A quit signal closes the picker: the dialogue ends as a cancel.
                if (quit_signal_caught()) qn_close_file_dialogs();
            });
    };
    return ui;
}

// Reset, and in the PC play style the skip past the boot screens (cut short
// by a quit signal); the picture is held after either.
void reset_and_skip(host_state& host)
{
    reset_board(host);
    if (pc_play_style) boot_skip(host, quit_signal_caught);
    host.transition_watch.hold();
}

// A quit signal before the frame loop ends start-up where it is: the player
// never saw the game, so nothing is saved and the exit is a normal one.
bool quit_during_startup()
{
    if (!quit_signal_caught()) return false;
    std::fprintf(stderr, "quit during start-up: the game didn't start and nothing was saved\n");
    SDL_Quit();
    return true;
}

bool open_audio(host_state& host, bool hidden)
{
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, 48000};
    host.audio_stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (!host.audio_stream) {
        std::fprintf(stderr, "no audio: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetAudioStreamGain(host.audio_stream, hidden ? 0.0f : float(host.config.volume) / 100.0f);
    host.board->set_audio_gains(float(host.config.music_volume) / 100.0f,
                                float(host.config.effects_volume) / 100.0f);
    // The device starts with the first frames' sound (run_frame_loop): it
    // never plays from an empty queue while the program starts.
    return true;
}

}  // namespace

int SDL_main(int argc, char* argv[])
{
    // Before SDL or any file takes a standard stream's number.
    open_standard_streams();
    // From here a closed terminal or Ctrl+C ends the run in order: start-up
    // stops at its next step, the frame loop saving.
    catch_quit_signals();
    host_state host;
    const char* base_c = SDL_GetBasePath();
    const std::string base = base_c ? base_c : "";

    // 1-2: the data folder and the command line.
    std::string dir = "build/qn";
    if (!base.empty() && file_readable(base + "data/maincpu.bin")) dir = base + "data";
    const command_line_t cmd = parse_command_line(argc, argv, dir);
    if (cmd.help) {
        std::fputs(command_line_usage, stdout);
        return 0;
    }
    if (cmd.error.empty() && cmd.folder_given) {
        const std::string problem = loose_folder_problem(cmd.data_dir);
        if (!problem.empty()) {
            std::fprintf(stderr, "quorren: %s\n", problem.c_str());
            return 2;
        }
    }
    if (!cmd.error.empty()) {
        std::fprintf(stderr, "quorren: %s\n%s", cmd.error.c_str(), command_line_usage);
        return 2;
    }
    host.data_dir = cmd.data_dir;
    host.interp = cmd.interp;

    // 3-6: loose files on the developer path, else the normal data folder and the ROM set.
    torvik_regions regions;
    const std::string members_path = find_assets_dir() + "/" + member_table_file;
    rom_member_table table = read_member_table(members_path);
    const bool loose = holds_loose_set(host.data_dir);
    if (!loose) {
        char* pref = SDL_GetPrefPath(nullptr, "Quorren Zuvedo");
        host.data_dir = choose_data_dir(std::getenv("QN_DATA"), base, pref);
        SDL_free(pref);
        if (!isatty(fileno(stderr))) redirect_error_stream(host.data_dir);
    }
    // The video first: where no display answers, SDL comes up on a driver
    // that shows nothing, and the run would go on unseen for ever. Said before
    // the set is read and the board is prepared, which takes a while.
    if (!SDL_Init(SDL_INIT_VIDEO)) return fail_startup("Couldn't start the video");
    const std::string no_display = no_display_problem(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"));
    if (!no_display.empty()) {
        std::fprintf(stderr, "%s\n", no_display.c_str());
        SDL_Quit();
        return 1;
    }
    if (loose) {
        regions = load_loose_rom_files(host.data_dir);
    } else {
        if (table.placeholders) table.problem += "\n\n" + placeholder_help(base, current_folder());
        const import_outcome got = import_rom_set(host.data_dir, regions, table, sdl_import_dialogue());
        if (got != import_outcome::loaded) {
            if (quit_during_startup()) return 0;
            SDL_Quit();
            // Only the user's own cancel is a normal end; the last box said why otherwise.
            return got == import_outcome::cancelled ? 0 : 1;
        }
    }
    // 7-8: settings, then the command line's requests over them.
    host.config = default_settings();
    read_settings(host.config, host.data_dir + "/settings.ini");
    if (cmd.scale != 0) host.config.scale = std::clamp(cmd.scale, 1, 6);
    if (cmd.shape >= 0) host.config.picture_shape = cmd.shape;
    host.shape_index = host.config.picture_shape;
    if (cmd.fullscreen >= 0) host.config.fullscreen = cmd.fullscreen != 0;
    if (cmd.arcade) host.config.arcade_mode = true;
    pc_play_style = !host.config.arcade_mode;
    if (quit_during_startup()) return 0;

    // 9: the board.
    host.board = std::make_unique<torvik>(std::move(regions));
    torvik& board = *host.board;
    board.create_sound_board();
    board.set_render_factor(render_factor_for(host.config.scale, host.config.antialiasing));
    board.set_smoothing(board.render_factor > 1);
    board.set_background_filter(host.config.background_filter);
    const float ratio = picture_shapes[host.shape_index].ratio;
    board.set_aspect_ratio(ratio > 0 ? ratio : 1.7777778f);
    board.eeprom_header = {table.eeprom_header.words[0], table.eeprom_header.words[1]};
    board.eeprom_header_known = table.eeprom_header.known;
    // Only the PC play style writes the EEPROM's settings.
    if (pc_play_style && !board.eeprom_header_known)
        std::fprintf(stderr, "the game's EEPROM header is not known (%s gives none): the PC play style "
                             "leaves the EEPROM's settings as they are\n", members_path.c_str());

    // 10-14: saves, recompiler, art, the PC play style's patches.
    load_save_images(host);
    if (!host.interp) start_recompiler(host, find_assets_dir());
    if (quit_during_startup()) return 0;
    host.transition_watch.watch();
    load_background_art(board, find_assets_dir() + "/backgrounds");
    load_background_art(board, host.data_dir + "/backgrounds");
    if (pc_play_style) board.apply_pc_rom_patches();

    // 15-16: reset and boot skip; once more when the EEPROM settings change.
    reset_and_skip(host);
    if (quit_during_startup()) return 0;
    if (pc_play_style && board.apply_pc_eeprom_settings()) reset_and_skip(host);
    if (quit_during_startup()) return 0;

    // 17-20: (video, started above) window, renderer, texture, audio.
    if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD)) std::fprintf(stderr, "no gamepads: %s\n", SDL_GetError());
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
    const bool hidden = std::getenv("QN_HIDDEN") != nullptr;
    SDL_Rect usable{};
    int ww = 0, wh = 0;
    if (SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable)) initial_window_size(usable.w, usable.h, &ww, &wh);
    else initial_window_size(0, 0, &ww, &wh);
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (host.config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    host.window = SDL_CreateWindow("Quorren", ww, wh, flags);
    if (!host.window) {
        const int code = fail_startup("Couldn't open the window");
        SDL_Quit();
        return code;
    }
    SDL_HideCursor();
    if (!hidden) SDL_RaiseWindow(host.window);
    host.renderer = SDL_CreateRenderer(host.window, nullptr);
    if (!host.renderer) {
        const int code = fail_startup("Couldn't start the graphics");
        SDL_Quit();
        return code;
    }
    SDL_SetRenderVSync(host.renderer, 1);
    create_picture_texture(host);
    // The letterboxed shape and the title from the first picture on, as
    // after any later display change.
    update_window_title(host);
    open_audio(host, hidden);
    if (quit_during_startup()) return 0;

    // 21-24: pads, the performance title, the menu, the automation switches.
    host.running = true;
    host.paused = false;
    host.picture_changed = true;
    host.pad_states[0] = host.pad_states[1] = pad_state_t{};
    assign_pads(host);
    host.perf_title = host.config.frame_timings || std::getenv("QN_PERF") != nullptr;
    auto menu = std::make_unique<game_menu>();
    host.menu = menu.get();
    if (!menu->start_ui(host.window, host.renderer, find_assets_dir()))
        std::fprintf(stderr, "menu: couldn't load assets/ui (the game runs without it)\n");
    loop_options_t opt;
    opt.clock_anchor = SDL_GetTicksNS();
    const char* quit_after = std::getenv("QN_QUIT_AFTER");
    opt.quit_after = quit_after ? std::atoi(quit_after) : -1;
    opt.hidden = hidden;
    opt.menu_keys = split_menu_keys(std::getenv("QN_MENU_KEYS"));
    const char* input_dumps = std::getenv("QN_INPUT_DUMPS");
    opt.input_dumps = input_dumps ? std::atoi(input_dumps) : 0;

    run_frame_loop(host, opt);
    note_quitting();

    // Shutdown: an automated run leaves the data folder as it found it.
    if (opt.quit_after < 0) {
        write_save_images(host);
        if (host.settings_dirty) save_changed_settings(host);
    }
    // The menu's textures belong to the renderer: it goes while the renderer is there.
    host.menu = nullptr;
    menu.reset();
    SDL_Quit();
    host.picture_texture = nullptr;
    host.renderer = nullptr;
    host.window = nullptr;
    host.audio_stream = nullptr;
    return 0;
}
