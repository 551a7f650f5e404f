#pragma once
// The keys the program keeps for itself: Esc opens the menu, and the frame
// loop's hot keys (P, Tab, F3, F5, F6, F9, F11, F12) and system keys (5, 6,
// F2, 9) act at once. A player's move on one of them would also pause, reset
// or coin the game, so the menu never binds them and settings.ini is warned.

bool key_kept_by_program(int scancode);
