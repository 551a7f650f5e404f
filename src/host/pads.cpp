// Which pad each player uses: opening pads from the players' choices, and the
// menu's operations on those choices.
#include "bindings.h"

#include "host_state.h"

#include <utility>
#include <vector>

namespace {

const char* const choice_auto = "auto";
const char* const choice_none = "none";

std::vector<SDL_JoystickID> connected_pads()
{
    std::vector<SDL_JoystickID> ids;
    int count = 0;
    SDL_JoystickID* list = SDL_GetGamepads(&count);
    if (!list)
        return ids;
    for (int i = 0; i < count && list[i] != 0; ++i)
        ids.push_back(list[i]);
    SDL_free(list);
    return ids;
}

std::string guid_text(SDL_GUID guid)
{
    char text[33] = {};
    SDL_GUIDToString(guid, text, sizeof text);
    return text;
}

// Whether a player with this pad choice may take a pad in this pass (1 to 3):
// first the chosen pads, then "auto", then anyone still without a pad.
bool pass_allows(const std::string& choice, int pass, const std::string& guid)
{
    if (choice == choice_none)
        return false;
    if (choice == choice_auto)
        return pass >= 2;
    return pass == 3 || (pass == 1 && guid == choice);
}

}  // namespace

std::string pad_guid_text(SDL_JoystickID id)
{
    return id == 0 ? std::string() : guid_text(SDL_GetGamepadGUIDForID(id));
}

std::string pad_guid_text(SDL_Gamepad* pad)
{
    return pad ? guid_text(SDL_GetJoystickGUID(SDL_GetGamepadJoystick(pad))) : std::string();
}

void assign_pads(host_state& host)
{
    for (SDL_Gamepad*& pad : host.pads) {
        if (pad)
            SDL_CloseGamepad(pad);
        pad = nullptr;
    }
    const std::vector<SDL_JoystickID> ids = connected_pads();
    std::vector<std::string> guids;
    for (SDL_JoystickID id : ids)
        guids.push_back(pad_guid_text(id));
    // A pad is offered once: after a failed open the search goes on to the next.
    std::vector<bool> tried(ids.size(), false);
    for (int pass = 1; pass <= 3; ++pass) {
        for (int p = 0; p < 2; ++p) {
            if (host.pads[p])
                continue;
            const std::string& choice = host.config.players[p].pad_choice;
            for (size_t i = 0; i < ids.size() && !host.pads[p]; ++i) {
                if (tried[i] || !pass_allows(choice, pass, guids[i]))
                    continue;
                tried[i] = true;
                host.pads[p] = SDL_OpenGamepad(ids[i]);
            }
        }
    }
    if (host.pads_swapped && host.pads[0] && host.pads[1])
        std::swap(host.pads[0], host.pads[1]);
}

void cycle_player_pad(host_state& host, int player, int step)
{
    std::vector<std::string> choices{choice_auto};
    for (SDL_JoystickID id : connected_pads())
        choices.push_back(pad_guid_text(id));
    choices.push_back(choice_none);
    const int count = static_cast<int>(choices.size());

    std::string& choice = host.config.players[player & 1].pad_choice;
    int at = 0;
    for (int i = 0; i < count; ++i)
        if (choices[i] == choice) {
            at = i;
            break;
        }
    at = ((at + step) % count + count) % count;
    choice = choices[at];

    // Two players never keep the same chosen pad.
    std::string& other = host.config.players[(player & 1) ^ 1].pad_choice;
    if (at != 0 && at != count - 1 && other == choice)
        other = choice_auto;
    host.settings_dirty = true;
    assign_pads(host);
}

void swap_pads(host_state& host)
{
    auto open_guid = [](SDL_Gamepad* pad) { return pad ? pad_guid_text(pad) : choice_none; };
    const std::string a = open_guid(host.pads[0]);
    const std::string b = open_guid(host.pads[1]);
    if (a != b) {
        host.config.players[0].pad_choice = b;
        host.config.players[1].pad_choice = a;
        // The choices now say who has which pad; an exchange left over from a
        // swap of twins would undo them.
        host.pads_swapped = false;
        host.settings_dirty = true;
        assign_pads(host);
        return;
    }
    // Two pads of one model (or none) cannot be told apart by their choices.
    host.pads_swapped = !host.pads_swapped;
    std::swap(host.pads[0], host.pads[1]);
}
