// The name tables settings.ini uses, through our SDL3-shaped layer, so that the
// file spells keys and pad buttons the way the rest of the host shows them.
#include "input_names.h"

#include <SDL3/SDL.h>

int scancode_from_name(const char* name)
{
    return static_cast<int>(SDL_GetScancodeFromName(name));
}

const char* scancode_name(int scancode)
{
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_SCANCODE_COUNT)
        return "";
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

int pad_button_from_string(const char* name)
{
    return static_cast<int>(SDL_GetGamepadButtonFromString(name));
}

const char* pad_string_for_button(int button)
{
    if (button < 0 || button >= SDL_GAMEPAD_BUTTON_COUNT)
        return nullptr;
    return SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(button));
}

int logical_cpu_cores()
{
    return SDL_GetNumLogicalCPUCores();
}
