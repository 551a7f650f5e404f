// The players' controls. Only the keyboard is read so far: pads stay closed,
// so every player plays on keys.
#include "bindings.h"

#include "host_state.h"

const uint8_t action_bits[player_action_count] = {0x20, 0x10, 0x80, 0x40, 0x04, 0x01,
                                                  0x02, 0x05, 0x03, 0x06, 0x07, 0x00};

uint8_t read_player_controls(host_state& host, int player, const bool* keys, int key_count,
                             pad_reading_t* pad)
{
    const player_bindings& b = host.config.players[player & 1];
    uint8_t byte = 0;
    for (int a = 0; a < action_start; a++) {
        const int key = b.keys[a];
        if (key > 0 && key < key_count && keys[key]) byte |= action_bits[a];
    }
    if (pad) *pad = pad_reading_t{};
    return byte;
}

void assign_pads(host_state& host)
{
    for (SDL_Gamepad*& pad : host.pads) {
        if (pad) SDL_CloseGamepad(pad);
        pad = nullptr;
    }
}
