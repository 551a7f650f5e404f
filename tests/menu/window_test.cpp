// The program with its menu in a real X window (on an Xvfb of its own): menu keys
// injected through QN_MENU_KEYS show the menu over the picture in the window
// dump; keys typed with the automation tools open and close it, closing lets
// the game run on, and settings.ini appears only after a row changed a setting.
#include "png_read.h"
#include "x_window_run.h"

#include <csignal>

namespace fs = std::filesystem;

namespace {

class menu_window : public x_window_run {
protected:
    menu_window() : x_window_run("qn_menu_window") {}

    // The window dump of a run that ends by itself after 80 passes. The
    // menu stops the game at pass 30 and a run without it goes on, so the
    // set's moving scene is left out (QN_NO_POLYS): the tiles alone look the
    // same at every frame.
    picture_t dump(const std::string& menu_keys)
    {
        fs::remove(folder + "/build/host_window.png");
        std::vector<std::string> env = {"QN_QUIT_AFTER=80", "QN_NO_POLYS=1"};
        if (!menu_keys.empty()) env.push_back("QN_MENU_KEYS=" + menu_keys);
        program_run& run = start(env);
        EXPECT_TRUE(run.exits_with(0));
        picture_t p;
        EXPECT_TRUE(decode_png(folder + "/build/host_window.png", p));
        return p;
    }

    // Keys typed together, then handled: none of them changes whether the
    // menu is open after another did (the program sees that once a pass).
    static testing::AssertionResult type_keys(program_run& run, const std::vector<std::string>& keys)
    {
        for (const std::string& k : keys) {
            testing::AssertionResult typed = run_tool({"xdotool", "key", k});
            if (!typed) return typed;
        }
        testing::AssertionResult handled = passes_ran(run);
        if (!handled) handled << "\n(after typing " << keys.back() << ")";
        return handled;
    }
};

// Close to the selected row's colour in the menu document.
bool highlight(uint32_t rgb)
{
    const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    return std::abs(r - 0xE0) < 12 && std::abs(g - 0xA8) < 12 && std::abs(b - 0x3C) < 12;
}

}  // namespace

TEST_F(menu_window, menu_keys_show_the_menu_over_the_picture)
{
    const picture_t plain = dump("");
    const picture_t with_menu = dump("esc,down");  // open, then select Display
    ASSERT_GT(plain.width, 0);
    ASSERT_EQ(plain.width, with_menu.width);
    ASSERT_EQ(plain.height, with_menu.height);
    EXPECT_EQ(read_file(folder + "/stderr.txt").find("menu: couldn't load"), std::string::npos);

    // The panel sits in the middle third; the picture around it is untouched.
    int changed_inside = 0, changed_outside = 0, highlighted = 0;
    for (int y = 0; y < plain.height; y++)
        for (int x = 0; x < plain.width; x++) {
            const bool inside = x > plain.width / 5 && x < plain.width * 4 / 5;
            const bool differs = plain.at(x, y) != with_menu.at(x, y);
            if (differs) (inside ? changed_inside : changed_outside)++;
            if (inside && highlight(with_menu.at(x, y))) highlighted++;
        }
    EXPECT_GT(changed_inside, plain.width * plain.height / 5);
    EXPECT_EQ(changed_outside, 0);
    // One selected row, a row's height high and the panel's width wide.
    EXPECT_GT(highlighted, plain.width * plain.height / 100);
    // The second row is the selected one: the highlight lies below the panel's top quarter.
    int first_highlight_row = -1;
    for (int y = 0; y < plain.height && first_highlight_row < 0; y++)
        if (highlight(with_menu.at(plain.width / 2, y))) first_highlight_row = y;
    EXPECT_GT(first_highlight_row, plain.height / 4);
    // Kept where a person can look at it: in this build's folder, beside the
    // program, so that builds of other clones never write over it.
    fs::copy_file(folder + "/build/host_window.png", fs::path(QUORREN_PATH).parent_path() / "menu_window_dump.png",
                  fs::copy_options::overwrite_existing);
}

TEST_F(menu_window, closing_resumes_the_game_and_saves_only_a_change)
{
    program_run& run = start({});
    ASSERT_TRUE(focus_window(run));
    const std::string ini = folder + "/set/settings.ini";

    // Open, look, close.
    ASSERT_TRUE(type_keys(run, {"Escape"}));
    ASSERT_TRUE(type_keys(run, {"Down", "Escape"}));
    EXPECT_FALSE(fs::exists(ini));

    // Sound, Volume one step down, then back out to the game.
    ASSERT_TRUE(type_keys(run, {"Escape"}));
    ASSERT_TRUE(type_keys(run, {"Down", "Down", "Return", "Left", "Escape", "Escape"}));
    ASSERT_TRUE(run.wait_for_file(ini));
    EXPECT_NE(read_file(ini).find("volume = 90\n"), std::string::npos);

    // The game runs again: a held key reaches its echo between two screenshots
    // (the scene below the echo moves by itself).
    picture_t before, after;
    ASSERT_TRUE(screenshot(run, 1, before));
    ASSERT_TRUE(run_tool({"xdotool", "keydown", "Right"}));
    const testing::AssertionResult held = passes_ran(run);
    const testing::AssertionResult taken = held ? screenshot(run, 2, after) : held;
    const testing::AssertionResult released = run_tool({"xdotool", "keyup", "Right"});
    ASSERT_TRUE(held);
    ASSERT_TRUE(taken);
    ASSERT_TRUE(released);
    run.signal(SIGTERM);
    EXPECT_TRUE(run.exits_with(0));
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    EXPECT_TRUE(echo_changed(before, after));
}
