// A started menu on SDL's dummy video driver and software renderer, and pages
// of rows that count what is done to them.
#pragma once

#include "game_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace menu_test {

inline SDL_Event key_down(int scancode, bool repeat = false)
{
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = SDL_Scancode(scancode);
    e.key.down = true;
    e.key.repeat = repeat;
    return e;
}

inline SDL_Event of_type(Uint32 type)
{
    SDL_Event e{};
    e.type = type;
    return e;
}

// A button event carries where the pointer is, as SDL's do.
inline SDL_Event mouse_button(Uint32 type, int button, float x = 0, float y = 0)
{
    SDL_Event e = of_type(type);
    e.button.button = Uint8(button);
    e.button.x = x;
    e.button.y = y;
    return e;
}

// A pointer that moved there; SDL gives no relative motion when it places the
// pointer afresh (after a warp, or its first motion in the window).
inline SDL_Event mouse_motion(float x, float y, float xrel = 1, float yrel = 1)
{
    SDL_Event e = of_type(SDL_EVENT_MOUSE_MOTION);
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

inline SDL_Event wheel(float y)
{
    SDL_Event e = of_type(SDL_EVENT_MOUSE_WHEEL);
    e.wheel.y = y;
    return e;
}

inline SDL_Event pad_button(int button, bool down = true)
{
    SDL_Event e = of_type(down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP);
    e.gbutton.button = Uint8(button);
    e.gbutton.down = down;
    return e;
}

inline SDL_Event pad_axis(int axis, int value)
{
    SDL_Event e = of_type(SDL_EVENT_GAMEPAD_AXIS_MOTION);
    e.gaxis.axis = Uint8(axis);
    e.gaxis.value = Sint16(value);
    return e;
}

// What the rows of a counting page had done to them.
struct tally_t {
    std::vector<int> changes;   // one entry per change call: row * 10 + step (step as 1 or -1)
    std::vector<int> activated; // row indexes
};

// Rows "Row 0".. with the given kinds: 'a' activate only, 'c' change with a
// value, 't' toggle with a value, 'i' information-only, 'p' plain (nothing).
inline menu_page counting_page(const std::string& kinds, tally_t& tally, const std::string& title = "")
{
    menu_page page;
    page.title = title;
    page.note = "page note";
    for (size_t i = 0; i < kinds.size(); i++) {
        menu_item item;
        item.label = "Row " + std::to_string(i);
        item.help = "help " + std::to_string(i);
        const int row = int(i);
        if (kinds[i] == 'a') item.activate = [&tally, row] { tally.activated.push_back(row); };
        if (kinds[i] == 'c' || kinds[i] == 't') {
            item.value = [] { return std::string("v"); };
            item.change = [&tally, row](int step) { tally.changes.push_back(row * 10 + step); };
            item.toggle = kinds[i] == 't';
        }
        item.info = kinds[i] == 'i';
        page.items.push_back(item);
    }
    return page;
}

class started_menu : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
    }

    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("menu test", 1280, 720, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, nullptr);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        menu = std::make_unique<game_menu>();
        ASSERT_TRUE(menu->start_ui(window, renderer, QN_MENU_TEST_ASSETS));
    }

    void TearDown() override
    {
        // The menu's textures belong to the renderer.
        menu.reset();
        SDL_Quit();
    }

    std::string inner(const char* id) { return menu->ui->document->GetElementById(id)->GetInnerRML(); }
    Rml::Element* row(int i) { return menu->ui->document->GetElementById(menu_row_id(i)); }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<game_menu> menu;
    tally_t tally;
};

}  // namespace menu_test
