// What the menu shows for a binding or a pad choice.
#include "bindings.h"

#include "host_state.h"

namespace {

// One row of the label table: a pad slot as the bindings store it (-1 unbound, the two trigger
// slots, or an SDL button number) and the text the menu shows for it.
struct pad_slot_name_t {
    int slot;
    const char* text;
};

// Xbox-style labels, which most players know, in place of SDL's names.
constexpr pad_slot_name_t pad_slot_names[] = {
    {-1, "-"},
    {SDL_GAMEPAD_BUTTON_SOUTH, "A"},
    {SDL_GAMEPAD_BUTTON_EAST, "B"},
    {SDL_GAMEPAD_BUTTON_WEST, "X"},
    {SDL_GAMEPAD_BUTTON_NORTH, "Y"},
    {SDL_GAMEPAD_BUTTON_BACK, "View"},
    {SDL_GAMEPAD_BUTTON_START, "Start"},
    {SDL_GAMEPAD_BUTTON_LEFT_STICK, "Left stick press"},
    {SDL_GAMEPAD_BUTTON_RIGHT_STICK, "Right stick press"},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, "LB"},
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, "RB"},
    {SDL_GAMEPAD_BUTTON_DPAD_UP, "D-pad up"},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, "D-pad down"},
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, "D-pad left"},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, "D-pad right"},
    {pad_left_trigger, "LT"},
    {pad_right_trigger, "RT"},
};

}  // namespace

// Both an out-of-range slot and an unbound key (0) show "-"; any other stored number is passed to
// SDL as a scancode for its name.
std::string key_binding_text(const host_state& host, int player, int action)
{
    if (!valid_binding_slot(player, action))
        return "-";
    const int key = host.config.players[player].keys[action];
    if (key == 0)
        return "-";
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(key));
}

// The label table is searched first, so -1 shows "-" and the trigger slots show LT and RT. A
// button the table lacks falls back to SDL's own string. A slot outside SDL's button range, or one
// SDL gives no string for, shows "?".
std::string pad_binding_text(const host_state& host, int player, int action)
{
    if (!valid_binding_slot(player, action))
        return "-";
    const int slot = host.config.players[player].pad[action];
    for (const pad_slot_name_t& n : pad_slot_names)
        if (n.slot == slot)
            return n.text;
    const char* name = slot >= 0 && slot < SDL_GAMEPAD_BUTTON_COUNT
                           ? SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(slot))
                           : nullptr;
    return name ? name : "?";
}

// pad_choice is "none", "auto" or anything else, which counts as one chosen pad. Whether a pad is
// open in host.pads decides if a name is shown: "auto" with an open pad that SDL names as empty
// gives "Any pad: Gamepad". Players other than 0 and 1 get "".
std::string pad_choice_text(const host_state& host, int player)
{
    if (player != 0 && player != 1)
        return "";
    const std::string& choice = host.config.players[player].pad_choice;
    SDL_Gamepad* pad = host.pads[player];
    std::string name;
    if (pad) {
        const char* n = SDL_GetGamepadName(pad);
        name = n && *n ? n : "Gamepad";
    }
    if (choice == "none")
        return "None";
    if (choice == "auto")
        return pad ? "Any pad: " + name : "Any pad (none connected)";
    return pad ? name : "Chosen pad (not connected)";
}

std::string first_player_pad_text(const host_state& host)
{
    return pad_choice_text(host, 0);
}

std::string second_player_pad_text(const host_state& host)
{
    return pad_choice_text(host, 1);
}

std::string player_pad_text(const host_state& host, int player)
{
    return pad_choice_text(host, player);
}
