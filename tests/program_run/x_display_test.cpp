// The tests' view of their X display, on windows the test makes itself and
// on a script that never opens one: a shown window is found by its title and
// owner and takes the focus; a hidden one is not found but is listed; a
// program that shows no window fails the wait with its log and the list.
#include "x_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace {

// A window on a connection of its own, as another client would make it.
class own_window {
public:
    own_window(const std::string& title, long pid, bool shown)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 120, 80, 0, 0, 0);
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        if (shown) {
            XSelectInput(m_display, m_window, StructureNotifyMask);
            XMapWindow(m_display, m_window);
            XEvent e;
            do XNextEvent(m_display, &e);
            while (e.type != MapNotify);
        }
        XSync(m_display, False);
    }
    ~own_window()
    {
        if (m_display) XCloseDisplay(m_display);
    }
    unsigned long id() const { return m_window; }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

class x_display_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (ctest gives it an Xvfb of its own)";
        ASSERT_TRUE(display.is_open()) << display.describe();
    }
    x_display display;
};

}  // namespace

TEST_F(x_display_test, a_shown_window_is_found_by_title_and_owner_and_takes_the_focus)
{
    const own_window shown("Probe  shown", getpid(), true);
    const own_window hidden("Probe  hidden", getpid(), false);
    x_window_t w;
    ASSERT_TRUE(display.find_shown("^Probe  shown$", getpid(), w));
    EXPECT_EQ(w.id, shown.id());
    EXPECT_EQ(w.width, 120);
    EXPECT_TRUE(display.focus(w.id));

    EXPECT_FALSE(display.find_shown("^Probe  shown$", getpid() + 1, w)) << "another owner's";
    EXPECT_FALSE(display.find_shown("^Probe  hidden", -1, w)) << "not shown";
    EXPECT_FALSE(display.focus(hidden.id())) << "a window that is not shown can't take the focus";
    const std::string list = display.describe();
    EXPECT_THAT(list, HasSubstr("shown, pid " + std::to_string(getpid()) + ": \"Probe  shown\""));
    EXPECT_THAT(list, HasSubstr("not shown, pid " + std::to_string(getpid()) + ": \"Probe  hidden\""));
}

TEST_F(x_display_test, a_program_that_shows_no_window_fails_the_wait_with_its_log_and_the_windows)
{
    const own_window other("Probe  someone else's", getpid(), true);
    const std::string folder = fs::temp_directory_path().string() + "/qn_x_display_" + std::to_string(getpid());
    fs::create_directories(folder);
    program_run run(launch_in(folder, isolation_t::none, "/bin/sh",
                              {"-c", "echo 'no window today' >&2; exec sleep 30"}));
    const testing::AssertionResult r = wait_for_window(run, display, "^Probe", nullptr, 500ms);
    ASSERT_FALSE(r) << "a window another process owns must not count";
    EXPECT_THAT(r.message(), HasSubstr("did not show a window named ^Probe"));
    EXPECT_THAT(r.message(), HasSubstr("no window today"));
    EXPECT_THAT(r.message(), HasSubstr("\"Probe  someone else's\""));
    fs::remove_all(folder);
}
