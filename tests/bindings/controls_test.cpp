// Reading the players' keys and pads into their control bytes.
#include "virtual_pads.h"

#include <array>
#include <initializer_list>

namespace {

using keyboard = std::array<bool, SDL_SCANCODE_COUNT>;

// Builds a keyboard state in which only the listed scancodes are held. Each scancode must lie in
// 0..SDL_SCANCODE_COUNT-1, because the array is indexed without a check.
keyboard keys_down(std::initializer_list<int> scancodes)
{
    // Value-initialized, so every key starts released.
    keyboard k{};
    for (int s : scancodes)
        k[s] = true;
    return k;
}

// Each combined action's bits are the OR of its single actions. For example, Guard + Punch is 0x04
// | 0x01 = 0x05 and All three is 0x07. Start has no bit in the byte.
TEST(bindings_actions, bits_and_labels_follow_the_action_order)
{
    const uint8_t bits[] = {0x20, 0x10, 0x80, 0x40, 0x04, 0x01, 0x02, 0x05, 0x03, 0x06, 0x07, 0};
    const char* labels[] = {"Up",           "Down",         "Left",         "Right",
                            "Guard",        "Punch",        "Kick",         "Guard + Punch",
                            "Punch + Kick", "Guard + Kick", "All three",    "Start"};
    // Checks every action index, so a reordering of the actions, bits or labels fails at the first
    // index that moved, and the streamed a names that index.
    for (int a = 0; a < player_action_count; ++a) {
        EXPECT_EQ(action_bits[a], bits[a]) << a;
        EXPECT_STREQ(action_labels[a], labels[a]) << a;
    }
}

TEST(bindings_keys, bound_keys_set_their_actions_bits)
{
    host_state host;
    host.config = default_settings(4, false);
    // Player 2's all-three on Space.
    host.config.players[1].keys[action_all_three] = SDL_SCANCODE_SPACE;
    struct row {
        std::initializer_list<int> down;
        // Expected bytes combine by OR. Up, Z and X give 0x20 | 0x04 | 0x01 = 0x25. Player 2's J,
        // K, B and M give 0x80 | 0x10 | 0x04 | 0x02 = 0x96.
        uint8_t player1, player2;
    } const rows[] = {
        {{}, 0, 0},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_Z, SDL_SCANCODE_X}, 0x25, 0},
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_C}, 0x82, 0},
        {{SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT}, 0x50, 0},
        {{SDL_SCANCODE_I, SDL_SCANCODE_L, SDL_SCANCODE_N}, 0, 0x61},
        {{SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_B, SDL_SCANCODE_M}, 0, 0x96},
        {{SDL_SCANCODE_SPACE}, 0, 0x07},
        // The start keys set no bit here: the frame loop times the start bit.
        {{SDL_SCANCODE_1, SDL_SCANCODE_2}, 0, 0},
        // Scancode 0 means unbound, even when the state says it is down.
        {{0}, 0, 0},
    };
    // Both players read the same keyboard in each row, so a key bound for one player must leave
    // the other player's byte at 0. This host has no pads assigned, and the pad reading passed is
    // null.
    for (const row& r : rows) {
        const keyboard k = keys_down(r.down);
        EXPECT_EQ(read_player_controls(host, 0, k.data(), int(k.size()), nullptr), r.player1);
        EXPECT_EQ(read_player_controls(host, 1, k.data(), int(k.size()), nullptr), r.player2);
    }
}

// Bindings outside 0..count-1 must be skipped rather than read. Punch at 600 lies past the end of
// the array, and kick at -3 lies before it.
TEST(bindings_keys, keys_beyond_the_state_are_never_read)
{
    host_state host;
    host.config = default_settings(4, false);
    host.config.players[0].keys[action_punch] = 600;  // from a hand-edited settings.ini
    host.config.players[0].keys[action_kick] = -3;
    const keyboard k = keys_down({SDL_SCANCODE_Z});
    // Z is scancode 29, so a state of 30 entries includes it and guard reads as 0x04, while a
    // state of 29 entries stops just short of it.
    EXPECT_EQ(read_player_controls(host, 0, k.data(), 30, nullptr), 0x04);
    EXPECT_EQ(read_player_controls(host, 0, k.data(), 29, nullptr), 0);
    // A null state with a count of 0 reads no key at all.
    EXPECT_EQ(read_player_controls(host, 0, nullptr, 0, nullptr), 0);
}

// Fixture with one pad attached and assigned. SetUp asserts that player 1 holds the pad and player
// 2 has none before any test body runs.
class bindings_pad : public with_pads {
protected:
    virtual_pad pad;

    void SetUp() override
    {
        with_pads::SetUp();
        pad = attach(0x045E, 0x028E, "Model A");
        assign_pads(host);
        ASSERT_EQ(id_of(host.pads[0]), pad.id);
        ASSERT_EQ(host.pads[1], nullptr);
    }

    // Reads with every key released, so the byte comes from the pad alone, and r receives the
    // pad's extra flags.
    uint8_t read(pad_reading_t& r, int player = 0)
    {
        const keyboard none{};
        return read_player_controls(host, player, none.data(), int(none.size()), &r);
    }
};

TEST_F(bindings_pad, stick_and_d_pad_move_with_strict_thresholds)
{
    // A stick axis counts only past 12000 in either direction: 12000 reads as nothing and 12001 as
    // a direction. Negative Y is up (0x20) and negative X is left (0x80).
    struct row {
        int axis, value;
        uint8_t bits;
    } const rows[] = {
        {SDL_GAMEPAD_AXIS_LEFTY, -12000, 0},    {SDL_GAMEPAD_AXIS_LEFTY, -12001, 0x20},
        {SDL_GAMEPAD_AXIS_LEFTY, 12000, 0},     {SDL_GAMEPAD_AXIS_LEFTY, 12001, 0x10},
        {SDL_GAMEPAD_AXIS_LEFTX, -12000, 0},    {SDL_GAMEPAD_AXIS_LEFTX, -32768, 0x80},
        {SDL_GAMEPAD_AXIS_LEFTX, 12000, 0},     {SDL_GAMEPAD_AXIS_LEFTX, 12001, 0x40},
        // The right stick moves nothing.
        {SDL_GAMEPAD_AXIS_RIGHTX, -32768, 0},   {SDL_GAMEPAD_AXIS_RIGHTY, 32767, 0},
    };
    for (const row& r : rows) {
        axis(pad, r.axis, r.value);
        pad_reading_t reading;
        EXPECT_EQ(read(reading), r.bits) << r.axis << " at " << r.value;
        // Recentred after each row, so the next row starts with no direction held.
        axis(pad, r.axis, 0);
    }
    struct dpad {
        int button;
        uint8_t bits;
    } const dpads[] = {
        {SDL_GAMEPAD_BUTTON_DPAD_UP, 0x20},
        {SDL_GAMEPAD_BUTTON_DPAD_DOWN, 0x10},
        {SDL_GAMEPAD_BUTTON_DPAD_LEFT, 0x80},
        {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, 0x40},
    };
    for (const dpad& d : dpads) {
        button(pad, d.button, true);
        pad_reading_t reading;
        EXPECT_EQ(read(reading), d.bits) << d.button;
        button(pad, d.button, false);
    }
    // D-pad and stick together, and the keyboard on top.
    button(pad, SDL_GAMEPAD_BUTTON_DPAD_UP, true);
    axis(pad, SDL_GAMEPAD_AXIS_LEFTX, 20000);
    const keyboard k = keys_down({SDL_SCANCODE_X});
    // With nullptr as the reading, the pad still counts. D-pad up 0x20, stick right 0x40 and the X
    // key's punch 0x01 join by OR into 0x61.
    EXPECT_EQ(read_player_controls(host, 0, k.data(), int(k.size()), nullptr), 0x61);
    // Player 2 has no pad: only keys count for them.
    pad_reading_t reading;
    // Index 1 is player 2, who holds no pad, so both the byte and every reading flag stay empty.
    EXPECT_EQ(read(reading, 1), 0);
    EXPECT_FALSE(reading.view || reading.start || reading.left_shoulder);
}

TEST_F(bindings_pad, default_buttons_and_triggers_press_their_actions)
{
    struct row {
        int button;  // or a trigger slot: 100, 101
        uint8_t bits;
        bool start, left_shoulder, right_shoulder;
    } const rows[] = {
        {SDL_GAMEPAD_BUTTON_WEST, 0x04, false, false, false},
        {SDL_GAMEPAD_BUTTON_SOUTH, 0x01, false, false, false},
        {SDL_GAMEPAD_BUTTON_EAST, 0x02, false, false, false},
        {SDL_GAMEPAD_BUTTON_NORTH, 0x05, false, false, false},
        {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, 0x03, false, false, true},
        {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, 0x06, false, true, false},
        {pad_right_trigger, 0x07, false, false, false},
        {pad_left_trigger, 0, false, false, false},  // unbound by default
        {SDL_GAMEPAD_BUTTON_START, 0, true, false, false},
        {SDL_GAMEPAD_BUTTON_LEFT_STICK, 0, false, false, false},
    };
    for (const row& r : rows) {
        // The slots pad_left_trigger and pad_right_trigger are not buttons, so they are mapped to
        // their axes; -1 marks a real button.
        const int trigger = r.button == pad_left_trigger    ? SDL_GAMEPAD_AXIS_LEFT_TRIGGER
                            : r.button == pad_right_trigger ? SDL_GAMEPAD_AXIS_RIGHT_TRIGGER
                                                            : -1;
        if (trigger >= 0)
            axis(pad, trigger, 32767);
        else
            button(pad, r.button, true);
        pad_reading_t reading;
        // Shoulders set their own flags besides their action bits. The right shoulder gives 0x03
        // and right_shoulder, the left gives 0x06 and left_shoulder. Start gives only the start
        // flag.
        EXPECT_EQ(read(reading), r.bits) << r.button;
        EXPECT_EQ(reading.start, r.start) << r.button;
        EXPECT_EQ(reading.left_shoulder, r.left_shoulder) << r.button;
        EXPECT_EQ(reading.right_shoulder, r.right_shoulder) << r.button;
        EXPECT_FALSE(reading.view);
        // Released again, so each row is read on its own.
        if (trigger >= 0)
            axis(pad, trigger, 0);
        else
            button(pad, r.button, false);
    }
}

// A trigger counts only strictly above 16000, about half of 32767: 16000 reads as released and
// 16001 as pulled.
TEST_F(bindings_pad, a_trigger_counts_only_when_pulled_past_half)
{
    player_bindings& b = host.config.players[0];
    b.pad[action_guard] = pad_left_trigger;
    b.pad[action_start] = pad_right_trigger;
    // Unbinding all-three keeps the right trigger from adding 0x07, so its pull shows only as
    // start.
    b.pad[action_all_three] = -1;
    pad_reading_t reading;
    axis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16000);
    axis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 16000);
    EXPECT_EQ(read(reading), 0);
    EXPECT_FALSE(reading.start);
    axis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 16001);
    axis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 16001);
    EXPECT_EQ(read(reading), 0x04);
    EXPECT_TRUE(reading.start);
    // The Start button no longer starts once start is bound elsewhere.
    axis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 0);
    button(pad, SDL_GAMEPAD_BUTTON_START, true);
    // Start is bound to the right trigger, so the Start button gives neither a bit nor the start
    // flag.
    EXPECT_EQ(read(reading), 0x04);
    EXPECT_FALSE(reading.start);
    b.pad[action_start] = -1;
    // With start unbound, the Start button still gives nothing: start comes only from its binding.
    EXPECT_EQ(read(reading), 0x04);
    EXPECT_FALSE(reading.start);
    // A slot naming a button no pad has reads as released.
    b.pad[action_punch] = 57;
    // Guard from the left trigger stays 0x04, and the unknown punch slot adds nothing.
    EXPECT_EQ(read(reading), 0x04);
}

TEST_F(bindings_pad, view_held_suppresses_action_buttons_but_not_directions)
{
    button(pad, SDL_GAMEPAD_BUTTON_SOUTH, true);
    button(pad, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, true);
    axis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767);
    button(pad, SDL_GAMEPAD_BUTTON_DPAD_DOWN, true);
    pad_reading_t reading;
    // Without View, the bits OR together: 0x10 | 0x01 | 0x06 | 0x07 = 0x17.
    EXPECT_EQ(read(reading), 0x10 | 0x01 | 0x06 | 0x07);
    EXPECT_FALSE(reading.view);

    button(pad, SDL_GAMEPAD_BUTTON_BACK, true);
    // With View (Back) held, only the direction 0x10 survives. left_shoulder still reports the
    // held button, so the shoulder flags follow the buttons, not the action bits.
    EXPECT_EQ(read(reading), 0x10);
    EXPECT_TRUE(reading.view);
    EXPECT_TRUE(reading.left_shoulder);
    EXPECT_FALSE(reading.right_shoulder);
    EXPECT_FALSE(reading.start);

    // With View held, start is the Start button whatever start is bound to.
    host.config.players[0].pad[action_start] = SDL_GAMEPAD_BUTTON_SOUTH;
    // The comma operator runs the read first, then tests the start flag it wrote. South is down,
    // but with View held only the Start button counts.
    EXPECT_FALSE((read(reading), reading.start));
    button(pad, SDL_GAMEPAD_BUTTON_START, true);
    EXPECT_TRUE((read(reading), reading.start));
    button(pad, SDL_GAMEPAD_BUTTON_BACK, false);
    // Releasing View brings back every action bit.
    EXPECT_EQ(read(reading), 0x10 | 0x01 | 0x06 | 0x07);
    EXPECT_TRUE(reading.start);  // now through the binding: A is down
}

} // namespace
