// The menu's input: keyboard, mouse and pad events built by hand, the stick
// rule, events left to the host, and the capture mode.
#include "menu_fixture.h"

using namespace menu_test;

namespace {

// One event fed to the menu and the state expected right after it; changes and activated hold
// everything so far, so each step is compared with the whole tally, not just with what this event
// added.
struct step_t {
    SDL_Event event;
    bool consumed;
    int selected;            // after the event
    std::vector<int> changes; // all so far
    std::vector<int> activated;
    bool open = true;
};

}  // namespace

// The steps run in order on one open page, so each row's expectations follow from the state the
// row before it left behind.
TEST_F(started_menu, events_while_browsing)
{
    // Rows: 0 activate, 1 change, 2 toggle, 3 info, 4 activate.
    menu->open(counting_page("actia", tally));
    // Traced from row 0: Down and a repeated Down go to rows 1 and 2, and the next Down skips info
    // row 3 to reach 4. Return activates 4, its repeat does not, and keypad Enter does. Right on
    // toggle row 2 logs 2*10+1 = 21 and Left logs 19. A negative wheel moves down, and a wheel of
    // 2.5 still moves only one row. South activates row 0, while the right stick, North and
    // button-ups only get consumed.
    const std::vector<step_t> steps = {
        {key_down(SDL_SCANCODE_DOWN), true, 1, {}, {}},
        {key_down(SDL_SCANCODE_DOWN, true), true, 2, {}, {}},
        {key_down(SDL_SCANCODE_DOWN), true, 4, {}, {}},
        {key_down(SDL_SCANCODE_RETURN), true, 4, {}, {4}},
        {key_down(SDL_SCANCODE_RETURN, true), true, 4, {}, {4}},
        {key_down(SDL_SCANCODE_KP_ENTER), true, 4, {}, {4, 4}},
        {key_down(SDL_SCANCODE_UP), true, 2, {}, {4, 4}},
        {key_down(SDL_SCANCODE_RIGHT), true, 2, {21}, {4, 4}},
        {key_down(SDL_SCANCODE_RIGHT, true), true, 2, {21}, {4, 4}},  // a toggle ignores repeats
        {key_down(SDL_SCANCODE_LEFT), true, 2, {21, 19}, {4, 4}},
        {key_down(SDL_SCANCODE_SPACE), true, 2, {21, 19, 21}, {4, 4}},
        {key_down(SDL_SCANCODE_UP), true, 1, {21, 19, 21}, {4, 4}},
        {key_down(SDL_SCANCODE_RIGHT, true), true, 1, {21, 19, 21, 11}, {4, 4}},  // a step acts on repeats
        {key_down(SDL_SCANCODE_LEFT, true), true, 1, {21, 19, 21, 11, 9}, {4, 4}},
        {key_down(SDL_SCANCODE_A), true, 1, {21, 19, 21, 11, 9}, {4, 4}},
        {of_type(SDL_EVENT_KEY_UP), true, 1, {21, 19, 21, 11, 9}, {4, 4}},
        {wheel(0.0f), true, 1, {21, 19, 21, 11, 9}, {4, 4}},
        {wheel(-1.0f), true, 2, {21, 19, 21, 11, 9}, {4, 4}},
        {wheel(2.5f), true, 1, {21, 19, 21, 11, 9}, {4, 4}},
        {mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_MIDDLE), true, 1, {21, 19, 21, 11, 9}, {4, 4}},
        {mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_RIGHT), true, 1, {21, 19, 21, 11, 9}, {4, 4}},
        {pad_button(SDL_GAMEPAD_BUTTON_DPAD_DOWN), true, 2, {21, 19, 21, 11, 9}, {4, 4}},
        {pad_button(SDL_GAMEPAD_BUTTON_DPAD_LEFT), true, 2, {21, 19, 21, 11, 9, 19}, {4, 4}},
        {pad_button(SDL_GAMEPAD_BUTTON_DPAD_RIGHT), true, 2, {21, 19, 21, 11, 9, 19, 21}, {4, 4}},
        {pad_button(SDL_GAMEPAD_BUTTON_DPAD_UP), true, 1, {21, 19, 21, 11, 9, 19, 21}, {4, 4}},
        {pad_button(SDL_GAMEPAD_BUTTON_DPAD_UP), true, 0, {21, 19, 21, 11, 9, 19, 21}, {4, 4}},
        {pad_button(SDL_GAMEPAD_BUTTON_SOUTH), true, 0, {21, 19, 21, 11, 9, 19, 21}, {4, 4, 0}},
        {pad_button(SDL_GAMEPAD_BUTTON_NORTH), true, 0, {21, 19, 21, 11, 9, 19, 21}, {4, 4, 0}},
        {pad_button(SDL_GAMEPAD_BUTTON_SOUTH, false), true, 0, {21, 19, 21, 11, 9, 19, 21}, {4, 4, 0}},
        {pad_axis(SDL_GAMEPAD_AXIS_RIGHTX, 32000), true, 0, {21, 19, 21, 11, 9, 19, 21}, {4, 4, 0}},
        // Left to the host, also while open.
        {of_type(SDL_EVENT_QUIT), false, 0, {21, 19, 21, 11, 9, 19, 21}, {4, 4, 0}},
        {of_type(SDL_EVENT_WINDOW_RESIZED), false, 0, {21, 19, 21, 11, 9, 19, 21}, {4, 4, 0}},
        {of_type(SDL_EVENT_TEXT_INPUT), false, 0, {21, 19, 21, 11, 9, 19, 21}, {4, 4, 0}},
        {of_type(SDL_EVENT_GAMEPAD_ADDED), false, 0, {21, 19, 21, 11, 9, 19, 21}, {4, 4, 0}},
    };
    // The index goes into each message, so a failure names the step that caused it.
    for (size_t i = 0; i < steps.size(); i++) {
        const step_t& s = steps[i];
        EXPECT_EQ(menu->handle_event(s.event), s.consumed) << "step " << i;
        EXPECT_EQ(menu->selected, s.selected) << "step " << i;
        EXPECT_EQ(tally.changes, s.changes) << "step " << i;
        EXPECT_EQ(tally.activated, s.activated) << "step " << i;
        // None of these events goes back, so the menu stays open through every step.
        EXPECT_TRUE(menu->is_open) << "step " << i;
    }
}

// Each case opens a page and a sub page, then checks whether the event pops one page or closes the
// whole menu.
TEST_F(started_menu, events_that_leave_pages_or_close)
{
    const struct {
        SDL_Event event;
        // True for pad buttons that close the whole menu even from a sub page; false for events
        // that only go back one page.
        bool closes_from_sub_page;
    } cases[] = {
        {key_down(SDL_SCANCODE_ESCAPE), false},
        {key_down(SDL_SCANCODE_BACKSPACE), false},
        {mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT), false},
        {pad_button(SDL_GAMEPAD_BUTTON_EAST), false},
        {pad_button(SDL_GAMEPAD_BUTTON_BACK), true},
        {pad_button(SDL_GAMEPAD_BUTTON_GUIDE), true},
        {pad_button(SDL_GAMEPAD_BUTTON_START), true},
    };
    // Each case reopens the menu, so a close or a pop from the case before leaves nothing behind.
    for (const auto& c : cases) {
        menu->open(counting_page("a", tally));
        menu->push(counting_page("a", tally, "Sub"));
        EXPECT_TRUE(menu->handle_event(c.event));
        EXPECT_EQ(menu->is_open, !c.closes_from_sub_page) << c.event.type;
        // Closing clears every page (0), while going back leaves only the first page (1).
        EXPECT_EQ(menu->pages.size(), c.closes_from_sub_page ? 0u : 1u);
        if (!menu->is_open) continue;
        // A repeat of the key does nothing; on the only page the event closes the menu and is consumed.
        if (c.event.type == SDL_EVENT_KEY_DOWN) {
            // Only key events carry a repeat flag, so only they are tried again as a repeat.
            SDL_Event repeat = c.event;
            repeat.key.repeat = true;
            EXPECT_TRUE(menu->handle_event(repeat));
            EXPECT_TRUE(menu->is_open);
        }
        // The same event on the only page left closes the menu.
        EXPECT_TRUE(menu->handle_event(c.event));
        EXPECT_FALSE(menu->is_open);
    }
    // Closed: everything goes to the host.
    for (const SDL_Event& e : {key_down(SDL_SCANCODE_ESCAPE), pad_button(SDL_GAMEPAD_BUTTON_START), wheel(1.0f),
                               mouse_motion(3, 4), of_type(SDL_EVENT_KEY_UP)})
        EXPECT_FALSE(menu->handle_event(e));
}

// On two change rows, a push past the threshold acts once and then latches until the stick comes
// back.
TEST_F(started_menu, a_held_stick_steps_once_per_push)
{
    // Rows 0 and 1 change; the stick's vertical axis moves, the horizontal one changes.
    menu->open(counting_page("cc", tally));
    // latch is the expected stick_x or stick_y after the event: 1, 0 or -1.
    const struct {
        int axis, value;
        int selected;
        size_t changes;
        int latch;
    } steps[] = {
        {SDL_GAMEPAD_AXIS_LEFTX, 20000, 0, 1, 1},   {SDL_GAMEPAD_AXIS_LEFTX, 32767, 0, 1, 1},
        {SDL_GAMEPAD_AXIS_LEFTX, 16000, 0, 1, 0},   {SDL_GAMEPAD_AXIS_LEFTX, 16001, 0, 2, 1},
        {SDL_GAMEPAD_AXIS_LEFTX, -16001, 0, 3, -1}, {SDL_GAMEPAD_AXIS_LEFTX, -16000, 0, 3, 0},
        {SDL_GAMEPAD_AXIS_LEFTY, 17000, 1, 3, 1},   {SDL_GAMEPAD_AXIS_LEFTY, 30000, 1, 3, 1},
        {SDL_GAMEPAD_AXIS_LEFTY, 0, 1, 3, 0},       {SDL_GAMEPAD_AXIS_LEFTY, 17000, 0, 3, 1},
        {SDL_GAMEPAD_AXIS_LEFTY, -17000, 1, 3, -1},
    };
    for (const auto& s : steps) {
        EXPECT_TRUE(menu->handle_event(pad_axis(s.axis, s.value)));
        EXPECT_EQ(menu->selected, s.selected) << s.axis << " " << s.value;
        EXPECT_EQ(tally.changes.size(), s.changes) << s.axis << " " << s.value;
        EXPECT_EQ(s.axis == SDL_GAMEPAD_AXIS_LEFTX ? menu->stick_x : menu->stick_y, s.latch);
    }
    // Only row 0 was ever changed, so every entry is 0*10 plus the step.
    EXPECT_EQ(tally.changes, (std::vector<int>{1, 1, -1}));
}

TEST_F(started_menu, capture_mode)
{
    // Records the scancode for key downs and the event type for everything else, so both kinds can
    // be checked in one list.
    std::vector<Uint32> seen;
    bool finish = false;
    auto handler = [&](const SDL_Event& e) {
        seen.push_back(e.type == SDL_EVENT_KEY_DOWN ? Uint32(e.key.scancode) : e.type);
        // Returning true tells the menu the capture is done.
        return finish;
    };
    menu->open(counting_page("aa", tally));
    menu->begin_capture("Press <a> key & go", handler);
    EXPECT_TRUE(menu->capturing());
    // The prompt's <, > and & must appear as entities in the note's markup.
    EXPECT_EQ(menu->ui->document->GetElementById("note")->GetInnerRML().find("Press &lt;a&gt; key &amp; go") !=
                  std::string::npos,
              true);
    EXPECT_TRUE(menu->ui->document->GetElementById("note")->GetChild(0)->IsClassSet("key"));

    // Consumed without reaching the handler, and nothing moves.
    for (const SDL_Event& e : {key_down(SDL_SCANCODE_Q, true), of_type(SDL_EVENT_KEY_UP), wheel(1.0f),
                               mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT),
                               mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT),
                               pad_button(SDL_GAMEPAD_BUTTON_SOUTH, false), mouse_motion(1, 1)})
        EXPECT_TRUE(menu->handle_event(e));
    // A quit still goes to the host even while capturing.
    EXPECT_FALSE(menu->handle_event(of_type(SDL_EVENT_QUIT)));
    // Repeats, key-ups, the wheel, mouse events and pad button-ups never reach the handler.
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(menu->pages.size(), 1u);

    // The handler sees keys (Backspace and Down included), pad buttons and axes until it is done.
    for (const SDL_Event& e : {key_down(SDL_SCANCODE_BACKSPACE), key_down(SDL_SCANCODE_DOWN),
                               pad_button(SDL_GAMEPAD_BUTTON_EAST), pad_axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 20000)})
        EXPECT_TRUE(menu->handle_event(e));
    // Backspace and Down go to the handler instead of going back or moving.
    EXPECT_EQ(seen, (std::vector<Uint32>{SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_DOWN, SDL_EVENT_GAMEPAD_BUTTON_DOWN,
                                         SDL_EVENT_GAMEPAD_AXIS_MOTION}));
    EXPECT_TRUE(menu->capturing());
    // The captured Down did not move the selection.
    EXPECT_EQ(menu->selected, 0);
    EXPECT_TRUE(menu->is_open);
    finish = true;
    // The handler now returns true, so this event ends the capture.
    EXPECT_TRUE(menu->handle_event(key_down(SDL_SCANCODE_Q)));
    EXPECT_FALSE(menu->capturing());
    // Once the capture ends, the note shows the help of the selected row again.
    EXPECT_EQ(menu->ui->document->GetElementById("note")->GetInnerRML(), "help 0");

    // Esc ends a capture without calling the handler.
    seen.clear();
    menu->begin_capture("again", handler);
    // Esc ends only the capture; the menu stays open on its page.
    EXPECT_TRUE(menu->handle_event(key_down(SDL_SCANCODE_ESCAPE)));
    EXPECT_FALSE(menu->capturing());
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(menu->is_open);

    // Back and close end it too.
    menu->push(counting_page("a", tally, "Sub"));
    // A capture on the sub page ends when back() pops that page.
    menu->begin_capture("again", handler);
    menu->back();
    EXPECT_FALSE(menu->capturing());
    menu->begin_capture("again", handler);
    menu->close();
    EXPECT_FALSE(menu->capturing());
}

// A handler may close the menu itself, and the menu must stay closed afterwards.
TEST_F(started_menu, a_handler_that_closes_the_menu_leaves_it_closed)
{
    menu->open(counting_page("a", tally));
    menu->begin_capture("p", [this](const SDL_Event&) {
        menu->close();
        return true;
    });
    // The handler's close runs inside handle_event, yet the menu ends closed with no pages and no
    // capture.
    EXPECT_TRUE(menu->handle_event(pad_button(SDL_GAMEPAD_BUTTON_SOUTH)));
    EXPECT_FALSE(menu->is_open);
    EXPECT_FALSE(menu->capturing());
    EXPECT_TRUE(menu->pages.empty());
}
