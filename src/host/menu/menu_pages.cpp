// The pages and their rows. Every page but the main one ends with "Back";
// each callable holds a reference to the host and what else it needs.
#include "menu_pages.h"

#include "bindings.h"
#include "display.h"
#include "host_state.h"

namespace {

// Every Back row shares this help; key_help and pad_help serve every row of a keyboard or pad
// buttons page.
const char* const back_help = "Back to the previous page.";
const char* const key_help = "Select, then press the key to use. Backspace clears it, Esc keeps it.";
const char* const pad_help =
    "Select, then press the button (or trigger) to use. View or Esc keeps it. The d-pad and left stick always move.";

using text_fn = std::string (*)(const host_state&);
using step_fn = void (*)(host_state&, int);

// A row with no value or change, so menu_rows_rml draws only its label.
menu_item action_row(const char* label, const char* help, std::function<void()> activate)
{
    menu_item item;
    item.label = label;
    item.help = help;
    item.activate = std::move(activate);
    return item;
}

// Wraps the plain functions in callables that hold host by reference, so host must outlive the
// page; value runs each time the rows are built. toggle marks a row whose held Left or Right must
// not repeat.
menu_item setting_row(host_state& host, const char* label, const char* help, text_fn value, step_fn change,
                      bool toggle = false)
{
    menu_item item;
    item.label = label;
    item.help = help;
    item.value = [&host, value] { return value(host); };
    item.change = [&host, change](int step) { change(host, step); };
    item.toggle = toggle;
    return item;
}

menu_item back_row(host_state& host)
{
    // Does what Esc or Backspace does while browsing: host.menu->back().
    return action_row("Back", back_help, [&host] { host.menu->back(); });
}

// Every page opened from a row goes onto the menu's stack through here; the current page is the
// last one pushed.
void push(host_state& host, menu_page page) { host.menu->push(std::move(page)); }

// Any number other than 0 is titled Player 2.
const char* player_title(int player) { return player == 0 ? "Player 1" : "Player 2"; }

}  // namespace

menu_page build_main_page(host_state& host)
{
    // The main page has no title, which is never shown anyway, and no Back row. Quit only clears
    // host.running.
    menu_page page;
    page.items = {
        action_row("Resume", "Back to the game.", [&host] { host.menu->close(); }),
        action_row("Display", "Render scale, antialiasing, picture shape, background filter and fullscreen.",
                   [&host] { open_display_page(host); }),
        action_row("Sound", "Volume, and the music and the effects on their own.",
                   [&host] { build_sound_page(host); }),
        action_row("Game", "Play style (PC or arcade) and reset.", [&host] { build_game_page(host); }),
        action_row("Controls", "Each player's pad, keys and buttons.", [&host] { build_controls_page(host); }),
        action_row("Quit", "Saves the rankings and settings and closes the game.", [&host] { host.running = false; }),
    };
    return page;
}

menu_page build_display_page(host_state& host)
{
    menu_page page;
    // build_display_page returns the page unpushed; open_display_page is the row's callable that
    // pushes it.
    page.title = "Display";
    // Background filter and Fullscreen pass true for toggle. The Fullscreen lambda ignores the
    // step, so either direction flips it, and because it has no captures it converts to step_fn.
    page.items = {
        setting_row(host, "Render scale",
                    "How many times the arcade's resolution the picture is drawn at. Above 1x the motion is "
                    "smoothed to your screen's refresh rate; 1x is the arcade's own picture, pixel for pixel (F5).",
                    render_scale_text, change_render_scale),
        setting_row(host, "Antialiasing",
                    "Smooths the polygons' stair-stepped edges: the picture is drawn 2 or 3 times larger each way "
                    "and averaged down. Costs 4 or 9 times the drawing; lower the render scale if it slows.",
                    antialiasing_text, change_antialiasing),
        setting_row(host, "Picture shape",
                    "Fit the window: the fights fill whatever shape the window is. Or a fixed shape, with black "
                    "bars around it; 4:3 is the cabinet's screen (F6).",
                    picture_shape_text, change_picture_shape),
        setting_row(host, "Background filter",
                    "Smooth: the stage skies softened and smoothly enlarged. Off: their original pixels. Above 1x "
                    "(your own backgrounds, when there are any, are always drawn as they are).",
                    background_filter_text, toggle_background_filter, true),
        setting_row(host, "Fullscreen", "Fill the whole screen, or play in a window (F11).", fullscreen_text,
                    [](host_state& h, int) { toggle_fullscreen(h); }, true),
        back_row(host),
    };
    return page;
}

void open_display_page(host_state& host) { push(host, build_display_page(host)); }

void build_sound_page(host_state& host)
{
    // Three volume rows, each moving in tens from 0 to 100 through step_volume; this page is built
    // and pushed in one call, unlike the display page.
    menu_page page;
    page.title = "Sound";
    page.items = {
        setting_row(host, "Volume", "The game's volume, from silent to full, in steps of 10%.", volume_text,
                    change_volume),
        setting_row(host, "Music", "The music's own volume, under the main volume, in steps of 10%.",
                    music_volume_text, change_music_volume),
        setting_row(host, "Effects and voices",
                    "Hits, voices and the announcer, under the main volume, in steps of 10%.", effects_volume_text,
                    change_effects_volume),
        back_row(host),
    };
    push(host, std::move(page));
}

void build_game_page(host_state& host)
{
    menu_page page;
    page.title = "Game";
    // Play style is a toggle that sets only the config flag and pc_play_style; Reset game is a
    // plain action.
    page.items = {
        setting_row(host, "Play style",
                    "PC: no boot screen, always free play, and Start just starts. Arcade: the boot screen, coins "
                    "and credits, as on the cabinet. Fully applies the next time the game starts.",
                    play_style_text, toggle_play_style, true),
        action_row("Reset game",
                   "Starts the game over, like switching the cabinet off and on. Rankings and settings are kept (F3).",
                   [&host] { reset_game(host); }),
        back_row(host),
    };
    push(host, std::move(page));
}

void build_controls_page(host_state& host)
{
    menu_page page;
    page.title = "Controls";
    menu_item p1 = action_row("Player 1", "Player 1's pad, keys and buttons.", [&host] { open_player1_page(host); });
    // The player rows get a value but no change: they show each player's pad without arrows and
    // lead to the player page.
    p1.value = [&host] { return first_player_pad_text(host); };
    menu_item p2 = action_row("Player 2", "Player 2's pad, keys and buttons.", [&host] { open_player2_page(host); });
    p2.value = [&host] { return second_player_pad_text(host); };
    page.items = {
        p1,
        p2,
        action_row("Swap pads", "Player 1 takes player 2's pad and the other way round.", [&host] { swap_pads(host); }),
        back_row(host),
    };
    push(host, std::move(page));
}

menu_page build_player_page(host_state& host, int player)
{
    menu_page page;
    page.title = player_title(player);
    // The Pad row has value and change but no activate: Left and Right cycle this player's choice
    // through auto, each connected pad and none, wrapping round, and reopen the pads.
    menu_item pad;
    pad.label = "Pad";
    pad.help = "Which pad this player uses: any free pad, a particular one (it is remembered), or none.";
    // player is captured by value; only host is shared by reference.
    pad.value = [&host, player] { return player_pad_text(host, player); };
    pad.change = [&host, player](int step) { cycle_player_pad(host, player, step); };
    page.items = {
        pad,
        action_row("Keyboard", "This player's keys.", [&host, player] { build_keyboard_page(host, player); }),
        action_row("Pad buttons", "Which pad buttons guard, punch, kick, the combinations and Start.",
                   [&host, player] { build_pad_buttons_page(host, player); }),
        action_row("Reset to defaults", "This player's keys and buttons as they came, and any free pad.",
                   [&host, player] { reset_player_controls(host, player); }),
        back_row(host),
    };
    return page;
}

// Player 1 is index 0, player 2 index 1.
void open_player1_page(host_state& host) { push(host, build_player_page(host, 0)); }
void open_player2_page(host_state& host) { push(host, build_player_page(host, 1)); }

void start_menu_capture(host_state& host)
{
    // The request is moved out and host.capture is reset, so a later call finds no handler and
    // starts nothing; a request without a handler is dropped the same way.
    capture_request_t request = std::move(host.capture);
    host.capture = capture_request_t{};
    if (request.handler) host.menu->begin_capture(std::move(request.prompt), std::move(request.handler));
}

namespace {

// One page of binding rows, actions first_action to the last, then "Back":
// each shows its binding and starts a capture when activated.
struct binding_page_t {
    // Appended to the player's title, e.g. "Player 2" + " pad buttons".
    const char* title_tail;
    // The first action listed; every action from it to player_action_count - 1 gets a row.
    int first_action;
    const char* help;
    // Called before start_menu_capture, which takes whatever request it left in host.capture.
    void (*capture)(host_state&, int, int);
    std::string (*text)(const host_state&, int, int);
};

void push_binding_page(host_state& host, int player, const binding_page_t& kind)
{
    menu_page page;
    page.title = std::string(player_title(player)) + kind.title_tail;
    for (int action = kind.first_action; action < player_action_count; action++) {
        // kind is captured by copy: the callers pass a temporary struct that is gone once
        // push_binding_page returns.
        menu_item row = action_row(action_labels[action], kind.help, [&host, player, action, kind] {
            kind.capture(host, player, action);
            start_menu_capture(host);
        });
        row.value = [&host, player, action, kind] { return kind.text(host, player, action); };
        page.items.push_back(std::move(row));
    }
    page.items.push_back(back_row(host));
    push(host, std::move(page));
}

}  // namespace

void build_keyboard_page(host_state& host, int player)
{
    // The keyboard page lists every action from 0.
    push_binding_page(host, player, {" keyboard", 0, key_help, capture_key_binding, key_binding_text});
}

void build_pad_buttons_page(host_state& host, int player)
{
    // The pad page starts at first_pad_action, so actions before it have no row here.
    push_binding_page(host, player,
                      {" pad buttons", first_pad_action, pad_help, capture_pad_binding, pad_binding_text});
}
