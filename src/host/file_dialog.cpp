/*
 * Runs an open-file dialog and blocks until its callback reports, running drain_events between 10
 * ms sleeps. The callback fills a file_dialog_state on the waiter's stack and sets done last.
 */
#include "file_dialog.h"

#include <chrono>
#include <thread>

void file_dialog_callback(void* userdata, const char* const* filelist, int /*filter*/)
{
    auto* state = static_cast<file_dialog_state*>(userdata);
    if (!filelist)
        state->failed = true;
    else
        for (const char* const* f = filelist; *f; ++f)
            state->files.emplace_back(*f);
    // The release store publishes failed and files to the waiter's acquire load.
    state->done.store(true, std::memory_order_release);
}

file_pick_result run_file_dialog(
    const std::function<void(file_dialog_callback_fn, void*)>& open,
    const std::function<void()>& drain_events)
{
    file_dialog_state state;
    open(file_dialog_callback, &state);
    while (!state.done.load(std::memory_order_acquire)) {
        if (drain_events)
            drain_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {state.failed, std::move(state.files)};
}
