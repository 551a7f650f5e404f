// Mouse events pushed into SDL2's queue the way its video drivers send them, so
// that SDL2's renderer sees them on the way in, as it does real ones.
#pragma once

#include <cstdint>

void push_native_mouse_motion(uint32_t window_id, int x, int y);
void push_native_mouse_button(uint32_t window_id, uint8_t button, bool down, int x, int y);
