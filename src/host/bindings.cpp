// The action table and the reading of keys and pads into a player's control byte.
#include "bindings.h"

#include "host_state.h"

// Indexed by player_action. The combined actions are ORs of the single ones: Guard + Punch is 0x04
// | 0x01 = 0x05, and All three is 0x07. Start sets no bit.
const uint8_t action_bits[player_action_count] = {0x20, 0x10, 0x80, 0x40, 0x04, 0x01,
                                                  0x02, 0x05, 0x03, 0x06, 0x07, 0x00};

const char* const action_labels[player_action_count] = {
    "Up",   "Down",          "Left",         "Right",        "Guard",     "Punch",
    "Kick", "Guard + Punch", "Punch + Kick", "Guard + Kick", "All three", "Start"};

namespace {

// Whether a pad slot (a button, 100/101 for a trigger, -1 for none) is pressed.
bool pad_slot_down(SDL_Gamepad* pad, int slot)
{
    // A null pad, or slot -1 (unbound), reads as not pressed.
    if (!pad || slot < 0)
        return false;
    if (slot == pad_left_trigger)
        return SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER) > trigger_threshold;
    if (slot == pad_right_trigger)
        return SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) > trigger_threshold;
    // A slot from settings.ini may name a button no pad has.
    if (slot >= SDL_GAMEPAD_BUTTON_COUNT)
        return false;
    return SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(slot));
}

// Only actions before Start are read. Key 0 means unbound, and a scancode at or past key_count is
// never used as an index into the keyboard array.
uint8_t read_keys(const player_bindings& b, const bool* keys, int key_count)
{
    uint8_t byte = 0;
    if (!keys)
        return byte;
    for (int a = 0; a < action_start; ++a) {
        const int key = b.keys[a];
        if (key > 0 && key < key_count && keys[key])
            byte |= action_bits[a];
    }
    return byte;
}

// The d-pad and the left stick both give directions, whatever the bindings say. An axis must pass
// stick_threshold, and SDL's Y axis is negative upward, so y = -20000 sets Up.
uint8_t read_directions(SDL_Gamepad* pad)
{
    const int x = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX);
    const int y = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY);
    auto button = [pad](SDL_GamepadButton b) { return SDL_GetGamepadButton(pad, b); };
    uint8_t byte = 0;
    if (button(SDL_GAMEPAD_BUTTON_DPAD_UP) || y < -stick_threshold)
        byte |= action_bits[action_up];
    if (button(SDL_GAMEPAD_BUTTON_DPAD_DOWN) || y > stick_threshold)
        byte |= action_bits[action_down];
    if (button(SDL_GAMEPAD_BUTTON_DPAD_LEFT) || x < -stick_threshold)
        byte |= action_bits[action_left];
    if (button(SDL_GAMEPAD_BUTTON_DPAD_RIGHT) || x > stick_threshold)
        byte |= action_bits[action_right];
    return byte;
}

}  // namespace

uint8_t read_player_controls(host_state& host, int player, const bool* keys, int key_count,
                             pad_reading_t* reading)
{
    // player & 1 keeps the index at 0 or 1 for any player number. Keys and pad are ORed into the
    // one byte.
    const player_bindings& b = host.config.players[player & 1];
    uint8_t byte = read_keys(b, keys, key_count);
    pad_reading_t r;
    if (SDL_Gamepad* pad = host.pads[player & 1]) {
        r.view = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_BACK);
        r.left_shoulder = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
        r.right_shoulder = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
        byte |= read_directions(pad);
        if (r.view) {
            // View + a button is a host command, never a move in the game.
            r.start = SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_START);
        } else {
            // Without View, Start and the pad actions come from the player's bindings. Directions
            // were read above, whether View is held or not.
            r.start = pad_slot_down(pad, b.pad[action_start]);
            for (int a = first_pad_action; a < action_start; ++a)
                if (pad_slot_down(pad, b.pad[a]))
                    byte |= action_bits[a];
        }
    }
    // With no open pad, the reading stays all false.
    if (reading)
        *reading = r;
    return byte;
}
