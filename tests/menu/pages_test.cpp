// The menu's pages through a host with the synthetic board: every page's
// title, labels and help texts word for word, the value texts, the change
// rules, and rebinding through the capture.
#include "host_fixture.h"

#include "bindings.h"

#include <string>
#include <vector>

namespace {

// One expected row: its label and help are compared word for word with the matching item of the
// built page.
struct row_text_t {
    const char* label;
    const char* help;
};

// Expected look of one page. title is compared with the page's title, crumb with both
// menu_breadcrumb and the rendered "crumb" element, and rows in order with the page's items.
struct page_text_t {
    std::vector<const char*> path;  // rows activated from the main page
    const char* title;
    const char* crumb;
    std::vector<row_text_t> rows;
};

// Help texts shared by many rows. key_help is also what the capture test expects the note to show
// again after a key is bound.
const char* const back = "Back to the previous page.";
const char* const key_help = "Select, then press the key to use. Backspace clears it, Esc keeps it.";
const char* const pad_help =
    "Select, then press the button (or trigger) to use. View or Esc keeps it. The d-pad and left stick always move.";

// Twelve bindable actions, directions first, each with the keyboard capture help, then Back:
// thirteen rows.
std::vector<row_text_t> keyboard_rows()
{
    std::vector<row_text_t> rows;
    for (const char* l : {"Up", "Down", "Left", "Right", "Guard", "Punch", "Kick", "Guard + Punch", "Punch + Kick",
                          "Guard + Kick", "All three", "Start"})
        rows.push_back({l, key_help});
    rows.push_back({"Back", back});
    return rows;
}

// The keyboard actions without the four directions, since the pad help says the d-pad and left
// stick always move: eight actions plus Back.
std::vector<row_text_t> pad_rows()
{
    std::vector<row_text_t> rows;
    for (const char* l : {"Guard", "Punch", "Kick", "Guard + Punch", "Punch + Kick", "Guard + Kick", "All three", "Start"})
        rows.push_back({l, pad_help});
    rows.push_back({"Back", back});
    return rows;
}

// The texts name no player, so one list serves both Player 1 and Player 2.
std::vector<row_text_t> player_rows()
{
    return {
        {"Pad", "Which pad this player uses: any free pad, a particular one (it is remembered), or none."},
        {"Keyboard", "This player's keys."},
        {"Pad buttons", "Which pad buttons guard, punch, kick, the combinations and Start."},
        {"Reset to defaults", "This player's keys and buttons as they came, and any free pad."},
        {"Back", back},
    };
}

// Built on the first call and reused after. The main page comes first, with an empty path, title
// and crumb and no Back row. Deeper crumbs join each title on the way down with "  /  ".
const std::vector<page_text_t>& every_page()
{
    static const std::vector<page_text_t> pages = {
        {{}, "", "",
         {{"Resume", "Back to the game."},
          {"Display", "Render scale, antialiasing, picture shape, background filter and fullscreen."},
          {"Sound", "Volume, and the music and the effects on their own."},
          {"Game", "Play style (PC or arcade) and reset."},
          {"Controls", "Each player's pad, keys and buttons."},
          {"Quit", "Saves the rankings and settings and closes the game."}}},
        {{"Display"}, "Display", "Display",
         {{"Render scale",
           "How many times the arcade's resolution the picture is drawn at. Above 1x the motion is smoothed to your "
           "screen's refresh rate; 1x is the arcade's own picture, pixel for pixel (F5)."},
          {"Antialiasing",
           "Smooths the polygons' stair-stepped edges: the picture is drawn 2 or 3 times larger each way and averaged "
           "down. Costs 4 or 9 times the drawing; lower the render scale if it slows."},
          {"Picture shape",
           "Fit the window: the fights fill whatever shape the window is. Or a fixed shape, with black bars around it; "
           "4:3 is the cabinet's screen (F6)."},
          {"Background filter",
           "Smooth: the stage skies softened and smoothly enlarged. Off: their original pixels. Above 1x (your own "
           "backgrounds, when there are any, are always drawn as they are)."},
          {"Fullscreen", "Fill the whole screen, or play in a window (F11)."},
          {"Back", back}}},
        {{"Sound"}, "Sound", "Sound",
         {{"Volume", "The game's volume, from silent to full, in steps of 10%."},
          {"Music", "The music's own volume, under the main volume, in steps of 10%."},
          {"Effects and voices", "Hits, voices and the announcer, under the main volume, in steps of 10%."},
          {"Back", back}}},
        {{"Game"}, "Game", "Game",
         {{"Play style",
           "PC: no boot screen, always free play, and Start just starts. Arcade: the boot screen, coins and credits, "
           "as on the cabinet. Fully applies the next time the game starts."},
          {"Reset game",
           "Starts the game over, like switching the cabinet off and on. Rankings and settings are kept (F3)."},
          {"Back", back}}},
        {{"Controls"}, "Controls", "Controls",
         {{"Player 1", "Player 1's pad, keys and buttons."},
          {"Player 2", "Player 2's pad, keys and buttons."},
          {"Swap pads", "Player 1 takes player 2's pad and the other way round."},
          {"Back", back}}},
        {{"Controls", "Player 1"}, "Player 1", "Controls  /  Player 1", player_rows()},
        {{"Controls", "Player 2"}, "Player 2", "Controls  /  Player 2", player_rows()},
        {{"Controls", "Player 1", "Keyboard"}, "Player 1 keyboard", "Controls  /  Player 1  /  Player 1 keyboard",
         keyboard_rows()},
        {{"Controls", "Player 2", "Keyboard"}, "Player 2 keyboard", "Controls  /  Player 2  /  Player 2 keyboard",
         keyboard_rows()},
        {{"Controls", "Player 1", "Pad buttons"}, "Player 1 pad buttons",
         "Controls  /  Player 1  /  Player 1 pad buttons", pad_rows()},
        {{"Controls", "Player 2", "Pad buttons"}, "Player 2 pad buttons",
         "Controls  /  Player 2  /  Player 2 pad buttons", pad_rows()},
    };
    return pages;
}

}  // namespace

// Each expected page is reached from a freshly opened main page, so no page depends on where the
// previous walk left the selection or the page stack.
TEST_F(menu_host, every_page_word_for_word)
{
    for (const page_text_t& want : every_page()) {
        menu->open(build_main_page(host));
        for (const char* step : want.path) {
            choose(step);
            menu->activate();
        }
        // ASSERT stops this page before pages.back() is read if the walk along the path closed the
        // menu.
        ASSERT_TRUE(menu->is_open);
        const menu_page& page = menu->pages.back();
        // Tags each failure below with the page's title, since one loop covers all eleven pages.
        SCOPED_TRACE(want.title);
        EXPECT_EQ(page.title, want.title);
        EXPECT_EQ(page.note, "");
        EXPECT_EQ(menu_breadcrumb(menu->pages), want.crumb);
        // The rendered document is checked as well as the helper string, so the crumb must also
        // reach the "crumb" element.
        EXPECT_EQ(menu->ui->document->GetElementById("crumb")->GetInnerRML(), want.crumb);
        // ASSERT, not EXPECT: the row loop below indexes page.items by the expected count.
        ASSERT_EQ(page.items.size(), want.rows.size());
        for (size_t i = 0; i < want.rows.size(); i++) {
            EXPECT_EQ(page.items[i].label, want.rows[i].label);
            EXPECT_EQ(page.items[i].help, want.rows[i].help);
            // None of these rows is an information-only row.
            EXPECT_FALSE(page.items[i].info);
        }
        // "Back" only acts; every page but the main one ends with it.
        if (!want.path.empty()) {
            const menu_item& b = page.items.back();
            // Back has an action but neither a change handler nor a value text.
            EXPECT_TRUE(b.activate && !b.change && !b.value);
            const size_t depth = menu->pages.size();
            // Selected by index, not by label. Activating Back must pop exactly one page.
            menu->select(int(page.items.size() - 1));
            menu->activate();
            EXPECT_EQ(menu->pages.size(), depth - 1);
        }
    }
}

TEST_F(menu_host, sound_rows_step_by_ten_within_silent_and_full)
{
    // Volume starts at its top and music one step above silent, so both clamps are reached.
    host.config.volume = 100;
    host.config.music_volume = 10;
    menu->open(build_main_page(host));
    choose("Sound");
    menu->activate();
    EXPECT_EQ(menu->selected, 0);
    // The selected first row's markup: the "row selected" class and id r0, the label, and the
    // value between escaped arrow spans padded with non-breaking spaces.
    EXPECT_EQ(menu_rows_rml(menu->pages.back(), menu->selected).substr(0, 190),
              "<div class=\"row selected\" id=\"r0\"><span class=\"label\">Volume</span><span class=\"value\">"
              "<span class=\"arrow\">&lt;&nbsp;&nbsp;</span>100%<span class=\"arrow\">&nbsp;&nbsp;&gt;</span>"
              "</span></div>");
    // A step up from 100% stays at 100%. settings_dirty is already set after this step.
    menu->change(+1);
    EXPECT_EQ(value_of("Volume"), "100%");
    EXPECT_TRUE(host.settings_dirty);
    menu->change(-1);
    EXPECT_EQ(value_of("Volume"), "90%");
    choose("Music");
    // From 10%, one step down reaches 0%; a second step stays at 0%.
    menu->change(-1);
    EXPECT_EQ(value_of("Music"), "0%");
    menu->change(-1);
    EXPECT_EQ(value_of("Music"), "0%");
    choose("Effects and voices");
    menu->activate();  // Enter on a row without an action steps it up
    // One step up brings effects_volume to 100; the step down after it shows 90%.
    EXPECT_EQ(host.config.effects_volume, 100);
    menu->change(-1);
    EXPECT_EQ(value_of("Effects and voices"), "90%");
}

TEST_F(menu_host, display_rows_show_and_change_the_picture)
{
    menu->open(build_main_page(host));
    choose("Display");
    menu->activate();
    EXPECT_EQ(value_of("Render scale"), "1x");
    EXPECT_EQ(value_of("Antialiasing"), "Off");
    // This step changes Antialiasing from Off to 2x and sets the board's render_factor to 2.
    menu->change(+1);
    EXPECT_EQ(value_of("Antialiasing"), "2x");
    EXPECT_EQ(host.board->render_factor, 2);
    choose("Render scale");
    // Six steps up from 1x end at 6x, so the scale stops at 6x instead of reaching 7x.
    for (int i = 0; i < 6; i++) menu->change(+1);
    EXPECT_EQ(value_of("Render scale"), "6x");
    // Supersampling asked for but out of reach at this scale.
    EXPECT_EQ(value_of("Antialiasing"), "Off (too large here)");
    choose("Render scale");
    // Four steps down take the scale from 6x back to 2x.
    menu->change(-1);
    menu->change(-1);
    menu->change(-1);
    menu->change(-1);
    EXPECT_EQ(value_of("Antialiasing"), "2x");  // scale 2 x 2 = 4

    EXPECT_EQ(value_of("Picture shape"), "Fit the window");
    // A step down from "Fit the window" wraps to 21:9, the last shape. Stepping up returns to it
    // and then reaches 4:3, so the shapes form a cycle that starts with Fit the window.
    menu->change(-1);
    EXPECT_EQ(value_of("Picture shape"), "21:9");
    menu->change(+1);
    EXPECT_EQ(value_of("Picture shape"), "Fit the window");
    menu->change(+1);
    EXPECT_EQ(value_of("Picture shape"), "4:3");

    // Toggles flip whatever the step, and on Enter.
    EXPECT_EQ(value_of("Background filter"), "Off");
    menu->change(-1);
    EXPECT_EQ(value_of("Background filter"), "Smooth");
    menu->activate();
    EXPECT_EQ(value_of("Background filter"), "Off");
    EXPECT_TRUE(current("Background filter").toggle);

    EXPECT_EQ(value_of("Fullscreen"), "Off");
    menu->change(-1);
    EXPECT_EQ(value_of("Fullscreen"), "On");
    EXPECT_TRUE(host.config.fullscreen);
    // The window's own state, also when it changed outside the menu.
    SDL_SetWindowFullscreen(host.window, false);
    // SDL_SyncWindow waits until the window has applied the change, so the row reads the settled
    // state rather than a pending one.
    SDL_SyncWindow(host.window);
    EXPECT_EQ(value_of("Fullscreen"), "Off");
    EXPECT_TRUE(current("Fullscreen").toggle);
    // Still set from the menu's own fullscreen change above.
    EXPECT_TRUE(host.settings_dirty);
}

TEST_F(menu_host, game_rows_flip_the_play_style_and_reset_closes)
{
    host.config.arcade_mode = false;
    // Seeded to match arcade_mode false. The checks below show it follows each flip of the row.
    pc_play_style = true;
    menu->open(build_main_page(host));
    choose("Game");
    menu->activate();
    EXPECT_EQ(value_of("Play style"), "PC");
    menu->activate();
    EXPECT_EQ(value_of("Play style"), "Arcade");
    EXPECT_TRUE(host.config.arcade_mode);
    EXPECT_FALSE(pc_play_style);  // the old arcade_mode
    menu->change(-1);
    EXPECT_EQ(value_of("Play style"), "PC");
    EXPECT_TRUE(pc_play_style);
    EXPECT_TRUE(host.settings_dirty);

    choose("Reset game");
    // Reset game closes the menu and leaves host.transition_watch held.
    menu->activate();
    EXPECT_FALSE(menu->is_open);
    EXPECT_TRUE(host.transition_watch.held);
}

TEST_F(menu_host, main_page_resume_closes_and_quit_stays_open)
{
    menu->open(build_main_page(host));
    EXPECT_EQ(menu->ui->document->GetElementById("crumb")->GetInnerRML(), "");
    choose("Quit");
    // Quit clears host.running without closing the menu; Resume below is the row that closes it.
    menu->activate();
    EXPECT_FALSE(host.running);
    EXPECT_TRUE(menu->is_open);
    choose("Resume");
    menu->activate();
    EXPECT_FALSE(menu->is_open);
}

TEST_F(menu_host, back_from_the_keyboard_page_selects_keyboard)
{
    menu->open(build_main_page(host));
    choose("Controls");
    menu->activate();
    choose("Player 2");
    menu->activate();
    choose("Keyboard");
    menu->activate();
    EXPECT_EQ(menu->pages.back().title, "Player 2 keyboard");
    // back() returns the selection to the row that opened the page, not to the first row.
    menu->back();
    EXPECT_EQ(menu->pages.back().items[size_t(menu->selected)].label, "Keyboard");
}

TEST_F(menu_host, rebinding_a_key_through_the_capture)
{
    menu->open(build_main_page(host));
    choose("Controls");
    menu->activate();
    // No pad is connected, so the Pad value reads "Any pad (none connected)" on both the Controls
    // and the Player 1 page.
    EXPECT_EQ(value_of("Player 1"), "Any pad (none connected)");
    choose("Player 1");
    menu->activate();
    EXPECT_EQ(value_of("Pad"), "Any pad (none connected)");
    // One step down from any pad gives None, stored as the string "none" in pad_choice.
    menu->change(-1);
    EXPECT_EQ(value_of("Pad"), "None");
    EXPECT_EQ(host.config.players[0].pad_choice, "none");
    choose("Keyboard");
    menu->activate();

    choose("Punch");
    // Activating a keyboard row starts a capture instead of opening a page. The note shows a
    // prompt naming the action and the player.
    menu->activate();
    ASSERT_TRUE(menu->capturing());
    EXPECT_NE(menu->ui->document->GetElementById("note")->GetInnerRML().find(
                  "Press a key for Punch (player 1). Backspace clears it, Esc keeps it."),
              std::string::npos);
    EXPECT_FALSE(host.capture.handler);  // handed to the menu
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_SCANCODE_F5;  // a hot key: the capture goes on
    // handle_event takes both keys: F5 leaves the capture running, and Q ends it and binds Q.
    EXPECT_TRUE(menu->handle_event(e));
    EXPECT_TRUE(menu->capturing());
    e.key.scancode = SDL_SCANCODE_Q;
    EXPECT_TRUE(menu->handle_event(e));
    EXPECT_FALSE(menu->capturing());
    EXPECT_EQ(host.config.players[0].keys[action_punch], SDL_SCANCODE_Q);
    EXPECT_EQ(value_of("Punch"), "Q");
    // Once the key is bound, the note falls back to the row's own help.
    EXPECT_EQ(menu->ui->document->GetElementById("note")->GetInnerRML(), key_help);

    // Backspace clears; Esc keeps.
    menu->activate();
    // e is still an SDL_EVENT_KEY_DOWN event, so only its scancode changes. Backspace leaves Punch
    // unbound, shown as "-".
    e.key.scancode = SDL_SCANCODE_BACKSPACE;
    menu->handle_event(e);
    EXPECT_EQ(value_of("Punch"), "-");
    choose("Kick");
    // Read before the capture so the value after Esc can be compared with it.
    const std::string kick = value_of("Kick");
    menu->activate();
    e.key.scancode = SDL_SCANCODE_ESCAPE;
    menu->handle_event(e);
    EXPECT_FALSE(menu->capturing());
    // Esc during a capture ends only the capture; the menu stays open.
    EXPECT_TRUE(menu->is_open);
    EXPECT_EQ(value_of("Kick"), kick);
}

TEST_F(menu_host, rebinding_a_pad_button_through_the_capture)
{
    menu->open(build_main_page(host));
    choose("Controls");
    menu->activate();
    choose("Player 2");
    menu->activate();
    choose("Pad buttons");
    menu->activate();
    choose("Start");
    menu->activate();
    ASSERT_TRUE(menu->capturing());
    EXPECT_NE(menu->ui->document->GetElementById("note")->GetInnerRML().find(
                  "Press a pad button for Start (player 2). View or Esc keeps it."),
              std::string::npos);
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    e.gaxis.axis = SDL_GAMEPAD_AXIS_RIGHT_TRIGGER;
    e.gaxis.value = 16000;  // half a pull: nothing
    menu->handle_event(e);
    EXPECT_TRUE(menu->capturing());
    // A fuller pull binds the right trigger, shown as "RT" and stored as pad_right_trigger.
    e.gaxis.value = 30000;
    menu->handle_event(e);
    EXPECT_FALSE(menu->capturing());
    EXPECT_EQ(value_of("Start"), "RT");
    EXPECT_EQ(host.config.players[1].pad[action_start], pad_right_trigger);
}

TEST_F(menu_host, reset_to_defaults_and_swap_pads)
{
    host.config.players[0].keys[action_up] = SDL_SCANCODE_Z;
    host.config.players[0].pad_choice = "none";
    menu->open(build_main_page(host));
    choose("Controls");
    menu->activate();
    choose("Swap pads");
    menu->activate();  // no pads: exchanges the handles only
    EXPECT_TRUE(host.pads_swapped);
    choose("Player 1");
    menu->activate();
    choose("Reset to defaults");
    menu->activate();
    // Reset undoes the Z bound to Up by restoring default_player_bindings(0).keys, and sets
    // pad_choice back to "auto".
    EXPECT_EQ(host.config.players[0].keys, default_player_bindings(0).keys);
    EXPECT_EQ(host.config.players[0].pad_choice, "auto");
    EXPECT_EQ(value_of("Pad"), "Any pad (none connected)");
}
