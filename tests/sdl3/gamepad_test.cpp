// Gamepads through SDL2's virtual joysticks.
#include "SDL3/SDL.h"
#include "virtual_gamepad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture that initialises the gamepad subsystem before each test and quits SDL after it, so each
// test starts from a fresh subsystem with no pads attached.
class sdl_gamepad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The driver is chosen through the environment before SDL_Init reads it, so no display is
        // needed; the final 1 overwrites any value already set.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // An ASSERT in SetUp stops the test before its body runs when initialisation fails, with
        // SDL's error text attached.
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }

    // Returns the instance id of a new virtual pad with the given vendor, product and name.
    static SDL_JoystickID attach(Uint16 vendor, Uint16 product, const char* name)
    {
        return attach_virtual_gamepad(vendor, product, name);
    }

    // Walks the id array up to its 0 terminator and checks that the count SDL wrote matches the
    // entries walked; count starts at -1, so an unwritten count shows as a mismatch.
    static std::vector<SDL_JoystickID> connected()
    {
        int count = -1;
        SDL_JoystickID* ids = SDL_GetGamepads(&count);
        EXPECT_NE(ids, nullptr) << SDL_GetError();
        std::vector<SDL_JoystickID> out;
        // The ids && guard turns a null return into an empty list instead of a dereference.
        for (int i = 0; ids && ids[i] != 0; ++i) out.push_back(ids[i]);
        EXPECT_EQ(count, int(out.size()));
        // The array was allocated by SDL, so SDL_free releases it.
        SDL_free(ids);
        return out;
    }

    // 33 bytes hold the 32 hex digits of a 16-byte GUID plus the terminating NUL.
    static std::string guid_text(SDL_GUID guid)
    {
        char text[33];
        SDL_GUIDToString(guid, text, sizeof text);
        return text;
    }

    // Empties the queue and returns its events, oldest first; tests use it both to discard setup
    // events and to inspect what a change produced.
    static std::vector<SDL_Event> drain()
    {
        std::vector<SDL_Event> events;
        SDL_Event e;
        while (SDL_PollEvent(&e)) events.push_back(e);
        return events;
    }
};

TEST_F(sdl_gamepad, lists_pads_by_instance_id_with_names_and_guids)
{
    // One pad comes and goes first, so that instance ids and device indices part.
    const SDL_JoystickID gone = attach(0x045E, 0x028E, "Old pad");
    // The detached id is kept so the checks below can show that it is neither listed nor a
    // gamepad.
    ASSERT_TRUE(SDL_DetachVirtualJoystick(gone));
    const SDL_JoystickID first = attach(0x045E, 0x028E, "Model A");
    const SDL_JoystickID second = attach(0x054C, 0x09CC, "Model B");
    EXPECT_NE(first, gone);

    // The list follows attach order and holds only pads still attached.
    EXPECT_EQ(connected(), (std::vector<SDL_JoystickID>{first, second}));
    EXPECT_TRUE(SDL_IsGamepad(first));
    EXPECT_FALSE(SDL_IsGamepad(gone));

    // Added events name pads by instance id.
    std::vector<SDL_JoystickID> added;
    for (const SDL_Event& e : drain())
        if (e.type == SDL_EVENT_GAMEPAD_ADDED) added.push_back(e.gdevice.which);
    // The expected list has no entry for gone, so an added event for the pad detached before this
    // first drain would fail the check.
    EXPECT_EQ(added, (std::vector<SDL_JoystickID>{first, second}));

    const std::string a = guid_text(SDL_GetGamepadGUIDForID(first));
    const std::string b = guid_text(SDL_GetGamepadGUIDForID(second));
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    // Different vendor and product values must give different GUIDs.
    EXPECT_NE(a, b);

    SDL_Gamepad* pad = SDL_OpenGamepad(second);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    EXPECT_EQ(SDL_GetGamepadID(pad), second);
    // The GUID read through the open handle's joystick matches the one read by id before opening.
    EXPECT_EQ(guid_text(SDL_GetJoystickGUID(SDL_GetGamepadJoystick(pad))), b);
    ASSERT_NE(SDL_GetGamepadName(pad), nullptr);
    EXPECT_STREQ(SDL_GetGamepadName(pad), SDL_GetGamepadNameForID(second));
    EXPECT_STRNE(SDL_GetGamepadName(pad), "");
    // Opening an open pad gives the same handle, which then needs two closes.
    EXPECT_EQ(SDL_OpenGamepad(second), pad);
    // The second open counted a reference, so after one close the handle still answers with its
    // id; the second close releases it.
    SDL_CloseGamepad(pad);
    EXPECT_EQ(SDL_GetGamepadID(pad), second);
    SDL_CloseGamepad(pad);

    // A second pad of the same model has the same GUID.
    const SDL_JoystickID twin = attach(0x045E, 0x028E, "Model A");
    EXPECT_EQ(guid_text(SDL_GetGamepadGUIDForID(twin)), a);

    // Detaching produces exactly one removed event, naming the detached instance id.
    ASSERT_TRUE(SDL_DetachVirtualJoystick(first));
    std::vector<SDL_JoystickID> removed;
    for (const SDL_Event& e : drain())
        if (e.type == SDL_EVENT_GAMEPAD_REMOVED) removed.push_back(e.gdevice.which);
    EXPECT_EQ(removed, (std::vector<SDL_JoystickID>{first}));
    // The twin is listed after second, in attach order, with first gone.
    EXPECT_EQ(connected(), (std::vector<SDL_JoystickID>{second, twin}));

    // A detached id cannot be opened: null comes back and an error message is set.
    EXPECT_EQ(SDL_OpenGamepad(first), nullptr);
    EXPECT_STRNE(SDL_GetError(), "");
    // 0 is the value that ends the id list, and opening it fails.
    EXPECT_EQ(SDL_OpenGamepad(0), nullptr);
}

TEST_F(sdl_gamepad, buttons_and_axes_arrive_as_events_and_states)
{
    const SDL_JoystickID id = attach(0x045E, 0x028E, "Pad");
    SDL_Gamepad* pad = SDL_OpenGamepad(id);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    SDL_Joystick* stick = SDL_GetGamepadJoystick(pad);
    // Discards the added event from attach and open, so the next drain sees only the input
    // changes.
    drain();

    // Buttons and axes are set using the gamepad enum values as joystick indices, and the checks
    // below expect them to map one to one.
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(stick, SDL_GAMEPAD_BUTTON_SOUTH, true));
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(stick, SDL_GAMEPAD_BUTTON_BACK, true));
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_LEFTX, -20000));
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767));
    std::vector<SDL_Event> events = drain();

    std::vector<int> down;
    bool saw_x = false, saw_trigger = false;
    for (const SDL_Event& e : events) {
        if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
            EXPECT_EQ(e.gbutton.which, id);
            EXPECT_TRUE(e.gbutton.down);
            down.push_back(e.gbutton.button);
        }
        if (e.type == SDL_EVENT_GAMEPAD_AXIS_MOTION) {
            EXPECT_EQ(e.gaxis.which, id);
            if (e.gaxis.axis == SDL_GAMEPAD_AXIS_LEFTX) {
                saw_x = true;
                EXPECT_EQ(e.gaxis.value, -20000);
            }
            if (e.gaxis.axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) {
                saw_trigger = true;
                EXPECT_EQ(e.gaxis.value, 32767);
            }
        }
    }
    // Button-down events arrive in the order the buttons were set.
    EXPECT_EQ(down, (std::vector<int>{SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_BACK}));
    EXPECT_TRUE(saw_x);
    EXPECT_TRUE(saw_trigger);

    EXPECT_TRUE(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_SOUTH));
    EXPECT_TRUE(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_BACK));
    EXPECT_FALSE(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_EAST));
    EXPECT_EQ(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX), -20000);
    EXPECT_EQ(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), 32767);
    // An axis never set reads 0.
    EXPECT_EQ(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY), 0);

    // A trigger at rest reads 0, not the bottom of the stick range.
    ASSERT_TRUE(SDL_SetJoystickVirtualAxis(stick, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, -32768));
    ASSERT_TRUE(SDL_SetJoystickVirtualButton(stick, SDL_GAMEPAD_BUTTON_SOUTH, false));
    events = drain();
    bool saw_up = false;
    for (const SDL_Event& e : events)
        if (e.type == SDL_EVENT_GAMEPAD_BUTTON_UP) {
            saw_up = true;
            EXPECT_EQ(e.gbutton.button, SDL_GAMEPAD_BUTTON_SOUTH);
            EXPECT_FALSE(e.gbutton.down);
        }
    EXPECT_TRUE(saw_up);
    // The trigger maps raw 32767 to 32767 and raw -32768 to 0, so a trigger's range is 0 to 32767.
    EXPECT_EQ(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), 0);
    EXPECT_FALSE(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_SOUTH));
    SDL_CloseGamepad(pad);
}

// Checks the button-to-name mapping in both directions for a sample of buttons.
TEST_F(sdl_gamepad, button_names_round_trip)
{
    struct {
        SDL_GamepadButton button;
        const char* name;
    } const names[] = {
        {SDL_GAMEPAD_BUTTON_SOUTH, "a"},          {SDL_GAMEPAD_BUTTON_EAST, "b"},
        {SDL_GAMEPAD_BUTTON_WEST, "x"},           {SDL_GAMEPAD_BUTTON_NORTH, "y"},
        {SDL_GAMEPAD_BUTTON_BACK, "back"},        {SDL_GAMEPAD_BUTTON_START, "start"},
        {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, "leftshoulder"},
        {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, "rightshoulder"},
        {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, "dpright"},
    };
    for (const auto& n : names) {
        EXPECT_STREQ(SDL_GetGamepadStringForButton(n.button), n.name);
        EXPECT_EQ(SDL_GetGamepadButtonFromString(n.name), n.button) << n.name;
    }
    // "lefttrigger" is the name of an axis, not a button, so the button lookup rejects it.
    for (const char* unknown : {"none", "lefttrigger", ""})
        EXPECT_EQ(SDL_GetGamepadButtonFromString(unknown), SDL_GAMEPAD_BUTTON_INVALID) << unknown;
    // A null name gives INVALID rather than a crash.
    EXPECT_EQ(SDL_GetGamepadButtonFromString(nullptr), SDL_GAMEPAD_BUTTON_INVALID);
    // An out-of-range enum value and INVALID itself both have no name.
    EXPECT_EQ(SDL_GetGamepadStringForButton(SDL_GamepadButton(100)), nullptr);
    EXPECT_EQ(SDL_GetGamepadStringForButton(SDL_GAMEPAD_BUTTON_INVALID), nullptr);
}

// This test has no fixture, so the gamepad subsystem is not initialised when it runs.
TEST(sdl_gamepad_uninitialised, listing_fails_without_the_subsystem)
{
    // count starts at -1 so the check below proves the call wrote 0 on failure.
    int count = -1;
    EXPECT_EQ(SDL_GetGamepads(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_STRNE(SDL_GetError(), "");
}

} // namespace
