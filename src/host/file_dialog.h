#pragma once
// Waiting for the system's open-file dialog. Its callback may run on another
// thread, so the done flag is atomic and the file list is read only after it.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

struct file_pick_result {
    bool failed = false;  // no file picker on this system
    std::vector<std::string> files;  // empty: cancelled
};

struct file_dialog_state {
    std::atomic<bool> done{false};
    bool failed = false;
    std::vector<std::string> files;
};

// The dialog's callback: a null list means the dialog failed.
void file_dialog_callback(void* userdata, const char* const* filelist, int filter);

using file_dialog_callback_fn = void (*)(void* userdata, const char* const* filelist, int filter);

// open shows the dialog with the callback and its user data; drain_events runs
// between 10 ms sleeps until the callback has reported.
file_pick_result run_file_dialog(
    const std::function<void(file_dialog_callback_fn, void*)>& open,
    const std::function<void()>& drain_events);
