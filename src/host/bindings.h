#pragma once
// The players' controls: the twelve actions, reading keys and pads into the
// players' control bytes, which pad each player uses, rebinding through the
// menu's capture, and the texts the menu shows for all of it.
#include "settings.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

struct host_state;

enum player_action {
    action_up,
    action_down,
    action_left,
    action_right,
    action_guard,
    action_punch,
    action_kick,
    action_guard_punch,
    action_punch_kick,
    action_guard_kick,
    action_all_three,
    action_start,
};

static_assert(int(first_pad_action) == int(action_guard));

// The bits an action sets in its player's control byte (start sets none: its
// bit in byte 0 goes through the frame loop's timers).
extern const uint8_t action_bits[player_action_count];
// The action's name in the menu.
extern const char* const action_labels[player_action_count];

// Player 0 or 1 and one of the twelve actions.
inline bool valid_binding_slot(int player, int action)
{
    return (player == 0 || player == 1) && action >= 0 && action < player_action_count;
}

// A stick counts as pushed beyond this, a trigger as pulled beyond the other.
enum { stick_threshold = 12000, trigger_threshold = 16000 };

// What a player's pad asks of the frame loop on this frame.
struct pad_reading_t {
    bool start = false;       // the start binding (or, with View held, the Start button) is down
    bool view = false;        // View is held
    bool left_shoulder = false;
    bool right_shoulder = false;
};

// The player's control byte from the keyboard state (keys of actions 0 to 10)
// and the player's open pad, before the active-low inversion. `keys` is indexed
// by scancode and holds `key_count` entries. `pad`, when given, receives what
// the frame loop needs for start, coin and the View combinations.
uint8_t read_player_controls(host_state& host, int player, const bool* keys, int key_count,
                             pad_reading_t* pad);

// Closes both players' pads and opens them again from their pad choices.
void assign_pads(host_state& host);
// Steps the player's pad choice through "auto", the connected pads and "none".
void cycle_player_pad(host_state& host, int player, int step);
// Player 1 takes player 2's pad and the other way round.
void swap_pads(host_state& host);
// The player's default keys and pad buttons, and any free pad.
void reset_player_controls(host_state& host, int player);

// The GUID text of a connected pad, or of an open one; "" when there is none.
std::string pad_guid_text(SDL_JoystickID id);
std::string pad_guid_text(SDL_Gamepad* pad);

// Rebinding: these hand the menu a prompt and a handler (host_state::capture);
// the menu passes events to the handler until it returns true.
void capture_key_binding(host_state& host, int player, int action);
void capture_pad_binding(host_state& host, int player, int action);
// The handlers: true when the capture is over.
bool capture_key(host_state& host, int player, int action, const SDL_Event& event);
bool capture_pad_button(host_state& host, int player, int action, const SDL_Event& event);

// Texts for the menu's rows.
std::string key_binding_text(const host_state& host, int player, int action);
std::string pad_binding_text(const host_state& host, int player, int action);
std::string pad_choice_text(const host_state& host, int player);
std::string first_player_pad_text(const host_state& host);
std::string second_player_pad_text(const host_state& host);
std::string player_pad_text(const host_state& host, int player);
