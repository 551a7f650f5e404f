#pragma once
// Hang-up, interrupt and terminate (closing the terminal, Ctrl+C, a kill, a
// log-out) end the run as the window's close button does, so the saves and
// changed settings are written on the way out.
//
// A hang-up only ever asks for that end: closing a terminal sends two (the
// shell passes one on, the kernel sends another as the shell goes), and a
// log-out sends one right after its terminate. An interrupt or terminate
// that comes once the program is on its way out ends it at once by the
// signal's default action, so a stuck shutdown can always be ended with a
// second Ctrl+C; but not one that comes within `quit_signals_together` of
// the moment the end began (the first quit signal, or the frame loop's end),
// as a session that ends sends its signals together and a user who presses
// Ctrl+C again because the end is stuck does so later.
//
// A quit signal that is ignored when the program starts stays ignored, as
// a shell leaves it: nohup sets the hang-up aside so the game outlives the
// terminal, and a script's `quorren &` sets aside interrupts meant for the
// script. One that is blocked is not a choice (a launcher that blocked it
// around its fork and never unblocked it in the child): a terminate would
// wait for ever, and the kill after it lose the saves. They are unblocked.
//
// A write to a pipe or socket whose reader has gone (a pager quit, `| head`)
// fails with an error instead of ending the program: SIGPIPE is ignored.
//
// SIGCHLD is at its default whatever the program was started with: some
// launchers ignore it so as not to reap their children, and the child
// inherits that, under which the kernel reaps the file picker itself and its
// answer is lost.

#include <chrono>

inline constexpr std::chrono::milliseconds quit_signals_together{1000};

// Installs the handlers and the dispositions above; call before SDL starts,
// so SDL keeps to them, and before any thread, so every thread has them and
// the quit signals unblocked. together is the time within which signals
// count as one request.
void catch_quit_signals(std::chrono::nanoseconds together = quit_signals_together);
// One of those signals arrived since catch_quit_signals.
bool quit_signal_caught();
// The run is ending: from now on (and `together` after now) an interrupt or
// terminate ends it at once.
void note_quitting();
