#pragma once
// Hang-up, interrupt and terminate (closing the terminal, Ctrl+C, a kill)
// end the run as the window's close button does, so the saves and changed
// settings are written on the way out. Once the program is on its way out
// (one of them came already, or the frame loop has ended), another ends it
// at once by the signal's default action: a stuck shutdown can always be
// ended with a second Ctrl+C.

// Installs the handlers; call before SDL starts, so SDL keeps to them.
void catch_quit_signals();
// One of those signals arrived since catch_quit_signals.
bool quit_signal_caught();
// The run is ending: from now on the first quit signal ends it at once.
void note_quitting();
