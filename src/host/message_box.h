#pragma once
// The program's message boxes. Every text also goes to the error stream (and
// so into log.txt), whether or not a box can be shown; an automated run
// (QN_QUIT_AFTER or QN_HIDDEN set) never shows one, so nothing waits for a click.
#include <SDL3/SDL.h>

#include <string>

// Neither QN_QUIT_AFTER nor QN_HIDDEN is set.
bool message_boxes_allowed();

// The text on stderr (unless the caller has already written it there), then
// a box of that kind titled "Quorren"; true when the box was shown.
bool show_message(SDL_MessageBoxFlags kind, const std::string& text, bool already_logged = false);
