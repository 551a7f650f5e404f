// Picture and display controls.
#include "display.h"

#include "game_menu.h"
#include "host_state.h"
#include "recompiler_hook.h"
#include "row_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Worked through: scale 2 with antialiasing 3 gives a = min(3, 4) = 3 and factor 6. Scale 3 gives
// a = min(3, 2) = 2 and factor 6. Scale 5 gives a = 1, so the factor stays 5.
int render_factor_for(int scale, int antialiasing)
{
    const int a = std::min(antialiasing, 8 / std::max(1, scale));
    return a < 2 ? scale : scale * a;
}

// The inverse of render_factor_for, e.g. 6 / 2 = 3. A scale below 1 counts as 1.
int supersampling_factor(int render_factor, int scale) { return render_factor / std::max(1, scale); }

// A window with no height gets 16:9. Otherwise the ratio is clamped: 1920 x 1080 gives 1.7778,
// while 1000 x 1000 is raised to 4:3.
float auto_aspect_ratio(int pixel_width, int pixel_height)
{
    if (pixel_height <= 0) return 1.7777778f;
    return std::clamp(float(pixel_width) / float(pixel_height), 1.3333334f, 3.5555556f);
}

namespace {

// Factor 2 on its own: a plain loop over the two source rows that the
// compiler turns into vector code. Two channels per add: red and blue share
// one sum, green the other.
void downsample_2x(const uint32_t* src, int src_width, uint32_t* dst, int dst_width, int first, int last)
{
    // Output row y reads source rows 2y and 2y + 1. The masks keep each channel's four-pixel sum
    // (at most 1020) inside its own field, so >> 2 divides all three at once. The masks then drop
    // the bits shifted down from the field above. Blue 10, 11, 12 and 13 gives 46 >> 2 = 11. Alpha
    // comes out 0.
    for (int y = first; y < last; y++) {
        const uint32_t* a = src + size_t(y) * 2 * size_t(src_width);
        const uint32_t* c = a + src_width;
        uint32_t* d = dst + size_t(y) * size_t(dst_width);
        for (int x = 0; x < dst_width; x++) {
            const uint32_t p0 = a[2 * x], p1 = a[2 * x + 1], p2 = c[2 * x], p3 = c[2 * x + 1];
            const uint32_t rb = (p0 & 0xFF00FF) + (p1 & 0xFF00FF) + (p2 & 0xFF00FF) + (p3 & 0xFF00FF);
            const uint32_t g = (p0 & 0xFF00) + (p1 & 0xFF00) + (p2 & 0xFF00) + (p3 & 0xFF00);
            d[x] = ((rb >> 2) & 0xFF00FF) | ((g >> 2) & 0xFF00);
        }
    }
}

}  // namespace

void downsample_rows(const uint32_t* src, int src_width, uint32_t* dst, int dst_width, int f,
                     int first, int last)
{
    // Factor 2 takes its own path and factor 3 the packed path below. Any other factor sums each
    // channel on its own over f * f pixels.
    if (f == 2) return downsample_2x(src, src_width, dst, dst_width, first, last);
    for (int y = first; y < last; y++) {
        const uint32_t* s = src + size_t(y) * f * src_width;
        uint32_t* d = dst + size_t(y) * dst_width;
        for (int x = 0; x < dst_width; x++) {
            const uint32_t* p = s + size_t(x) * f;
            if (f == 3) {
                // Nine 8-bit values per channel fit 12 bits: red and blue share
                // one sum; a multiply and shift then divides by 9 exactly.
                uint32_t rb = 0, g = 0;
                for (int j = 0; j < 3; j++) {
                    const uint32_t* q = p + size_t(j) * src_width;
                    rb += (q[0] & 0xFF00FF) + (q[1] & 0xFF00FF) + (q[2] & 0xFF00FF);
                    g += (q[0] & 0xFF00) + (q[1] & 0xFF00) + (q[2] & 0xFF00);
                }
                // rb holds the red sum from bit 16 up and the blue sum in the low 12 bits. Each
                // channel sums to at most 9 x 255 = 2295, and 2295 x 7282 >> 16 = 255, so a white
                // block stays 255.
                const uint32_t r = ((rb >> 16) * 7282) >> 16, b = ((rb & 0xFFFF) * 7282) >> 16;
                d[x] = r << 16 | (((g >> 8) * 7282) >> 16) << 8 | b;
                continue;
            }
            uint32_t r = 0, g = 0, b = 0;
            for (int j = 0; j < f; j++)
                for (int i = 0; i < f; i++) {
                    const uint32_t v = p[size_t(j) * src_width + i];
                    r += (v >> 16) & 0xFF;
                    g += (v >> 8) & 0xFF;
                    b += v & 0xFF;
                }
            // Integer division truncates: at f = 4, sixteen values summing to 4010 give 250.
            const uint32_t n = uint32_t(f * f);
            r /= n;
            g /= n;
            b /= n;
            d[x] = r << 16 | g << 8 | b;
        }
    }
}

namespace {

int picture_factor(const host_state& host)
{
    return supersampling_factor(host.board->render_factor, host.config.scale);
}

// The board screen's size divided by the picture factor, with 0 taken as 1; a 2976-wide screen at
// factor 3 gives 992.
void picture_size(const host_state& host, int* w, int* h)
{
    const int f = std::max(1, picture_factor(host));
    *w = host.board->screen.width / f;
    *h = host.board->screen.height / f;
}

// The average-down of each band as soon as composition has finished it,
// while its rows are still in cache; the sizes are checked again here, as
// the host may have changed them since the buffer was sized.
void downsample_band(void* context, const bitmap_rgb32& screen, int first, int last)
{
    const host_state& host = *static_cast<const host_state*>(context);
    const int f = picture_factor(host);
    // At factor 1 there is nothing to average. A buffer of the wrong size is left alone, and
    // get_picture then averages the whole screen itself.
    if (f < 2) return;
    const int w = screen.width / f, h = screen.height / f;
    if (host.picture_buffer.size() != size_t(w) * size_t(h)) return;
    uint32_t* dst = const_cast<uint32_t*>(host.picture_buffer.data());
    // Band bounds are screen rows, and dividing by f gives picture rows: screen rows [48, 96) at f
    // = 3 become [16, 32), with the end cut to the picture height.
    downsample_rows(screen.pixels.data(), screen.width, dst, w, f, first / f, std::min(last / f, h));
}

void apply_render_factor(host_state& host)
{
    host.board->set_render_factor(render_factor_for(host.config.scale, host.config.antialiasing));
}

// The menu freezes the picture as pause does.
bool frozen(const host_state& host) { return host.paused || (host.menu && host.menu->is_open); }

// Title and texture after a display change; a frozen picture is drawn again.
void after_display_change(host_state& host)
{
    // The texture is rebuilt at the new picture size. While paused or in the menu no frames run,
    // so the board is redrawn and the picture marked for upload.
    create_picture_texture(host);
    update_window_title(host);
    if (frozen(host)) {
        host.board->redraw();
        host.picture_changed = true;
    }
}

}  // namespace

void create_picture_texture(host_state& host, texture_maker make)
{
    if (host.picture_texture) SDL_DestroyTexture(host.picture_texture);
    host.picture_texture = nullptr;
    int w = 0, h = 0;
    picture_size(host, &w, &h);
    SDL_Texture* t = make(host.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    // Each failed attempt lowers the scale by one and resizes the board, down to scale 1. If that
    // fails too, the function returns with picture_texture null.
    while (!t && host.config.scale > 1) {
        std::fprintf(stderr, "a %dx%d picture is too large here (%s): trying %dx\n", w, h, SDL_GetError(),
                     host.config.scale - 1);
        host.config.scale--;
        apply_render_factor(host);
        picture_size(host, &w, &h);
        t = make(host.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    }
    if (!t) return;
    // With supersampling, the buffer is sized now and the board averages each band into it as it
    // composes. At factor 1 the board's screen is shown directly, with no sink.
    if (picture_factor(host) > 1) {
        host.picture_buffer.resize(size_t(w) * size_t(h));
        host.board->band_sink = {downsample_band, &host};
    } else {
        host.board->band_sink = {};
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    const std::vector<uint32_t> black(size_t(w) * size_t(h), 0);
    SDL_UpdateTexture(t, nullptr, black.data(), w * 4);
    SDL_SetTextureScaleMode(t, host.board->render_factor > 1 ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST);
    host.picture_texture = t;
}

void set_render_scale(host_state& host, int scale)
{
    host.config.scale = scale;
    host.settings_dirty = true;
    apply_render_factor(host);
    // Motion smoothing is on exactly when the render factor is above 1.
    host.board->set_smoothing(host.board->render_factor > 1);
    host.transition_watch.watch();
    after_display_change(host);
}

void change_render_scale(host_state& host, int step)
{
    set_render_scale(host, std::clamp(host.config.scale + step, 1, 6));
}

void change_antialiasing(host_state& host, int step)
{
    // Antialiasing is kept in 1..3 and applied by setting the same scale again, which recomputes
    // the render factor.
    host.config.antialiasing = std::clamp(host.config.antialiasing + step, 1, 3);
    set_render_scale(host, host.config.scale);
}

void set_picture_shape(host_state& host, int index)
{
    host.shape_index = index;
    host.config.picture_shape = index;
    host.settings_dirty = true;
    host.transition_watch.watch();
    float ratio = picture_shapes[index].ratio;
    // A ratio of 0 or less marks the auto shape, which follows the window's pixel size. With no
    // window, the 0 x 0 size gives 16:9.
    if (ratio <= 0) {
        int w = 0, h = 0;
        if (host.window) SDL_GetWindowSizeInPixels(host.window, &w, &h);
        ratio = auto_aspect_ratio(w, h);
    }
    if (std::fabs(ratio - host.board->aspect) > 0.001f) host.board->set_aspect_ratio(ratio);
    after_display_change(host);
}

void change_picture_shape(host_state& host, int step)
{
    // Wraps over five shapes in either direction: index 0 with step -1 gives (-1 % 5 + 5) % 5 = 4.
    set_picture_shape(host, ((step + host.shape_index) % 5 + 5) % 5);
}

void toggle_fullscreen(host_state& host)
{
    // The new state inverts the window's current flag, not the stored setting. SDL_SyncWindow
    // waits for the change to take effect.
    const bool full = !(SDL_GetWindowFlags(host.window) & SDL_WINDOW_FULLSCREEN);
    host.config.fullscreen = full;
    host.settings_dirty = true;
    SDL_SetWindowFullscreen(host.window, full);
    SDL_SyncWindow(host.window);
}

void update_window_title(host_state& host)
{
    char title[96];
    std::snprintf(title, sizeof title, "Quorren  %dx  %s", host.config.scale, picture_shapes[host.shape_index].name);
    // The logical size is 384 high and 384 x aspect wide, rounded; at 1.7777778 that is 683,
    // letterboxed into the window.
    if (host.renderer)
        SDL_SetRenderLogicalPresentation(host.renderer, int(std::lroundf(384.0f * host.board->aspect)), 384,
                                         SDL_LOGICAL_PRESENTATION_LETTERBOX);
    if (host.window) SDL_SetWindowTitle(host.window, title);
}

float display_refresh_rate(SDL_Window* window)
{
    const SDL_DisplayID display = window ? SDL_GetDisplayForWindow(window) : 0;
    const SDL_DisplayMode* mode = display ? SDL_GetCurrentDisplayMode(display) : nullptr;
    return mode ? mode->refresh_rate : 0.0f;
}

void reset_board(host_state& host)
{
    host.board->reset();
    restart_recompiler(host);
}

void boot_skip(host_state& host, bool (*stop)())
{
    torvik& b = *host.board;
    b.write32(0x5017F0, 0);
    // Drawing is off for at most 900 skipped frames. The skip ends early once the game has started
    // or stop returns true, and the skipped frames' sound is dropped.
    b.drawing = false;
    for (int i = 0; i < 900 && !b.game_started() && !(stop && stop()); i++) b.run_frame();
    b.drawing = true;
    b.samples.clear();
}

void reset_game(host_state& host)
{
    if (host.menu) host.menu->close();
    host.paused = false;
    // The window is cleared and presented at once, and drawing_unpresented is cleared, so no
    // picture drawn before the reset goes out later.
    if (host.renderer) {
        SDL_SetRenderDrawColor(host.renderer, 0, 0, 0, 255);
        SDL_RenderClear(host.renderer);
        SDL_RenderPresent(host.renderer);
        host.drawing_unpresented = false;  // cleared away
    }
    reset_board(host);
    if (pc_play_style) boot_skip(host);
    // The picture is held and the texture rebuilt. picture_changed is cleared, so the frame loop
    // does not upload the screen from before the reset.
    host.transition_watch.hold();
    create_picture_texture(host);
    host.picture_changed = false;
}

const uint32_t* get_picture(host_state& host, int* width, int* height)
{
    const bitmap_rgb32& screen = host.board->screen;
    const int f = std::max(1, picture_factor(host));
    picture_size(host, width, height);
    // At factor 1 the pointer is into the board's screen itself.
    if (f == 1) return screen.pixels.data();
    const int w = *width, h = *height;
    // Composed band by band, the picture was averaged down as it was made.
    if (host.board->band_sink_fed && host.board->band_sink.context == &host &&
        host.picture_buffer.size() == size_t(w) * size_t(h))
        return host.picture_buffer.data();
    host.picture_buffer.resize(size_t(w) * size_t(h));
    uint32_t* dst = host.picture_buffer.data();
    const uint32_t* src = screen.pixels.data();
    const int pitch = screen.width;
    // Otherwise the whole screen is averaged on the row pool, with w * f * f as the work per row.
    // The lambda holds copies of the pointers and sizes.
    row_pool::run(h, [=](int first, int last) { downsample_rows(src, pitch, dst, w, f, first, last); }, long(w) * f * f);
    return host.picture_buffer.data();
}
