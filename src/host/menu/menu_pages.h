#pragma once
// The menu's pages: their rows, the texts the rows show and what changing or
// activating them does to the host's settings, display, sound and bindings.
#include "game_menu.h"

#include <string>

struct host_state;

// The page the host opens the menu on.
menu_page build_main_page(host_state& host);
menu_page build_display_page(host_state& host);
menu_page build_player_page(host_state& host, int player);

// Activate callables: each builds its page and pushes it onto host.menu.
void open_display_page(host_state& host);
void open_player1_page(host_state& host);
void open_player2_page(host_state& host);
void build_sound_page(host_state& host);
void build_game_page(host_state& host);
void build_controls_page(host_state& host);
void build_keyboard_page(host_state& host, int player);
void build_pad_buttons_page(host_state& host, int player);

// Value texts.
std::string render_scale_text(const host_state& host);
std::string antialiasing_text(const host_state& host);
std::string picture_shape_text(const host_state& host);
std::string background_filter_text(const host_state& host);
std::string fullscreen_text(const host_state& host);
std::string play_style_text(const host_state& host);
std::string volume_text(const host_state& host);
std::string music_volume_text(const host_state& host);
std::string effects_volume_text(const host_state& host);

// Change callables.
void change_volume(host_state& host, int step);
void change_music_volume(host_state& host, int step);
void change_effects_volume(host_state& host, int step);
void toggle_background_filter(host_state& host, int step);
void toggle_play_style(host_state& host, int step);

// Hands the capture the bindings prepared (host.capture) to the menu.
void start_menu_capture(host_state& host);
