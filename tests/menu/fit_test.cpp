// The menu in windows of any size and shape, landscape and portrait, small
// and large (run under xvfb-run on a screen that holds the largest): each page
// stays whole inside the window, its rows a readable size. The window is made
// the size wanted through the test's own X connection, and what it shows is
// read back from the X server.
#include "png_read.h"
#include "x_window_run.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int x_errors = 0;
int count_error(Display*, XErrorEvent*)
{
    x_errors++;
    return 0;
}

// Errors counted here while it lives; the handler before it (the shared
// display's) comes back after.
class counting_errors {
public:
    counting_errors() : m_before(XSetErrorHandler(count_error)) { x_errors = 0; }
    ~counting_errors() { XSetErrorHandler(m_before); }

private:
    XErrorHandler m_before;
};

// A connection of the test's own for moving and reading back one window.
class x_window_access {
public:
    x_window_access() : m_display(XOpenDisplay(nullptr)) {}
    ~x_window_access()
    {
        if (m_display) XCloseDisplay(m_display);
    }
    bool is_open() const { return m_display != nullptr; }

    // Top left on the screen, at w x h; true once the server has done it.
    bool place(unsigned long id, int w, int h)
    {
        const counting_errors counting;
        XMoveResizeWindow(m_display, id, 0, 0, unsigned(w), unsigned(h));
        XSync(m_display, False);
        XWindowAttributes a;
        return x_errors == 0 && XGetWindowAttributes(m_display, id, &a) && a.width == w && a.height == h;
    }

    // What the window shows now.
    bool capture(unsigned long id, picture_t& p)
    {
        const counting_errors counting;
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_display, id, &a)) return false;
        XImage* image = XGetImage(m_display, id, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        XSync(m_display, False);
        if (!image || x_errors) {
            if (image) XDestroyImage(image);
            return false;
        }
        p.width = a.width;
        p.height = a.height;
        p.rgb.resize(size_t(a.width) * size_t(a.height) * 3);
        const auto channel = [](unsigned long pixel, unsigned long mask) {
            if (!mask) return uint8_t(0);
            int shift = 0;
            while (!(mask & 1)) {
                mask >>= 1;
                shift++;
            }
            return uint8_t(((pixel >> shift) & mask) * 255 / mask);
        };
        for (int y = 0; y < a.height; y++)
            for (int x = 0; x < a.width; x++) {
                const unsigned long v = XGetPixel(image, x, y);
                uint8_t* out = &p.rgb[(size_t(y) * size_t(a.width) + size_t(x)) * 3];
                out[0] = channel(v, image->red_mask);
                out[1] = channel(v, image->green_mask);
                out[2] = channel(v, image->blue_mask);
            }
        XDestroyImage(image);
        return true;
    }

private:
    Display* m_display;
};

bool highlight(uint32_t rgb)
{
    const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    return std::abs(r - 0xE0) < 12 && std::abs(g - 0xA8) < 12 && std::abs(b - 0x3C) < 12;
}

// Where the menu lies in a window whose picture is letterboxed with black
// bars above and below it: the panel's top and bottom edges fall in the bars,
// where anything not black is the menu.
struct menu_extent_t {
    int left = 1 << 30, right = -1, top = -1, bottom = -1;  // lit pixels in the bars
    int highlight_left = 1 << 30, highlight_right = -1, highlight_rows = 0;
};

menu_extent_t measure(const picture_t& p, int bar)
{
    menu_extent_t m;
    for (int y = 0; y < p.height; y++) {
        const bool in_bar = y < bar || y >= p.height - bar;
        int lit_row = 0;
        for (int x = 0; x < p.width; x++) {
            const uint32_t v = p.at(x, y);
            if (in_bar && v != 0) {
                lit_row++;
                m.left = std::min(m.left, x);
                m.right = std::max(m.right, x);
            }
            if (highlight(v)) {
                m.highlight_left = std::min(m.highlight_left, x);
                m.highlight_right = std::max(m.highlight_right, x);
            }
        }
        if (lit_row && m.top < 0) m.top = y;
        if (lit_row) m.bottom = y;
        if (highlight(p.at(p.width / 2, y))) m.highlight_rows++;
    }
    return m;
}

class menu_fit : public x_window_run {
protected:
    menu_fit() : x_window_run("qn_menu_fit") {}
};

}  // namespace

TEST_F(menu_fit, every_page_stays_whole_in_windows_of_any_shape)
{
    x_window_access x;
    ASSERT_TRUE(x.is_open());
    // Every page has the same panel, which scales with the window as a whole:
    // Display (the widest values) at each size, and the deepest page (the
    // longest breadcrumb and help) where the panel is narrowest.
    const struct {
        int w, h;
        const char* page;
        const char* keys;  // from the game
    } cases[] = {
        {640, 480, "Display", "esc,down,enter"},
        {700, 900, "Display", "esc,down,enter"},
        {3840, 2160, "Display", "esc,down,enter"},
        {700, 900, "Player 1 pad buttons", "esc,down,down,down,down,enter,enter,down,down,enter"},
    };
    for (const auto& s : cases) {
        // A 21:9 picture is wider than each window: black bars above and below it.
        const int picture_h = int(float(s.w) * 27.0f / 64.0f);
        const int bar = (s.h - picture_h) / 2 - 2;
        const std::string what = std::to_string(s.w) + "x" + std::to_string(s.h) + " " + s.page;
        program_launch_t l;
        l.program = QUORREN_PATH;
        l.args = {"--interp", "--arcade", "--scale", "1", "--window", "--aspect", "21:9", "set"};
        l.folder = folder;
        l.env_drop = {"QN_HIDDEN=", "QN_QUIT_AFTER=", "QN_MENU_KEYS=", "QN_PERF="};
        // The pass count (and so the injected keys) moves only under
        // QN_QUIT_AFTER; this run is ended by a signal long before.
        l.env = {"SDL_AUDIODRIVER=dummy", "QN_PERF=1", "QN_QUIT_AFTER=100000000",
                 std::string("QN_MENU_KEYS=") + s.keys};
        program_run& run = launch(l);
        x_window_t window;
        ASSERT_TRUE(window_shown(run, "^Quorren  [0-9]+x", &window)) << what;
        ASSERT_TRUE(x.place(window.id, s.w, s.h)) << what;
        // Two reports: a whole stretch of 120 passes ran after the resize,
        // and the keys (passes 30 to 84) are long handled.
        ASSERT_TRUE(passes_ran(run)) << what;
        picture_t shown;
        ASSERT_TRUE(x.capture(window.id, shown)) << what;
        run.signal(SIGTERM);
        ASSERT_TRUE(run.exits_with(0)) << what;
        ASSERT_EQ(shown.width, s.w) << what;
        ASSERT_EQ(shown.height, s.h) << what;

        const menu_extent_t m = measure(shown, bar);
        ASSERT_GE(m.right, 0) << what << ": no menu in the bars";
        // Whole: a black margin on every side.
        EXPECT_GT(m.left, 0) << what;
        EXPECT_LT(m.right, s.w - 1) << what;
        EXPECT_GT(m.top, 0) << what;
        EXPECT_LT(m.bottom, s.h - 1) << what;
        // The selected row spans the panel and stays inside it.
        ASSERT_GE(m.highlight_right, 0) << what << ": no selected row";
        EXPECT_GE(m.highlight_left, m.left) << what;
        EXPECT_LE(m.highlight_right, m.right) << what;
        // Legible: the panel takes a fair share of the window and a row
        // is tall enough for its text.
        EXPECT_GT(m.right - m.left, std::min(s.w, s.h) / 2) << what;
        EXPECT_GE(m.highlight_rows, 24) << what;
        if (HasFailure()) {
            std::fprintf(stderr, "%s: menu at x %d..%d, y %d..%d; selected row x %d..%d, %d rows high\n",
                         what.c_str(), m.left, m.right, m.top, m.bottom, m.highlight_left, m.highlight_right,
                         m.highlight_rows);
            return;
        }
    }
}
