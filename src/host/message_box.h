#pragma once
// The program's message boxes. Every text also goes to the error stream (and
// so into log.txt), whether or not a box can be shown; an automated run
// (QN_QUIT_AFTER or QN_HIDDEN set) never shows one, so nothing waits for a click.
#include <SDL3/SDL.h>

#include <cstddef>
#include <string>

// Neither QN_QUIT_AFTER nor QN_HIDDEN is set.
bool message_boxes_allowed();

// The text on stderr (unless the caller has already written it there), then
// a box of that kind titled "Quorren" with the text wrapped; true when the box
// was shown.
bool show_message(SDL_MessageBoxFlags kind, const std::string& text, bool already_logged = false);

// Columns a box line takes before it is wrapped: box tools show each line of
// the text whole, however long.
inline constexpr size_t box_columns = 72;

// The text with each line broken at spaces to at most columns; a word longer
// than that is broken after its '/' (a path), or where it must. Lines set in
// by a space (commands to type) stay whole.
std::string wrap_text(const std::string& text, size_t columns);
