// A host with the synthetic board on SDL's dummy video driver and software
// renderer, its menu started from the build's assets folder.
#pragma once

#include "dummy_host.h"
#include "game_menu.h"
#include "host_state.h"
#include "menu_pages.h"
#include "synth_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Opens a 1280x720 dummy host and starts a menu the host points to. Helpers select rows on the top
// page by label.
class menu_host : public ::testing::Test {
protected:
    // Set once for the suite, before any SDL init reads the drivers.
    static void SetUpTestSuite()
    {
        use_dummy_video();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }

    void SetUp() override
    {
        ASSERT_TRUE(open_dummy_host(host, SDL_INIT_VIDEO | SDL_INIT_GAMEPAD, 1280, 720));
        host.config = default_settings(4, false);
        host.config.scale = 1;
        host.config.antialiasing = 1;
        menu = std::make_unique<game_menu>();
        // The fixture owns the menu, and the host holds only a raw pointer to it.
        host.menu = menu.get();
        ASSERT_TRUE(menu->start_ui(host.window, host.renderer, QN_MENU_TEST_ASSETS));
        // pc_play_style is global, so it is restored in TearDown and a test's change does not
        // reach the next test.
        saved_play_style = pc_play_style;
    }

    void TearDown() override
    {
        pc_play_style = saved_play_style;
        // The host's pointer is cleared before the menu it points to is destroyed.
        host.menu = nullptr;
        menu.reset();
        for (SDL_Gamepad*& pad : host.pads) {
            if (pad) SDL_CloseGamepad(pad);
            pad = nullptr;
        }
        host.board.reset();
        // SDL_Quit runs after the menu, the pads and the board are released.
        SDL_Quit();
    }

    // The label of the selected row, after moving onto the row with that label.
    void choose(const std::string& label)
    {
        const std::vector<menu_item>& items = menu->pages.back().items;
        for (size_t i = 0; i < items.size(); i++)
            if (items[i].label == label) {
                menu->select(int(i));
                return;
            }
        // With no match the selection stays where it was.
        ADD_FAILURE() << "no row " << label << " on " << menu->pages.back().title;
    }

    // Returns the row with that label. If no row has it, returns the row that was already
    // selected.
    const menu_item& current(const std::string& label)
    {
        choose(label);
        return menu->pages.back().items[size_t(menu->selected)];
    }

    // Calls the row's value function, so the row must have one.
    std::string value_of(const std::string& label) { return current(label).value(); }

    host_state host;
    std::unique_ptr<game_menu> menu;
    bool saved_play_style = true;
};
