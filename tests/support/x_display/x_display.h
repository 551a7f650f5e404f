// The test's own connection to its X display: the windows on it as the
// server sees them (name, owner, whether shown), and the keyboard focus.
// A wait for the program's window goes through here rather than through a
// search tool, so a window that never shows is reported with what the
// display did hold.
#pragma once

#include "program_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

struct x_window_t {
    unsigned long id = 0;
    std::string name;   // _NET_WM_NAME, else WM_NAME, as stored (no locale conversion)
    long pid = -1;      // _NET_WM_PID; -1 when not set
    bool viewable = false;
    int x = 0, y = 0;   // on the screen (its top-left corner)
    int width = 0, height = 0;
};

class x_display {
public:
    x_display();  // opens $DISPLAY
    ~x_display();
    x_display(const x_display&) = delete;
    x_display& operator=(const x_display&) = delete;

    bool is_open() const { return m_display != nullptr; }
    const std::string& name() const { return m_name; }

    // Every window below the root, depth first. A window that goes while it
    // is read is left out.
    std::vector<x_window_t> windows();
    // The first viewable window whose name matches the pattern (ECMAScript)
    // and, unless pid is -1, that this process owns.
    bool find_shown(const std::string& title_pattern, long pid, x_window_t& found);
    // Gives the window the keyboard; true once the server says it has it.
    bool focus(unsigned long id);
    // A window manager runs (one that follows the desktop conventions names
    // a window of its own on the root window).
    bool has_window_manager();
    // What the display holds, for a failure message.
    std::string describe();

private:
    void* m_display = nullptr;  // Display*, kept out of the header
    std::string m_name;
};

// Waits for a shown window of the program's whose title matches the pattern;
// on failure the message carries the program's log and every named window
// on the display.
testing::AssertionResult wait_for_window(program_run& run, x_display& display, const std::string& title_pattern,
                                         x_window_t* found = nullptr,
                                         std::chrono::milliseconds deadline = ready_deadline);
