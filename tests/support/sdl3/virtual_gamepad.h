#pragma once
// A virtual game pad of a given model for tests: the vendor and product make
// its GUID, so equal pairs give pads of one model.
#include "SDL3/SDL.h"

#include <gtest/gtest.h>

inline SDL_JoystickID attach_virtual_gamepad(Uint16 vendor, Uint16 product, const char* name)
{
    SDL_VirtualJoystickDesc desc{};
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = 15;
    desc.name = name;
    const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
    EXPECT_NE(id, 0u) << SDL_GetError();
    return id;
}
