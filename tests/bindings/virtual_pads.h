#pragma once
// Virtual pads for the bindings tests: SDL started under its dummy video
// driver, pads attached by model, and their buttons and axes set as a player
// would, shown to the program at the next event poll.
#include "bindings.h"
#include "host_state.h"
#include "virtual_gamepad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

struct virtual_pad {
    SDL_JoystickID id = 0;
    SDL_Joystick* stick = nullptr;
};

class with_pads : public ::testing::Test {
protected:
    host_state host;

    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
        host.config = default_settings(4, false);
    }

    void TearDown() override
    {
        for (SDL_Gamepad*& pad : host.pads) {
            if (pad)
                SDL_CloseGamepad(pad);
            pad = nullptr;
        }
        for (virtual_pad& p : attached)
            if (p.stick)
                SDL_CloseJoystick(p.stick);
        SDL_Quit();
    }

    // The vendor and product make the GUID: equal pairs give pads of one model.
    virtual_pad attach(Uint16 vendor, Uint16 product, const char* name)
    {
        virtual_pad p;
        p.id = attach_virtual_gamepad(vendor, product, name);
        p.stick = SDL_OpenJoystick(p.id);
        EXPECT_NE(p.stick, nullptr) << SDL_GetError();
        attached.push_back(p);
        settle();
        return p;
    }

    void detach(virtual_pad& p)
    {
        for (virtual_pad& a : attached)
            if (a.id == p.id && a.stick) {
                SDL_CloseJoystick(a.stick);
                a.stick = nullptr;
            }
        ASSERT_TRUE(SDL_DetachVirtualJoystick(p.id)) << SDL_GetError();
        p.stick = nullptr;
        settle();
    }

    static void button(const virtual_pad& p, int b, bool down)
    {
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(p.stick, b, down)) << SDL_GetError();
        settle();
    }

    // Sticks take the value as it is. A trigger's 0..32767 is spread over the
    // joystick's whole range, so the raw value that reads back exactly is sought.
    static void axis(const virtual_pad& p, int a, int value)
    {
        const bool trigger = a == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || a == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER;
        if (!trigger) {
            ASSERT_TRUE(SDL_SetJoystickVirtualAxis(p.stick, a, Sint16(value))) << SDL_GetError();
            settle();
            return;
        }
        SDL_Gamepad* reader = SDL_OpenGamepad(p.id);
        ASSERT_NE(reader, nullptr) << SDL_GetError();
        int raw = std::max(-32768, 2 * value - 32768 - 8);
        for (; raw <= 32767; ++raw) {
            ASSERT_TRUE(SDL_SetJoystickVirtualAxis(p.stick, a, Sint16(raw))) << SDL_GetError();
            settle();
            if (SDL_GetGamepadAxis(reader, SDL_GamepadAxis(a)) >= value)
                break;
        }
        EXPECT_EQ(SDL_GetGamepadAxis(reader, SDL_GamepadAxis(a)), value) << "trigger " << a;
        SDL_CloseGamepad(reader);
    }

    // Polls, so that new states reach the open pads; the events are not needed.
    static void settle()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }

    static SDL_JoystickID id_of(SDL_Gamepad* pad) { return pad ? SDL_GetGamepadID(pad) : 0; }

private:
    std::vector<virtual_pad> attached;
};
