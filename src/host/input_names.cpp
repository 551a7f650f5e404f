// SDL's name tables. Scancodes, pad button numbers and their names are the same
// on the SDL2 underneath as on the SDL3-shaped calls the rest of the host uses.
#include "input_names.h"

#include <SDL.h>

int scancode_from_name(const char* name)
{
    return static_cast<int>(SDL_GetScancodeFromName(name));
}

const char* scancode_name(int scancode)
{
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES)
        return "";
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

int pad_button_from_string(const char* name)
{
    return static_cast<int>(SDL_GameControllerGetButtonFromString(name));
}

const char* pad_string_for_button(int button)
{
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX)
        return nullptr;
    return SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
}

int logical_cpu_cores()
{
    return SDL_GetCPUCount();
}
