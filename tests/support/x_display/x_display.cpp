/*
 * Reads the X server's window tree and keyboard focus over one Xlib connection, opened in the
 * constructor and closed in the destructor. windows walks the tree depth first from the root,
 * reading each window's attributes, screen position, name and owning pid. find_shown and describe
 * both work from that list, and wait_for_window polls find_shown through program_run until its
 * deadline. Because the installed error handler only counts errors, a window that vanishes
 * mid-read is detected by comparing the count around an XSync and dropped, instead of Xlib's
 * default handler ending the process.
 */
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

namespace {

// Windows come and go while a test reads the tree (a renderer recreates its
// window, say): such an error only means that window is gone.
int x_errors = 0;
// Returning 0 lets Xlib carry on; callers read x_errors before a request and again after XSync.
int count_error(Display*, XErrorEvent*)
{
    x_errors++;
    return 0;
}

Display* as_display(void* d)
{
    return static_cast<Display*>(d);
}

// A property's bytes as stored; empty when the window has none.
std::string property_text(Display* d, Window w, Atom property, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    std::string text;
    // Asks for at most 1024 32-bit units (4096 bytes); only 8-bit data is kept, so a missing or
    // differently formatted property yields an empty string.
    if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actual, &format, &items, &left, &data) == Success &&
        data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), items);
    // Freed whenever Xlib returned data, also when the format check rejected it.
    if (data) XFree(data);
    return text;
}

long property_cardinal(Display* d, Window w, Atom property)
{
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    // Stays -1 when the property is missing or is not exactly one 32-bit CARDINAL.
    long value = -1;
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &actual, &format, &items, &left, &data) ==
            Success &&
        data && format == 32 && items == 1)
        value = *reinterpret_cast<const long*>(data);  // format 32 comes as long
    if (data) XFree(data);
    return value;
}

struct atoms_t {
    Atom net_name, utf8, net_pid;
};

void walk(Display* d, const atoms_t& atoms, Window parent, std::vector<x_window_t>& out)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &n)) return;
    for (unsigned int i = 0; i < n; i++) {
        // Errors are counted per child, so one vanished window drops only itself and its subtree.
        const int errors = x_errors;
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a)) continue;
        x_window_t w;
        w.id = children[i];
        w.viewable = a.map_state == IsViewable;
        w.width = a.width;
        w.height = a.height;
        Window child = 0;
        // Translating the window's origin into root coordinates gives its top-left on the screen,
        // whatever its parents are.
        XTranslateCoordinates(d, children[i], a.root, 0, 0, &w.x, &w.y, &child);
        w.name = property_text(d, children[i], atoms.net_name, atoms.utf8);
        // Falls back to WM_NAME of any type when _NET_WM_NAME is absent or not 8-bit UTF8_STRING.
        if (w.name.empty()) w.name = property_text(d, children[i], XA_WM_NAME, AnyPropertyType);
        w.pid = property_cardinal(d, children[i], atoms.net_pid);
        // XSync makes every error of the requests above arrive before the count is compared.
        XSync(d, False);
        if (x_errors != errors) continue;  // gone while read
        out.push_back(w);
        // Recursing after push_back puts each parent before its children in the list.
        walk(d, atoms, children[i], out);
    }
    // Freed after the loop, so the continue statements above do not skip it.
    if (children) XFree(children);
}

}  // namespace

x_display::x_display()
{
    const char* name = std::getenv("DISPLAY");
    m_name = name ? name : "";
    // The handler is process-wide and is installed before opening, so errors on this connection
    // only count.
    XSetErrorHandler(count_error);
    // A null name makes Xlib use DISPLAY; m_name keeps that text for messages even when opening
    // fails.
    m_display = XOpenDisplay(nullptr);
}

x_display::~x_display()
{
    if (m_display) XCloseDisplay(as_display(m_display));
}

std::vector<x_window_t> x_display::windows()
{
    std::vector<x_window_t> out;
    if (!m_display) return out;
    Display* d = as_display(m_display);
    // Interned on every call with only_if_exists False, so the atoms exist even before any client
    // sets them.
    const atoms_t atoms{XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                        XInternAtom(d, "_NET_WM_PID", False)};
    walk(d, atoms, DefaultRootWindow(d), out);
    return out;
}

bool x_display::find_shown(const std::string& title_pattern, long pid, x_window_t& found)
{
    const std::regex pattern(title_pattern);
    for (const x_window_t& w : windows())
        if (w.viewable && (pid == -1 || w.pid == pid) && std::regex_search(w.name, pattern)) {
            found = w;
            return true;
        }
    return false;
}

bool x_display::focus(unsigned long id)
{
    if (!m_display) return false;
    Display* d = as_display(m_display);
    const int errors = x_errors;
    // The request is synced so an error it raises is counted before focus is read back; success
    // needs no new error and the server reporting this window as focused.
    XSetInputFocus(d, Window(id), RevertToParent, CurrentTime);
    XSync(d, False);
    Window has = 0;
    int revert = 0;
    XGetInputFocus(d, &has, &revert);
    return x_errors == errors && has == Window(id);
}

bool x_display::has_window_manager()
{
    if (!m_display) return false;
    Display* d = as_display(m_display);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    // True only when the root holds a one-item WINDOW property _NET_SUPPORTING_WM_CHECK; the
    // window it names is not checked further.
    const bool named = XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False),
                                          0, 1, False, XA_WINDOW, &type, &format, &items, &left, &data) == Success &&
                       data && items == 1;
    if (data) XFree(data);
    return named;
}

std::string x_display::describe()
{
    if (!m_display) return "the test could not open the X display \"" + m_name + "\"";
    std::string text = "named windows on the X display \"" + m_name + "\":";
    bool any = false;
    for (const x_window_t& w : windows()) {
        // Unnamed windows are left out to keep the message short.
        if (w.name.empty()) continue;
        char line[160];
        // The fixed fields fit in 160 bytes; the name is appended separately so it is never cut
        // off.
        std::snprintf(line, sizeof line, "\n  0x%lx %dx%d+%d+%d %s, pid %ld: ", w.id, w.width, w.height, w.x, w.y,
                      w.viewable ? "shown" : "not shown", w.pid);
        text.append(line).append("\"").append(w.name).append("\"");
        any = true;
    }
    if (!any) text += " none";
    return text;
}

testing::AssertionResult wait_for_window(program_run& run, x_display& display, const std::string& title_pattern,
                                         x_window_t* found, std::chrono::milliseconds deadline)
{
    x_window_t w;
    testing::AssertionResult shown =
        run.wait_for("a window named " + title_pattern,
                     [&] { return display.find_shown(title_pattern, long(run.pid()), w); }, deadline);
    // The failure message gets the display's named windows after what wait_for reported.
    if (!shown) return shown << "\n" << display.describe();
    if (found) *found = w;
    return shown;
}
