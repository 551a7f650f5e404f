#pragma once
// Hang-up, interrupt and terminate (closing the terminal, Ctrl+C, a kill)
// end the run as the window's close button does, so the saves and changed
// settings are written on the way out.

// Installs the handlers; call before SDL starts, so SDL keeps to them.
void catch_quit_signals();
// One of those signals arrived since catch_quit_signals.
bool quit_signal_caught();
