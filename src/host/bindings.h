#pragma once
// The players' controls: reading the bound keys (and, later, pads) into the
// players' control bytes, and choosing which pad each player uses.
#include "settings.h"

#include <cstdint>

struct host_state;

// The bits an action sets in its player's control byte (start sets none: its
// bit in byte 0 goes through the frame loop's timers).
extern const uint8_t action_bits[player_action_count];

enum { action_start = 11 };

// What a player's pad asks of the frame loop on this frame.
struct pad_reading_t {
    bool start = false;       // the start binding (or, with View held, the Start button) is down
    bool view = false;        // View is held
    bool left_shoulder = false;
    bool right_shoulder = false;
};

// The player's control byte from the keyboard state (keys of actions 0 to 10)
// and the player's open pad, before the active-low inversion.
uint8_t read_player_controls(host_state& host, int player, const bool* keys, int key_count,
                             pad_reading_t* pad);

// Closes both players' pads and opens them again from their pad choices.
void assign_pads(host_state& host);
