#pragma once
// The renderer's board entry points as the host calls them. The renderer
// lands in pieces; until a piece is in, its call here takes the stand-in
// below (a plain output bitmap at the factor, no smoothing, no sky, no quads),
// and the piece's own entry point is used as soon as the board has it.
#include "torvik.h"

#include <string>

namespace board_video {

constexpr int native_width = 496;
constexpr int native_height = 384;

template <class B>
void set_render_factor(B& b, int f)
{
    if constexpr (requires { b.set_render_factor(f); }) {
        b.set_render_factor(f);
    } else {
        b.render_factor = f;
        b.screen.resize(native_width * f, native_height * f);
    }
}

template <class B>
void set_aspect_ratio(B& b, float a)
{
    if constexpr (requires { b.set_aspect_ratio(a); }) b.set_aspect_ratio(a);
    else b.aspect = a;
}

// Without motion smoothing the board keeps composing every frame itself.
template <class B>
void set_smoothing(B& b, bool on)
{
    if constexpr (requires { b.set_smoothing(on); }) b.set_smoothing(on);
    else (void)on;
}

template <class B>
void set_background_filter(B& b, bool on)
{
    if constexpr (requires { b.set_background_filter(on); }) b.set_background_filter(on);
    else (void)on;
}

template <class B>
void redraw(B& b)
{
    if constexpr (requires { b.redraw(); }) {
        b.redraw();
    } else {
        const rectangle all{0, b.screen.width - 1, 0, b.screen.height - 1};
        b.screen_update(b.screen, all);
    }
}

template <class B>
int quads_drawn(const B& b)
{
    if constexpr (requires { int(b.quads_drawn); }) return int(b.quads_drawn);
    else return 0;
}

// -1: no stage sky.
template <class B>
int current_sky(B& b)
{
    if constexpr (requires { int(b.current_sky()); }) return int(b.current_sky());
    else return -1;
}

template <class B>
void render_smoothed(B& b, double display_time)
{
    if constexpr (requires { b.render_smoothed(display_time); }) b.render_smoothed(display_time);
    else (void)display_time;
}

template <class B>
void commit_snapshot(B& b)
{
    if constexpr (requires { b.commit_snapshot(); }) b.commit_snapshot();
}

template <class B>
void load_background_art(B& b, const std::string& folder)
{
    if constexpr (requires { load_background_art(b, folder); }) load_background_art(b, folder);
    else (void)folder;
}

}  // namespace board_video
