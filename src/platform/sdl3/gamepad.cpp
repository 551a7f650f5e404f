// Gamepads and virtual joysticks, named by instance id as in SDL3.
#include "bridge.h"

#include <cstring>

namespace qn_sdl3 {

namespace {

::SDL_GameController* native(SDL_Gamepad* gamepad)
{
    // The handle is SDL2's controller pointer itself, cast back; no wrapper object is allocated or
    // freed.
    return reinterpret_cast<::SDL_GameController*>(gamepad);
}

::SDL_Joystick* native(SDL_Joystick* joystick) { return reinterpret_cast<::SDL_Joystick*>(joystick); }

SDL_GUID from_sdl2(::SDL_GUID guid)
{
    // The GUID bytes are copied unchanged; only the struct type differs.
    SDL_GUID out;
    std::memcpy(out.data, guid.data, sizeof out.data);
    return out;
}

} // namespace

namespace bridge {

// A linear scan of SDL2's device indices for the one whose instance id maps to id. The index it
// finds is valid only until devices are added or removed. Id 0 never matches; a miss sets an error
// and gives -1.
int device_index(SDL_JoystickID id)
{
    if (id != 0) {
        const int count = ::SDL_NumJoysticks();
        for (int i = 0; i < count; ++i)
            if (::SDL_JoystickGetDeviceInstanceID(i) == id_to_sdl2(id)) return i;
    }
    SDL_SetError("There is no joystick with instance id %u", unsigned(id));
    return -1;
}

} // namespace bridge

SDL_JoystickID* SDL_GetGamepads(int* count)
{
    if (count) *count = 0;
    // Every query below fails in this way before the gamepad subsystem is initialized.
    if (!::SDL_WasInit(bridge::sdl2_init_gamecontroller)) {
        SDL_SetError("Gamepad subsystem has not been initialized");
        return nullptr;
    }
    const int devices = ::SDL_NumJoysticks();
    auto* ids = static_cast<SDL_JoystickID*>(
        ::SDL_malloc(sizeof(SDL_JoystickID) * size_t(devices > 0 ? devices + 1 : 1)));
    if (!ids) {
        SDL_SetError("Out of memory");
        return nullptr;
    }
    int found = 0;
    for (int i = 0; i < devices; ++i) {
        // Joysticks that SDL2 does not know as game controllers are left out.
        if (!::SDL_IsGameController(i)) continue;
        const SDL_JoystickID id = bridge::id_from_sdl2(::SDL_JoystickGetDeviceInstanceID(i));
        // An instance id that maps to 0 is skipped, so 0 appears only as the terminator.
        if (id != 0) ids[found++] = id;
    }
    ids[found] = 0;
    if (count) *count = found;
    return ids;
}

bool SDL_IsGamepad(SDL_JoystickID id)
{
    const int index = bridge::device_index(id);
    // An unknown id gives false, with the error set by device_index.
    return index >= 0 && ::SDL_IsGameController(index);
}

const char* SDL_GetGamepadNameForID(SDL_JoystickID id)
{
    const int index = bridge::device_index(id);
    return index < 0 ? nullptr : ::SDL_GameControllerNameForIndex(index);
}

SDL_GUID SDL_GetGamepadGUIDForID(SDL_JoystickID id)
{
    const int index = bridge::device_index(id);
    if (index < 0) return SDL_GUID{};
    return from_sdl2(::SDL_JoystickGetDeviceGUID(index));
}

SDL_Gamepad* SDL_OpenGamepad(SDL_JoystickID id)
{
    const int index = bridge::device_index(id);
    if (index < 0) return nullptr;
    // SDL2's controller pointer is returned as the SDL3 handle; native() turns it back.
    return reinterpret_cast<SDL_Gamepad*>(::SDL_GameControllerOpen(index));
}

void SDL_CloseGamepad(SDL_Gamepad* gamepad)
{
    // Null is ignored.
    if (gamepad) ::SDL_GameControllerClose(native(gamepad));
}

SDL_JoystickID SDL_GetGamepadID(SDL_Gamepad* gamepad)
{
    if (!bridge::valid(gamepad, "gamepad")) return 0;
    // The id is read from the joystick underneath, so both handle kinds give the same id.
    return SDL_GetJoystickID(SDL_GetGamepadJoystick(gamepad));
}

const char* SDL_GetGamepadName(SDL_Gamepad* gamepad)
{
    if (!bridge::valid(gamepad, "gamepad")) return nullptr;
    return ::SDL_GameControllerName(native(gamepad));
}

SDL_Joystick* SDL_GetGamepadJoystick(SDL_Gamepad* gamepad)
{
    if (!bridge::valid(gamepad, "gamepad")) return nullptr;
    return reinterpret_cast<SDL_Joystick*>(::SDL_GameControllerGetJoystick(native(gamepad)));
}

bool SDL_GetGamepadButton(SDL_Gamepad* gamepad, SDL_GamepadButton button)
{
    if (!bridge::valid(gamepad, "gamepad")) return false;
    // SDL2 returns 1 for pressed and 0 otherwise, including on error.
    return ::SDL_GameControllerGetButton(native(gamepad), ::SDL_GameControllerButton(button)) == 1;
}

Sint16 SDL_GetGamepadAxis(SDL_Gamepad* gamepad, SDL_GamepadAxis axis)
{
    if (!bridge::valid(gamepad, "gamepad")) return 0;
    return ::SDL_GameControllerGetAxis(native(gamepad), ::SDL_GameControllerAxis(axis));
}

SDL_GamepadButton SDL_GetGamepadButtonFromString(const char* name)
{
    if (!name) return SDL_GAMEPAD_BUTTON_INVALID;
    return SDL_GamepadButton(::SDL_GameControllerGetButtonFromString(name));
}

const char* SDL_GetGamepadStringForButton(SDL_GamepadButton button)
{
    // Out-of-range buttons give null without reaching SDL2.
    if (button < 0 || button >= SDL_GAMEPAD_BUTTON_COUNT) return nullptr;
    return ::SDL_GameControllerGetStringForButton(::SDL_GameControllerButton(button));
}

SDL_JoystickID SDL_GetJoystickID(SDL_Joystick* joystick)
{
    if (!bridge::valid(joystick, "joystick")) return 0;
    return bridge::id_from_sdl2(::SDL_JoystickInstanceID(native(joystick)));
}

SDL_GUID SDL_GetJoystickGUID(SDL_Joystick* joystick)
{
    if (!bridge::valid(joystick, "joystick")) return SDL_GUID{};
    return from_sdl2(::SDL_JoystickGetGUID(native(joystick)));
}

void SDL_GUIDToString(SDL_GUID guid, char* text, int size)
{
    ::SDL_GUID native_guid;
    // Bytes copied unchanged into SDL2's struct.
    std::memcpy(native_guid.data, guid.data, sizeof guid.data);
    ::SDL_GUIDToString(native_guid, text, size);
}

SDL_JoystickID SDL_AttachVirtualJoystick(const SDL_VirtualJoystickDesc* desc)
{
    if (!desc) {
        SDL_SetError("Parameter 'desc' is invalid");
        return 0;
    }
    ::SDL_VirtualJoystickDesc native_desc;
    // Zeroed so every field left unset, such as callbacks and user data, is null or 0.
    std::memset(&native_desc, 0, sizeof native_desc);
    // The version comes from SDL2's header, as SDL2 requires for the struct layout.
    native_desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // Only the gamepad type is carried over; every other type becomes unknown.
    native_desc.type = desc->type == SDL_JOYSTICK_TYPE_GAMEPAD ? ::SDL_JOYSTICK_TYPE_GAMECONTROLLER
                                                               : ::SDL_JOYSTICK_TYPE_UNKNOWN;
    native_desc.naxes = desc->naxes;
    native_desc.nbuttons = desc->nbuttons;
    native_desc.nhats = desc->nhats;
    native_desc.vendor_id = desc->vendor_id;
    native_desc.product_id = desc->product_id;
    native_desc.name = desc->name;
    // SDL2 answers with a device index, which is turned into the instance id SDL3 callers expect.
    const int index = ::SDL_JoystickAttachVirtualEx(&native_desc);
    if (index < 0) return 0;
    return bridge::id_from_sdl2(::SDL_JoystickGetDeviceInstanceID(index));
}

bool SDL_DetachVirtualJoystick(SDL_JoystickID id)
{
    const int index = bridge::device_index(id);
    // An unknown id gives false without calling SDL2; bridge::ok turns SDL2's int result into a
    // bool.
    return index >= 0 && bridge::ok(::SDL_JoystickDetachVirtual(index));
}

SDL_Joystick* SDL_OpenJoystick(SDL_JoystickID id)
{
    const int index = bridge::device_index(id);
    if (index < 0) return nullptr;
    return reinterpret_cast<SDL_Joystick*>(::SDL_JoystickOpen(index));
}

void SDL_CloseJoystick(SDL_Joystick* joystick)
{
    if (joystick) ::SDL_JoystickClose(native(joystick));
}

bool SDL_SetJoystickVirtualAxis(SDL_Joystick* joystick, int axis, Sint16 value)
{
    if (!bridge::valid(joystick, "joystick")) return false;
    return bridge::ok(::SDL_JoystickSetVirtualAxis(native(joystick), axis, value));
}

bool SDL_SetJoystickVirtualButton(SDL_Joystick* joystick, int button, bool down)
{
    if (!bridge::valid(joystick, "joystick")) return false;
    // down is mapped to SDL2's pressed or released state.
    return bridge::ok(
        ::SDL_JoystickSetVirtualButton(native(joystick), button, down ? SDL_PRESSED : SDL_RELEASED));
}

} // namespace qn_sdl3
