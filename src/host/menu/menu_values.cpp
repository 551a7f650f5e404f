// What the settings rows show, and the changes that belong to the menu itself
// (the display controls and bindings have their own).
#include "menu_pages.h"

#include "host_state.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string percent(int value) { return std::to_string(value) + "%"; }

// Volumes move in tens and stop at silent and full.
void step_volume(host_state& host, int& volume, int step)
{
    // E.g. 90 stepped +1 gives 100, and stepped again it stays 100; the settings are marked dirty
    // even when the clamp leaves the value unchanged.
    volume = std::clamp(volume + 10 * step, 0, 100);
    host.settings_dirty = true;
}

void apply_board_gains(host_state& host)
{
    // Both gains go over each time, as fractions of 1, so changing either one reapplies the other
    // as it stands.
    host.board->set_audio_gains(float(host.config.music_volume) / 100.0f,
                                float(host.config.effects_volume) / 100.0f);
}

}  // namespace

std::string render_scale_text(const host_state& host) { return std::to_string(host.config.scale) + "x"; }

std::string antialiasing_text(const host_state& host)
{
    // The factor left over from the render scale is the antialiasing: e.g. render_factor 6 at
    // scale 2 is 3x. The max keeps a scale of 0 from dividing by zero, and a requested factor of 2
    // or more that comes out at 1 reads as too large.
    const int f = host.board->render_factor / std::max(1, host.config.scale);
    if (f == 1) return host.config.antialiasing >= 2 ? "Off (too large here)" : "Off";
    return std::to_string(f) + "x";
}

std::string picture_shape_text(const host_state& host)
{
    const int i = host.shape_index;
    // Index 0, and anything outside 1 to 4, reads as fitting the window; 1 to 4 name their
    // picture_shapes entry.
    if (i <= 0 || i > 4) return "Fit the window";
    return picture_shapes[i].name;
}

std::string background_filter_text(const host_state& host)
{
    return host.config.background_filter ? "Smooth" : "Off";
}

std::string fullscreen_text(const host_state& host)
{
    // With no window yet, the row reads Off.
    return host.window && (SDL_GetWindowFlags(host.window) & SDL_WINDOW_FULLSCREEN) ? "On" : "Off";
}

std::string play_style_text(const host_state& host) { return host.config.arcade_mode ? "Arcade" : "PC"; }

std::string volume_text(const host_state& host) { return percent(host.config.volume); }
std::string music_volume_text(const host_state& host) { return percent(host.config.music_volume); }
std::string effects_volume_text(const host_state& host) { return percent(host.config.effects_volume); }

void change_volume(host_state& host, int step)
{
    step_volume(host, host.config.volume, step);
    // A hidden run stays silent whatever the setting says.
    if (host.audio_stream && !std::getenv("QN_HIDDEN"))
        SDL_SetAudioStreamGain(host.audio_stream, float(host.config.volume) / 100.0f);
}

void change_music_volume(host_state& host, int step)
{
    step_volume(host, host.config.music_volume, step);
    apply_board_gains(host);
}

void change_effects_volume(host_state& host, int step)
{
    step_volume(host, host.config.effects_volume, step);
    apply_board_gains(host);
}

void toggle_background_filter(host_state& host, int)
{
    host.config.background_filter = !host.config.background_filter;
    host.settings_dirty = true;
    host.board->set_background_filter(host.config.background_filter);
    // The picture under the menu shows the new filter.
    if (host.paused || (host.menu && host.menu->is_open)) {
        host.board->redraw();
        host.picture_changed = true;
    }
}

void toggle_play_style(host_state& host, int)
{
    // Set from the old flag before it flips, so pc_play_style is true exactly when the new style
    // is PC.
    pc_play_style = host.config.arcade_mode;
    host.config.arcade_mode = !host.config.arcade_mode;
    host.settings_dirty = true;
}
