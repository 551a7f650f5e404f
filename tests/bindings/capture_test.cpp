// Rebinding through the menu's capture, and the texts shown for bindings.
#include "bindings.h"
#include "host_state.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from a fresh host with the default settings; the tests rely on settings_dirty
// starting out false.
struct fresh_host {
    host_state host;
    fresh_host() { host.config = default_settings(4, false); }
};

// A key-down event for the given scancode, with every other field zeroed.
SDL_Event key_down(int scancode)
{
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_Scancode(scancode);
    e.key.down = true;
    return e;
}

SDL_Event key_up(int scancode)
{
    // Built from key_down, so only the type and the down flag differ.
    SDL_Event e = key_down(scancode);
    e.type = SDL_EVENT_KEY_UP;
    e.key.down = false;
    return e;
}

SDL_Event pad_button(int button, bool down = true)
{
    SDL_Event e{};
    e.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
    // All pad events come from instance 7.
    e.gbutton.which = 7;
    e.gbutton.button = Uint8(button);
    e.gbutton.down = down;
    return e;
}

SDL_Event pad_axis(int axis, int value)
{
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    e.gaxis.which = 7;
    e.gaxis.axis = Uint8(axis);
    e.gaxis.value = Sint16(value);
    return e;
}

TEST(bindings_capture, key_capture_prompts_and_binds_through_its_handler)
{
    fresh_host f;
    // Player index 1 appears as "player 2" in the prompt, and the handler returns true once the
    // capture ends.
    capture_key_binding(f.host, 1, action_guard_punch);
    EXPECT_EQ(f.host.capture.prompt,
              "Press a key for Guard + Punch (player 2). Backspace clears it, Esc keeps it.");
    ASSERT_TRUE(f.host.capture.handler);
    EXPECT_TRUE(f.host.capture.handler(key_down(SDL_SCANCODE_Q)));
    EXPECT_EQ(f.host.config.players[1].keys[action_guard_punch], SDL_SCANCODE_Q);
    EXPECT_TRUE(f.host.settings_dirty);

    capture_key_binding(f.host, 0, action_up);
    EXPECT_EQ(f.host.capture.prompt,
              "Press a key for Up (player 1). Backspace clears it, Esc keeps it.");
}

TEST(bindings_capture, hot_and_system_keys_and_other_events_keep_the_capture_going)
{
    fresh_host f;
    const settings before = f.host.config;
    // Hot keys, system keys, a key release, an out-of-range scancode and pad events must all be
    // rejected while a key is being captured.
    const SDL_Event ignored[] = {
        key_down(SDL_SCANCODE_P),   key_down(SDL_SCANCODE_TAB), key_down(SDL_SCANCODE_F3),
        key_down(SDL_SCANCODE_F5),  key_down(SDL_SCANCODE_F6),  key_down(SDL_SCANCODE_F9),
        key_down(SDL_SCANCODE_F11), key_down(SDL_SCANCODE_F12), key_down(SDL_SCANCODE_5),
        key_down(SDL_SCANCODE_6),   key_down(SDL_SCANCODE_F2),  key_down(SDL_SCANCODE_9),
        key_up(SDL_SCANCODE_Q),     key_down(SDL_SCANCODE_COUNT),
        pad_button(SDL_GAMEPAD_BUTTON_SOUTH), pad_button(SDL_GAMEPAD_BUTTON_EAST, false),
        pad_axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767),
    };
    // The streamed type and scancode name the failing event in the test output.
    for (const SDL_Event& e : ignored)
        EXPECT_FALSE(capture_key(f.host, 0, action_punch, e)) << e.type << " " << e.key.scancode;
    // A rejected event changes neither player's keys and does not mark the settings dirty.
    EXPECT_EQ(f.host.config.players[0].keys, before.players[0].keys);
    EXPECT_EQ(f.host.config.players[1].keys, before.players[1].keys);
    EXPECT_FALSE(f.host.settings_dirty);
}

TEST(bindings_capture, pad_b_or_view_leaves_a_key_capture_unchanged)
{
    // A player with only a pad in hand cannot reach Esc.
    for (int button : {SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_BACK}) {
        fresh_host f;
        capture_key_binding(f.host, 0, action_kick);
        // B or View ends the capture (true), while kick keeps its default C and the pad bindings
        // stay as they were.
        EXPECT_TRUE(f.host.capture.handler(pad_button(button))) << button;
        EXPECT_EQ(f.host.config.players[0].keys[action_kick], SDL_SCANCODE_C);
        EXPECT_EQ(f.host.config.players[0].pad, default_player_bindings(0).pad);
        EXPECT_FALSE(f.host.settings_dirty);
    }
}

TEST(bindings_capture, backspace_unbinds_and_a_key_moves_off_every_other_slot)
{
    fresh_host f;
    // Backspace ends the capture and sets the slot to 0, which the binding texts show as "-".
    EXPECT_TRUE(capture_key(f.host, 0, action_kick, key_down(SDL_SCANCODE_BACKSPACE)));
    EXPECT_EQ(f.host.config.players[0].keys[action_kick], 0);
    // Unbinding leaves every other slot alone.
    EXPECT_EQ(f.host.config.players[0].keys[action_all_three], 0);
    EXPECT_EQ(f.host.config.players[0].keys[action_punch], SDL_SCANCODE_X);

    // Player 2's punch on X takes it from player 1's punch.
    f.host.settings_dirty = false;
    EXPECT_TRUE(capture_key(f.host, 1, action_punch, key_down(SDL_SCANCODE_X)));
    EXPECT_EQ(f.host.config.players[1].keys[action_punch], SDL_SCANCODE_X);
    // Keys are taken across players: player 1's punch loses X.
    EXPECT_EQ(f.host.config.players[0].keys[action_punch], 0);
    EXPECT_TRUE(f.host.settings_dirty);

    // Within one player too: Up moved to the kick slot leaves up unbound.
    EXPECT_TRUE(capture_key(f.host, 0, action_kick, key_down(SDL_SCANCODE_UP)));
    EXPECT_EQ(f.host.config.players[0].keys[action_kick], SDL_SCANCODE_UP);
    EXPECT_EQ(f.host.config.players[0].keys[action_up], 0);
    // Binding a key to the slot that has it already changes nothing else.
    EXPECT_TRUE(capture_key(f.host, 0, action_kick, key_down(SDL_SCANCODE_UP)));
    EXPECT_EQ(f.host.config.players[0].keys[action_kick], SDL_SCANCODE_UP);
}

TEST(bindings_capture, pad_capture_prompts_and_view_keeps_the_button)
{
    fresh_host f;
    capture_pad_binding(f.host, 0, action_all_three);
    EXPECT_EQ(f.host.capture.prompt,
              "Press a pad button for All three (player 1). View or Esc keeps it.");
    ASSERT_TRUE(f.host.capture.handler);
    // View ends a pad capture without any change, so all three keeps its default right trigger and
    // settings_dirty stays false.
    EXPECT_TRUE(f.host.capture.handler(pad_button(SDL_GAMEPAD_BUTTON_BACK)));
    EXPECT_EQ(f.host.config.players[0].pad[action_all_three], pad_right_trigger);
    EXPECT_FALSE(f.host.settings_dirty);

    // The directions have no pad slot to capture.
    f.host.capture = {};
    capture_pad_binding(f.host, 0, action_left);
    // Capturing a direction leaves no handler set.
    EXPECT_FALSE(f.host.capture.handler);
}

TEST(bindings_capture, pad_capture_takes_buttons_and_triggers_pulled_past_half)
{
    // Each row starts from fresh defaults and gives the event, whether capture_pad_button accepts
    // it, and the all-three slot afterwards.
    struct row {
        SDL_Event event;
        bool done;
        int slot;  // the all-three slot afterwards
    } const rows[] = {
        {pad_axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 16000), false, pad_right_trigger},
        {pad_axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16000), false, pad_right_trigger},
        {pad_axis(SDL_GAMEPAD_AXIS_RIGHTX, 32767), false, pad_right_trigger},
        {pad_axis(SDL_GAMEPAD_AXIS_LEFTY, 32767), false, pad_right_trigger},
        {pad_button(SDL_GAMEPAD_BUTTON_SOUTH, false), false, pad_right_trigger},
        {key_down(SDL_SCANCODE_Q), false, pad_right_trigger},
        {key_down(SDL_SCANCODE_BACKSPACE), false, pad_right_trigger},
        {pad_axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16001), true, pad_left_trigger},
        {pad_axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767), true, pad_right_trigger},
        {pad_button(SDL_GAMEPAD_BUTTON_LEFT_STICK), true, SDL_GAMEPAD_BUTTON_LEFT_STICK},
        {pad_button(SDL_GAMEPAD_BUTTON_DPAD_UP), true, SDL_GAMEPAD_BUTTON_DPAD_UP},
    };
    // Triggers count only above 16000: 16000 is rejected and 16001 is taken. Stick axes, button
    // releases and key events are rejected and leave the default right trigger in place.
    for (const row& r : rows) {
        fresh_host f;
        // settings_dirty must match exactly whether the event was accepted.
        EXPECT_EQ(capture_pad_button(f.host, 0, action_all_three, r.event), r.done) << r.event.type;
        EXPECT_EQ(f.host.config.players[0].pad[action_all_three], r.slot) << r.event.type;
        EXPECT_EQ(f.host.settings_dirty, r.done);
    }
}

TEST(bindings_capture, a_pad_button_moves_off_the_players_other_actions_only)
{
    fresh_host f;
    // A (punch) to start: punch loses it, player 2's punch keeps it.
    EXPECT_TRUE(capture_pad_button(f.host, 0, action_start, pad_button(SDL_GAMEPAD_BUTTON_SOUTH)));
    EXPECT_EQ(f.host.config.players[0].pad[action_start], SDL_GAMEPAD_BUTTON_SOUTH);
    // -1 marks an unbound pad slot.
    EXPECT_EQ(f.host.config.players[0].pad[action_punch], -1);
    EXPECT_EQ(f.host.config.players[1].pad, default_player_bindings(1).pad);
    // The right trigger from all three to guard.
    EXPECT_TRUE(capture_pad_button(f.host, 0, action_guard,
                                   pad_axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 20000)));
    EXPECT_EQ(f.host.config.players[0].pad[action_guard], pad_right_trigger);
    EXPECT_EQ(f.host.config.players[0].pad[action_all_three], -1);
    // Direction slots are never touched, even when one holds the same value.
    f.host.config.players[0].pad[action_up] = SDL_GAMEPAD_BUTTON_NORTH;
    // North is cleared from guard + punch but not from up, which the test set to North by hand.
    EXPECT_TRUE(capture_pad_button(f.host, 0, action_kick, pad_button(SDL_GAMEPAD_BUTTON_NORTH)));
    EXPECT_EQ(f.host.config.players[0].pad[action_up], SDL_GAMEPAD_BUTTON_NORTH);
    EXPECT_EQ(f.host.config.players[0].pad[action_guard_punch], -1);
}

TEST(bindings_texts, key_texts_are_sdl_names_or_a_dash)
{
    fresh_host f;
    // Player 2's kick is unbound by hand to check the "-" text.
    f.host.config.players[1].keys[action_kick] = 0;
    EXPECT_EQ(key_binding_text(f.host, 0, action_up), "Up");
    EXPECT_EQ(key_binding_text(f.host, 0, action_guard), "Z");
    EXPECT_EQ(key_binding_text(f.host, 0, action_start), "1");
    EXPECT_EQ(key_binding_text(f.host, 1, action_kick), "-");
    // All three has no default key for player 2, so it shows "-" as well.
    EXPECT_EQ(key_binding_text(f.host, 1, action_all_three), "-");
}

TEST(bindings_texts, pad_texts_use_pad_labels)
{
    struct row {
        int slot;
        const char* text;
    } const rows[] = {
        {-1, "-"},
        {0, "A"},
        {1, "B"},
        {2, "X"},
        {3, "Y"},
        {4, "View"},
        {5, "guide"},  // no label of ours: SDL's name
        {6, "Start"},
        {7, "Left stick press"},
        {8, "Right stick press"},
        {9, "LB"},
        {10, "RB"},
        {11, "D-pad up"},
        {12, "D-pad down"},
        {13, "D-pad left"},
        {14, "D-pad right"},
        {100, "LT"},
        {101, "RT"},
        {57, "?"},
        {-7, "?"},
    };
    fresh_host f;
    for (const row& r : rows) {
        // Values 0 to 14 show the pad labels, except 5, which falls back to SDL's name; 100 and
        // 101 show the triggers, and any other value shows "?".
        f.host.config.players[1].pad[action_punch] = r.slot;
        EXPECT_EQ(pad_binding_text(f.host, 1, action_punch), r.text) << r.slot;
    }
}

} // namespace
