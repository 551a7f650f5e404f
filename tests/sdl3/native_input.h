// What the user and the window system do, played on SDL2 directly: mouse events
// pushed the way its video drivers send them (so that SDL2's renderer sees them
// on the way in, as it does real ones), and a window resized from outside.
#pragma once

#include <cstdint>

void push_native_mouse_motion(uint32_t window_id, int x, int y);
void push_native_mouse_button(uint32_t window_id, uint8_t button, bool down, int x, int y);
void resize_native_window(uint32_t window_id, int w, int h);
