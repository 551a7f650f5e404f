#pragma once
// What the window shows and how: render scale and supersampling, picture
// shape, fullscreen, the title, a game reset, the picture texture and the
// picture made from the board's supersampled output.
#include <SDL3/SDL.h>

#include <cstdint>

struct host_state;

// Render factor for a scale and an antialiasing setting: scale x a with
// a = min(antialiasing, 8 / scale), or scale alone when a < 2.
int render_factor_for(int scale, int antialiasing);
// The supersampling factor the picture is averaged down by.
int supersampling_factor(int render_factor, int scale);
// The window's ratio for the auto shape, clamped to 4:3 .. 32:9.
float auto_aspect_ratio(int pixel_width, int pixel_height);

// Averages f x f blocks of src (src_width pixels a row) into dst rows [first, last).
void downsample_rows(const uint32_t* src, int src_width, uint32_t* dst, int dst_width, int f,
                     int first, int last);

using texture_maker = SDL_Texture* (*)(SDL_Renderer*, SDL_PixelFormat, SDL_TextureAccess, int, int);

void create_picture_texture(host_state& host, texture_maker make = SDL_CreateTexture);
void set_render_scale(host_state& host, int scale);
void change_render_scale(host_state& host, int step);
void change_antialiasing(host_state& host, int step);
void set_picture_shape(host_state& host, int index);
void change_picture_shape(host_state& host, int step);
void toggle_fullscreen(host_state& host);
void update_window_title(host_state& host);
// The refresh rate of the display that holds the window, in hertz; 0 when not known.
float display_refresh_rate(SDL_Window* window);
void reset_game(host_state& host);

// The shown picture (board output / supersampling factor) and its size.
const uint32_t* get_picture(host_state& host, int* width, int* height);

// The board's reset with the recompiler restarted, and the PC play style's
// skip past the boot screens; both leave the picture held.
void reset_board(host_state& host);
// stop, when given, is asked before each skipped frame and ends the skip.
void boot_skip(host_state& host, bool (*stop)() = nullptr);
