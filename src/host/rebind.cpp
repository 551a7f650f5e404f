// Changing bindings from the menu: the key and pad-button captures, and the
// return to a player's defaults.
#include "bindings.h"

#include "host_state.h"
#include "kept_keys.h"

#include <algorithm>

namespace {

// The label is appended after what, and any player other than 0 reads as player 2.
std::string capture_prompt(const char* what, int player, int action, const char* tail)
{
    return std::string(what) + action_labels[action] +
           (player == 0 ? " (player 1)" : " (player 2)") + tail;
}

}  // namespace

void capture_key_binding(host_state& host, int player, int action)
{
    if (!valid_binding_slot(player, action))
        return;
    host.capture.prompt = capture_prompt("Press a key for ", player, action,
                                         ". Backspace clears it, Esc keeps it.");
    // The lambda holds host by reference, so host must outlive the capture; player and action are
    // fixed when the capture starts.
    host.capture.handler = [&host, player, action](const SDL_Event& event) {
        return capture_key(host, player, action, event);
    };
}

void capture_pad_binding(host_state& host, int player, int action)
{
    // Only actions from first_pad_action on have pad slots; other requests leave the capture
    // unchanged.
    if (!valid_binding_slot(player, action) || action < first_pad_action)
        return;
    host.capture.prompt =
        capture_prompt("Press a pad button for ", player, action, ". View or Esc keeps it.");
    host.capture.handler = [&host, player, action](const SDL_Event& event) {
        return capture_pad_button(host, player, action, event);
    };
}

// Returns true when a key was bound or cleared, and for pad B or View, which leave the binding as
// it was. Any other event, and any refused key, returns false.
bool capture_key(host_state& host, int player, int action, const SDL_Event& event)
{
    // Someone holding only a pad must be able to leave too: B or View keeps the key.
    if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN)
        return event.gbutton.button == SDL_GAMEPAD_BUTTON_EAST ||
               event.gbutton.button == SDL_GAMEPAD_BUTTON_BACK;
    if (event.type != SDL_EVENT_KEY_DOWN || !valid_binding_slot(player, action))
        return false;
    int key = event.key.scancode;
    // Backspace becomes 0, an empty slot; the de-duplication below skips 0, so clearing one slot
    // never clears others.
    if (key == SDL_SCANCODE_BACKSPACE)
        key = 0;
    if (key < 0 || key >= SDL_SCANCODE_COUNT)
        return false;
    // Keys the program keeps for itself are refused and the capture goes on.
    if (key_kept_by_program(key))
        return false;
    // A key drives one action of one player.
    if (key != 0)
        for (player_bindings& b : host.config.players)
            std::replace(b.keys.begin(), b.keys.end(), key, 0);
    // After the replace across both players, the key sits only in this slot: binding a key for
    // player 2 removes it from player 1's list.
    host.config.players[player].keys[action] = key;
    host.settings_dirty = true;
    return true;
}

bool capture_pad_button(host_state& host, int player, int action, const SDL_Event& event)
{
    int button;
    if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
        if (event.gbutton.button == SDL_GAMEPAD_BUTTON_BACK)
            return true;  // View keeps the binding
        button = event.gbutton.button;
    } else if (event.type == SDL_EVENT_GAMEPAD_AXIS_MOTION &&
               (event.gaxis.axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER ||
                event.gaxis.axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) &&
               event.gaxis.value > trigger_threshold) {
        // Triggers arrive as axes, so a pull past trigger_threshold is turned into the
        // pad_left_trigger or pad_right_trigger code.
        button = event.gaxis.axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER ? pad_left_trigger
                                                                    : pad_right_trigger;
    } else {
        return false;
    }
    // Checked after decoding, so unrelated events and invalid slots both return false.
    if (!valid_binding_slot(player, action) || action < first_pad_action)
        return false;
    // A button drives one action of its player; the other player's pad is their own.
    auto& pad = host.config.players[player].pad;
    // Only this player's pad slots from first_pad_action on are searched; a duplicate becomes -1,
    // unbound.
    std::replace(pad.begin() + first_pad_action, pad.end(), button, -1);
    pad[action] = button;
    host.settings_dirty = true;
    return true;
}

void reset_player_controls(host_state& host, int player)
{
    if (player != 0 && player != 1)
        return;
    player_bindings& mine = host.config.players[player];
    // The defaults replace every binding of this player; player ^ 1 below is the other player, who
    // loses any key the defaults now use.
    mine = default_player_bindings(player);
    for (int& key : host.config.players[player ^ 1].keys)
        if (key != 0 && std::find(mine.keys.begin(), mine.keys.end(), key) != mine.keys.end())
            key = 0;
    host.settings_dirty = true;
    assign_pads(host);
}
