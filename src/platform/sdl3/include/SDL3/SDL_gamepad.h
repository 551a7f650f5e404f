// Gamepads, and virtual joysticks for tests and tools.
#pragma once

#include "SDL3/SDL_events.h"

namespace qn_sdl3 {

struct SDL_Gamepad;
struct SDL_Joystick;

struct SDL_GUID {
    Uint8 data[16];
};

// Buttons by position: south is A on an Xbox-style pad, whatever the label says.
// Fixed as int: values arrive from the native library unchecked, and an int
// out of range must still be a value that a range check can reject.
enum SDL_GamepadButton : int {
    SDL_GAMEPAD_BUTTON_INVALID = -1,
    SDL_GAMEPAD_BUTTON_SOUTH,
    SDL_GAMEPAD_BUTTON_EAST,
    SDL_GAMEPAD_BUTTON_WEST,
    SDL_GAMEPAD_BUTTON_NORTH,
    SDL_GAMEPAD_BUTTON_BACK,
    SDL_GAMEPAD_BUTTON_GUIDE,
    SDL_GAMEPAD_BUTTON_START,
    SDL_GAMEPAD_BUTTON_LEFT_STICK,
    SDL_GAMEPAD_BUTTON_RIGHT_STICK,
    SDL_GAMEPAD_BUTTON_LEFT_SHOULDER,
    SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER,
    SDL_GAMEPAD_BUTTON_DPAD_UP,
    SDL_GAMEPAD_BUTTON_DPAD_DOWN,
    SDL_GAMEPAD_BUTTON_DPAD_LEFT,
    SDL_GAMEPAD_BUTTON_DPAD_RIGHT,
    SDL_GAMEPAD_BUTTON_COUNT = 21,
};

// Sticks run -32768..32767, triggers 0..32767.
enum SDL_GamepadAxis : int {
    SDL_GAMEPAD_AXIS_INVALID = -1,
    SDL_GAMEPAD_AXIS_LEFTX,
    SDL_GAMEPAD_AXIS_LEFTY,
    SDL_GAMEPAD_AXIS_RIGHTX,
    SDL_GAMEPAD_AXIS_RIGHTY,
    SDL_GAMEPAD_AXIS_LEFT_TRIGGER,
    SDL_GAMEPAD_AXIS_RIGHT_TRIGGER,
    SDL_GAMEPAD_AXIS_COUNT,
};

// The connected gamepads' instance ids, 0-terminated; free with SDL_free.
SDL_JoystickID* SDL_GetGamepads(int* count);
bool SDL_IsGamepad(SDL_JoystickID id);
const char* SDL_GetGamepadNameForID(SDL_JoystickID id);
SDL_GUID SDL_GetGamepadGUIDForID(SDL_JoystickID id);

// Opening an open pad again gives the same handle; each open needs a close.
SDL_Gamepad* SDL_OpenGamepad(SDL_JoystickID id);
void SDL_CloseGamepad(SDL_Gamepad* gamepad);
SDL_JoystickID SDL_GetGamepadID(SDL_Gamepad* gamepad);
const char* SDL_GetGamepadName(SDL_Gamepad* gamepad);
// Owned by the gamepad.
SDL_Joystick* SDL_GetGamepadJoystick(SDL_Gamepad* gamepad);
bool SDL_GetGamepadButton(SDL_Gamepad* gamepad, SDL_GamepadButton button);
Sint16 SDL_GetGamepadAxis(SDL_Gamepad* gamepad, SDL_GamepadAxis axis);
SDL_GamepadButton SDL_GetGamepadButtonFromString(const char* name);
// Null for a button without a name.
const char* SDL_GetGamepadStringForButton(SDL_GamepadButton button);

SDL_JoystickID SDL_GetJoystickID(SDL_Joystick* joystick);
SDL_GUID SDL_GetJoystickGUID(SDL_Joystick* joystick);
// 32 hex digits and a terminator fit in 33 bytes.
void SDL_GUIDToString(SDL_GUID guid, char* text, int size);

// Virtual joysticks, which the joystick code treats like real devices.
enum SDL_JoystickType : int {
    SDL_JOYSTICK_TYPE_UNKNOWN = 0,
    SDL_JOYSTICK_TYPE_GAMEPAD = 1,
};

struct SDL_VirtualJoystickDesc {
    SDL_JoystickType type;
    Uint16 vendor_id;  // with product_id, decides the device's GUID
    Uint16 product_id;
    Uint16 naxes;
    Uint16 nbuttons;
    Uint16 nhats;
    const char* name;
};

// The new device's instance id; 0 on failure.
SDL_JoystickID SDL_AttachVirtualJoystick(const SDL_VirtualJoystickDesc* desc);
bool SDL_DetachVirtualJoystick(SDL_JoystickID id);
SDL_Joystick* SDL_OpenJoystick(SDL_JoystickID id);
void SDL_CloseJoystick(SDL_Joystick* joystick);
// The new state shows, with its events, at the next event poll.
bool SDL_SetJoystickVirtualAxis(SDL_Joystick* joystick, int axis, Sint16 value);
bool SDL_SetJoystickVirtualButton(SDL_Joystick* joystick, int button, bool down);

} // namespace qn_sdl3
