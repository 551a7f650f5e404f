// Windows, the renderer, textures and events under SDL's dummy video driver.
#include "SDL3/SDL.h"
#include "native_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture that starts SDL video on the dummy driver with the software renderer and quits SDL after
// each test; open fills window and renderer, and SDL_Quit destroys whatever is still open.
class sdl_video : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables must be set before SDL_Init reads them; the final 1 overwrites any value
        // already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }

    // A hidden window with its renderer.
    void open(int w, int h, SDL_WindowFlags extra = 0)
    {
        // Every window is resizable and hidden; extra adds flags for one test, such as
        // HIGH_PIXEL_DENSITY.
        window = SDL_CreateWindow("Quorren", w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | extra);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        // Passing nullptr lets SDL choose the renderer, which the environment has set to software.
        renderer = SDL_CreateRenderer(window, nullptr);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }

    // A streaming texture filled with one colour.
    SDL_Texture* solid_texture(int w, int h, Uint32 argb)
    {
        // ARGB8888 uses 4 bytes per pixel, so the pitch passed below is w * 4; a 4x4 texture has a
        // 16-byte pitch.
        SDL_Texture* texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        EXPECT_NE(texture, nullptr) << SDL_GetError();
        std::vector<Uint32> pixels(size_t(w * h), argb);
        EXPECT_TRUE(SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4)) << SDL_GetError();
        // Blending off copies the colour as it is; tests that want blending turn it back on
        // afterwards.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        return texture;
    }

    // The whole output as 0x00RRGGBB rows, read the way the host dumps the window.
    std::vector<Uint32> read_window(int* w, int* h)
    {
        // Reads the current viewport, then converts to XRGB8888 so every pixel is one 32-bit word
        // whatever format the renderer reads in; the first surface is freed as soon as it is
        // converted.
        SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
        EXPECT_NE(read, nullptr) << SDL_GetError();
        if (!read) return {};
        SDL_Surface* xrgb = SDL_ConvertSurface(read, SDL_PIXELFORMAT_XRGB8888);
        SDL_DestroySurface(read);
        EXPECT_NE(xrgb, nullptr) << SDL_GetError();
        if (!xrgb) return {};
        EXPECT_EQ(xrgb->format, SDL_PIXELFORMAT_XRGB8888);
        *w = xrgb->w;
        *h = xrgb->h;
        // out packs rows at width w, while the surface's rows lie pitch bytes apart, which may be
        // more than w * 4; hence the per-pixel copy at y * pitch + x * 4.
        std::vector<Uint32> out(size_t(xrgb->w * xrgb->h));
        for (int y = 0; y < xrgb->h; ++y)
            for (int x = 0; x < xrgb->w; ++x) {
                Uint32 p;
                // memcpy reads the 4 bytes without assuming anything about how the row address is
                // aligned.
                std::memcpy(&p, static_cast<Uint8*>(xrgb->pixels) + y * xrgb->pitch + x * 4, 4);
                // The mask drops the unused top byte, so a white pixel compares as 0xFFFFFF
                // whatever that byte holds.
                out[size_t(y * xrgb->w + x)] = p & 0xFFFFFF;
            }
        SDL_DestroySurface(xrgb);
        return out;
    }

    std::vector<SDL_Event> drain()
    {
        std::vector<SDL_Event> events;
        SDL_Event e;
        while (SDL_PollEvent(&e)) events.push_back(e);
        return events;
    }

    // Both pointers stay null until open runs.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

TEST_F(sdl_video, hidden_window_reports_its_flags_and_pixel_size)
{
    // On the dummy driver the density is 1.0, so the 640x360 window is also 640x360 in pixels and
    // in render output.
    open(640, 360, SDL_WINDOW_HIGH_PIXEL_DENSITY);
    const SDL_WindowFlags flags = SDL_GetWindowFlags(window);
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(flags & SDL_WINDOW_HIGH_PIXEL_DENSITY);
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
    EXPECT_FALSE(flags & SDL_WINDOW_OCCLUDED);
    int w = 0, h = 0;
    ASSERT_TRUE(SDL_GetWindowSizeInPixels(window, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_FLOAT_EQ(SDL_GetWindowPixelDensity(window), 1.0f);
    EXPECT_TRUE(SDL_GetCurrentRenderOutputSize(renderer, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(window)), window);
    EXPECT_TRUE(SDL_SetWindowTitle(window, "Quorren  2x  auto"));
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Quorren  2x  auto");
    // Raising a hidden window still reports success.
    EXPECT_TRUE(SDL_RaiseWindow(window));
    EXPECT_TRUE(SDL_HideCursor());
    EXPECT_FALSE(SDL_CursorVisible());
    EXPECT_TRUE(SDL_ShowCursor());
    EXPECT_TRUE(SDL_CursorVisible());

    SDL_Rect usable{};
    EXPECT_TRUE(SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable)) << SDL_GetError();
    EXPECT_GT(usable.w, 0);
    // Display id 0 is not a display, so the usable-bounds query fails.
    EXPECT_FALSE(SDL_GetDisplayUsableBounds(0, &usable));
}

// The driver that came up, and the display a window is on with its mode.
TEST_F(sdl_video, driver_display_and_mode)
{
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
    open(320, 200);
    const SDL_DisplayID display = SDL_GetDisplayForWindow(window);
    EXPECT_EQ(display, SDL_GetPrimaryDisplay());
    const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(display);
    ASSERT_NE(mode, nullptr) << SDL_GetError();
    EXPECT_EQ(mode->displayID, display);
    EXPECT_GT(mode->w, 0);
    EXPECT_GT(mode->h, 0);
    EXPECT_GE(mode->refresh_rate, 0.0f);  // 0 when the system does not say
    // Id 0 gives no mode, and a null window is on display 0.
    EXPECT_EQ(SDL_GetCurrentDisplayMode(0), nullptr);
    EXPECT_EQ(SDL_GetDisplayForWindow(nullptr), 0u);
}

TEST_F(sdl_video, a_window_has_one_renderer)
{
    open(64, 64);
    EXPECT_EQ(SDL_GetRenderer(window), renderer);
    // A second renderer for a window that already has one is refused, with an error message set.
    EXPECT_EQ(SDL_CreateRenderer(window, nullptr), nullptr);
    EXPECT_STRNE(SDL_GetError(), "");
    SDL_DestroyRenderer(renderer);
    // Once the first renderer is destroyed, a renderer asked for by name can take its place.
    renderer = SDL_CreateRenderer(window, "software");
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    EXPECT_STREQ(SDL_GetRendererName(renderer), "software");
    EXPECT_EQ(SDL_CreateRenderer(nullptr, nullptr), nullptr);
}

TEST_F(sdl_video, streaming_argb_upload_reads_back_unchanged)
{
    const int w = 124, h = 96;
    open(w, h);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    ASSERT_NE(texture, nullptr) << SDL_GetError();
    EXPECT_EQ(texture->w, w);
    EXPECT_EQ(texture->h, h);
    EXPECT_EQ(texture->format, SDL_PIXELFORMAT_ARGB8888);
    // Pixel (3, 5) becomes R 6, G 10, B 3 ^ 5 = 6, i.e. 0x060A06; x * 2 reaches at most 246 and y
    // * 2 at most 190, so every channel fits in its byte.
    std::vector<Uint32> picture(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture[size_t(y * w + x)] = Uint32(x * 2) << 16 | Uint32(y * 2) << 8 | Uint32(x ^ y);
    // picture's top byte is 0; it equals the read-back only because blending is off and
    // read_window masks that byte away.
    ASSERT_TRUE(SDL_UpdateTexture(texture, nullptr, picture.data(), w * 4)) << SDL_GetError();
    ASSERT_TRUE(SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE));
    // Nearest scaling with a texture the size of the window copies each texel to exactly one
    // pixel.
    ASSERT_TRUE(SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST));
    ASSERT_TRUE(SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255));
    ASSERT_TRUE(SDL_RenderClear(renderer));
    ASSERT_TRUE(SDL_RenderTexture(renderer, texture, nullptr, nullptr)) << SDL_GetError();

    int rw = 0, rh = 0;
    const std::vector<Uint32> back = read_window(&rw, &rh);
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    EXPECT_EQ(back, picture);
    EXPECT_TRUE(SDL_RenderPresent(renderer));

    // A part of the output, relative to the viewport.
    const SDL_Rect part{10, 20, 3, 2};
    // The rectangle is relative to the viewport, here the whole window, so its first pixel is
    // picture's index 20 * w + 10.
    SDL_Surface* piece = SDL_RenderReadPixels(renderer, &part);
    ASSERT_NE(piece, nullptr) << SDL_GetError();
    EXPECT_EQ(piece->w, 3);
    EXPECT_EQ(piece->h, 2);
    Uint32 corner;
    std::memcpy(&corner, piece->pixels, 4);
    EXPECT_EQ(corner & 0xFFFFFF, picture[size_t(20 * w + 10)]);
    SDL_DestroySurface(piece);
}

TEST_F(sdl_video, letterboxed_presentation_is_set_read_and_cleared)
{
    open(1000, 400);
    int lw = -1, lh = -1;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_LETTERBOX;
    // mode is preloaded with LETTERBOX, so reading DISABLED proves the getter wrote it.
    ASSERT_TRUE(SDL_GetRenderLogicalPresentation(renderer, &lw, &lh, &mode));
    EXPECT_EQ(lw, 0);
    EXPECT_EQ(lh, 0);
    EXPECT_EQ(mode, SDL_LOGICAL_PRESENTATION_DISABLED);

    // 500x400 in a 1000x400 window scales by min(1000/500, 400/400) = 1, so the content is 500x400
    // at x 250 to 749 with 250-pixel bars on either side.
    ASSERT_TRUE(SDL_SetRenderLogicalPresentation(renderer, 500, 400, SDL_LOGICAL_PRESENTATION_LETTERBOX));
    ASSERT_TRUE(SDL_GetRenderLogicalPresentation(renderer, &lw, &lh, &mode));
    EXPECT_EQ(lw, 500);
    EXPECT_EQ(lh, 400);
    EXPECT_EQ(mode, SDL_LOGICAL_PRESENTATION_LETTERBOX);

    // The texture fills the logical area, centred, with black bars either side.
    SDL_Texture* white = solid_texture(4, 4, 0xFFFFFFFF);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderTexture(renderer, white, nullptr, nullptr);
    // Read the whole window with the presentation off, then put it back, as the host does.
    ASSERT_TRUE(SDL_SetRenderLogicalPresentation(renderer, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED));
    int w = 0, h = 0;
    std::vector<Uint32> out = read_window(&w, &h);
    ASSERT_EQ(w, 1000);
    ASSERT_EQ(h, 400);
    // Samples row 200 on both sides of each edge: 249 and 750 are bar, 250 and 749 content.
    for (const int x : {0, 249, 250, 749, 750, 999})
        EXPECT_EQ(out[size_t(200 * w + x)], x >= 250 && x < 750 ? 0xFFFFFFu : 0u) << "x " << x;
    ASSERT_TRUE(SDL_GetRenderLogicalPresentation(renderer, &lw, &lh, &mode));
    EXPECT_EQ(mode, SDL_LOGICAL_PRESENTATION_DISABLED);
    EXPECT_EQ(lw, 0);

    // Cleared: the texture covers the whole window again.
    SDL_RenderClear(renderer);
    SDL_RenderTexture(renderer, white, nullptr, nullptr);
    out = read_window(&w, &h);
    EXPECT_EQ(out[size_t(200 * w + 0)], 0xFFFFFFu);
    EXPECT_EQ(out[size_t(200 * w + 999)], 0xFFFFFFu);

    // A zero logical width is rejected in letterbox mode.
    EXPECT_FALSE(SDL_SetRenderLogicalPresentation(renderer, 0, 384, SDL_LOGICAL_PRESENTATION_LETTERBOX));
}

TEST_F(sdl_video, a_resized_window_reports_its_pixel_size_and_keeps_the_letterbox)
{
    open(1000, 400);
    ASSERT_TRUE(SDL_SetRenderLogicalPresentation(renderer, 500, 400, SDL_LOGICAL_PRESENTATION_LETTERBOX));
    drain();
    // The resize comes from SDL2's side, the way a window system resize would arrive.
    resize_native_window(SDL_GetWindowID(window), 400, 1000);
    bool resized = false, pixels = false;
    for (const SDL_Event& e : drain()) {
        if (e.type == SDL_EVENT_WINDOW_RESIZED) resized = true;
        if (e.type == SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED) {
            EXPECT_FALSE(pixels); // once per change
            pixels = true;
            EXPECT_EQ(e.window.data1, 400);
            EXPECT_EQ(e.window.data2, 1000);
            EXPECT_EQ(e.window.windowID, SDL_GetWindowID(window));
        }
    }
    EXPECT_TRUE(resized);
    EXPECT_TRUE(pixels);
    int w = 0, h = 0;
    ASSERT_TRUE(SDL_GetWindowSizeInPixels(window, &w, &h));
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 1000);

    // Now the bars are above and below: 500x400 scaled to 400x320, centred.
    SDL_Texture* white = solid_texture(4, 4, 0xFFFFFFFF);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderTexture(renderer, white, nullptr, nullptr);
    // The presentation is switched off before reading, so read_window sees the whole window, bars
    // included.
    SDL_SetRenderLogicalPresentation(renderer, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED);
    const std::vector<Uint32> out = read_window(&w, &h);
    ASSERT_EQ(h, 1000);
    // 500x400 into 400x1000 scales by min(400/500, 1000/400) = 0.8, giving 400x320 with its top at
    // (1000 - 320) / 2 = 340; rows 340 to 659 are content, and column 200 is the window's middle.
    for (const int y : {0, 339, 340, 659, 660, 999})
        EXPECT_EQ(out[size_t(y * w + 200)], y >= 340 && y < 660 ? 0xFFFFFFu : 0u) << "y " << y;
}

TEST_F(sdl_video, menu_overlay_draws_over_the_bars_with_the_presentation_off)
{
    // The menu switches the presentation off, draws in output pixels, and restores it.
    open(1000, 400);
    ASSERT_TRUE(SDL_SetRenderLogicalPresentation(renderer, 500, 400, SDL_LOGICAL_PRESENTATION_LETTERBOX));
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Texture* red = solid_texture(2, 2, 0xFFFF0000);
    // With the presentation off and the viewport reset to the whole window, coordinates are output
    // pixels, so the bar at x 0 to 99 can be drawn on.
    ASSERT_TRUE(SDL_SetRenderLogicalPresentation(renderer, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED));
    ASSERT_TRUE(SDL_SetRenderViewport(renderer, nullptr));
    ASSERT_TRUE(SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND));
    const SDL_FRect left_bar{0, 0, 100, 400};
    ASSERT_TRUE(SDL_RenderTexture(renderer, red, nullptr, &left_bar));
    int w = 0, h = 0;
    const std::vector<Uint32> out = read_window(&w, &h);
    EXPECT_EQ(out[size_t(10 * w + 50)], 0xFF0000u);
    // x 150 is still inside the 250-pixel bar but outside the drawn rectangle, so it stays black.
    EXPECT_EQ(out[size_t(10 * w + 150)], 0u);

    // A viewport of the program's own: drawing goes inside it.
    const SDL_Rect corner{900, 300, 100, 100};
    ASSERT_TRUE(SDL_SetRenderViewport(renderer, &corner));
    SDL_RenderTexture(renderer, red, nullptr, nullptr);
    // With a viewport set, a nullptr rectangle reads only the viewport, 100x100, not the whole
    // window.
    SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->w, 100);
    EXPECT_EQ(read->h, 100);
    SDL_DestroySurface(read);
}

TEST_F(sdl_video, filled_rects_and_tinted_textures_respect_the_clip_rect)
{
    open(200, 100);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // The clip covers x 20 to 119 and y 10 to 59; the band's visible part is x 20 to 119, y 10 to
    // 29.
    const SDL_Rect clip{20, 10, 100, 50};
    ASSERT_TRUE(SDL_SetRenderClipRect(renderer, &clip));
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 255, 255);
    const SDL_FRect band{0, 0, 200, 30};
    ASSERT_TRUE(SDL_RenderFillRect(renderer, &band));
    // A white texture tinted green at half alpha over the blue band.
    SDL_Texture* white = solid_texture(4, 4, 0xFFFFFFFF);
    // solid_texture turned blending off, so it is turned back on here for the half-alpha tint to
    // mix.
    SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
    ASSERT_TRUE(SDL_SetTextureColorMod(white, 0, 255, 0));
    ASSERT_TRUE(SDL_SetTextureAlphaMod(white, 128));
    const SDL_FRect square{100, 20, 40, 40};
    // The square spans x 100 to 139 and y 20 to 59; only x 100 to 119 lies inside the clip.
    ASSERT_TRUE(SDL_RenderTexture(renderer, white, nullptr, &square));
    ASSERT_TRUE(SDL_SetRenderClipRect(renderer, nullptr));
    int w = 0, h = 0;
    const std::vector<Uint32> out = read_window(&w, &h);
    auto at = [&](int x, int y) { return out[size_t(y * w + x)]; };
    EXPECT_EQ(at(10, 15), 0u);            // left of the clip
    EXPECT_EQ(at(30, 5), 0u);             // above it
    EXPECT_EQ(at(30, 15), 0x0000FFu);     // the band inside
    const Uint32 over_black = at(110, 40); // green over black, half
    // Green 255 at alpha 128 over black gives about 255 * 128 / 255 = 128; over blue, blue keeps
    // about 255 * 127 / 255 = 127; the tolerance of 2 absorbs rounding.
    EXPECT_NEAR(int((over_black >> 8) & 0xFF), 128, 2);
    EXPECT_EQ(over_black & 0xFF00FFu, 0u);
    const Uint32 mixed = at(110, 25);     // green over blue, half and half
    EXPECT_NEAR(int((mixed >> 8) & 0xFF), 128, 2);
    EXPECT_NEAR(int(mixed & 0xFF), 127, 2);
    EXPECT_EQ(at(130, 40), 0u);           // the square's part outside the clip
}

TEST_F(sdl_video, pushed_key_event_comes_back_with_sdl3_fields)
{
    open(64, 64);
    drain();
    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    // The scancode comes from a name lookup, checked right below before the push.
    key.key.scancode = SDL_GetScancodeFromName("F5");
    key.key.down = true;
    ASSERT_EQ(key.key.scancode, SDL_SCANCODE_F5);
    ASSERT_TRUE(SDL_PushEvent(&key)) << SDL_GetError();
    EXPECT_NE(key.common.timestamp, 0u); // filled in by the push

    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&quit));

    ASSERT_TRUE(SDL_PollEvent(nullptr)); // a peek takes nothing
    const std::vector<SDL_Event> events = drain();
    // Exactly the two pushed events come back, in push order.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, 0x300u);
    EXPECT_EQ(events[0].key.scancode, SDL_SCANCODE_F5);
    EXPECT_TRUE(events[0].key.down);
    EXPECT_FALSE(events[0].key.repeat);
    // The key code was left 0 in the pushed event and stays 0.
    EXPECT_EQ(events[0].key.key, 0u);
    // The timestamp that the push filled in is kept through the queue.
    EXPECT_EQ(events[0].common.timestamp, key.common.timestamp);
    EXPECT_EQ(events[1].type, SDL_EVENT_QUIT);
    // The drain left the queue empty.
    EXPECT_FALSE(SDL_PollEvent(nullptr));
}

TEST_F(sdl_video, keyboard_names_and_state)
{
    struct {
        SDL_Scancode code;
        const char* name;
    } const keys[] = {
        {SDL_SCANCODE_UP, "Up"},         {SDL_SCANCODE_Z, "Z"},       {SDL_SCANCODE_1, "1"},
        {SDL_SCANCODE_RETURN, "Return"}, {SDL_SCANCODE_F12, "F12"},   {SDL_SCANCODE_ESCAPE, "Escape"},
        {SDL_SCANCODE_TAB, "Tab"},       {SDL_SCANCODE_KP_ENTER, "Keypad Enter"},
    };
    for (const auto& k : keys) {
        EXPECT_STREQ(SDL_GetScancodeName(k.code), k.name);
        EXPECT_EQ(SDL_GetScancodeFromName(k.name), k.code) << k.name;
    }
    // Unknown and null names give UNKNOWN; an out-of-range scancode gives an empty name rather
    // than null.
    EXPECT_EQ(SDL_GetScancodeFromName("no such key"), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(SDL_GetScancodeFromName(nullptr), SDL_SCANCODE_UNKNOWN);
    EXPECT_STREQ(SDL_GetScancodeName(SDL_Scancode(600)), "");

    int count = 0;
    const bool* state = SDL_GetKeyboardState(&count);
    ASSERT_NE(state, nullptr);
    // The state array has one entry per scancode, and nothing is pressed.
    EXPECT_EQ(count, SDL_SCANCODE_COUNT);
    EXPECT_FALSE(state[SDL_SCANCODE_TAB]);
}

TEST_F(sdl_video, fullscreen_toggle_sends_enter_and_leave_events)
{
    open(320, 240);
    drain();
    ASSERT_TRUE(SDL_SetWindowFullscreen(window, true)) << SDL_GetError();
    // SyncWindow waits for the change to take effect, so the flag and the events are there to
    // check.
    ASSERT_TRUE(SDL_SyncWindow(window));
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    std::vector<SDL_Event> events = drain();
    int enters = 0, leaves = 0;
    for (const SDL_Event& e : events) {
        // Each comparison adds 1 to its counter when the type matches.
        enters += e.type == SDL_EVENT_WINDOW_ENTER_FULLSCREEN;
        leaves += e.type == SDL_EVENT_WINDOW_LEAVE_FULLSCREEN;
        if (e.type == SDL_EVENT_WINDOW_ENTER_FULLSCREEN) {
            EXPECT_EQ(e.window.windowID, SDL_GetWindowID(window));
        }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 0);

    // Asking for the state it already has changes nothing and says nothing.
    ASSERT_TRUE(SDL_SetWindowFullscreen(window, true));
    ASSERT_TRUE(SDL_SyncWindow(window));
    for (const SDL_Event& e : drain()) EXPECT_NE(e.type, SDL_EVENT_WINDOW_ENTER_FULLSCREEN);

    // Leaving fullscreen must give one leave event and no enter event.
    ASSERT_TRUE(SDL_SetWindowFullscreen(window, false));
    ASSERT_TRUE(SDL_SyncWindow(window));
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
    enters = leaves = 0;
    for (const SDL_Event& e : drain()) {
        enters += e.type == SDL_EVENT_WINDOW_ENTER_FULLSCREEN;
        leaves += e.type == SDL_EVENT_WINDOW_LEAVE_FULLSCREEN;
    }
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(leaves, 1);
}

TEST_F(sdl_video, mouse_stays_in_window_coordinates_under_a_logical_presentation)
{
    // SDL2 rewrites the mouse into logical units while it has a logical size
    // (900 would arrive as 650 here); the menu needs window coordinates.
    open(1000, 400);
    ASSERT_TRUE(SDL_SetRenderLogicalPresentation(renderer, 500, 400, SDL_LOGICAL_PRESENTATION_LETTERBOX));
    drain();
    const SDL_WindowID id = SDL_GetWindowID(window);
    // With the 500x400 content starting at x 250 at scale 1, a logical rewrite would turn 900 into
    // 900 - 250 = 650.
    push_native_mouse_motion(id, 900, 100);
    push_native_mouse_button(id, SDL_BUTTON_LEFT, true, 901, 101);
    push_native_mouse_button(id, SDL_BUTTON_RIGHT, false, 10, 390);
    const std::vector<SDL_Event> events = drain();
    // Exactly the three pushed events arrive, in push order.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, SDL_EVENT_MOUSE_MOTION);
    EXPECT_EQ(events[0].motion.windowID, id);
    EXPECT_FLOAT_EQ(events[0].motion.x, 900.0f);
    EXPECT_FLOAT_EQ(events[0].motion.y, 100.0f);
    EXPECT_EQ(events[1].type, SDL_EVENT_MOUSE_BUTTON_DOWN);
    EXPECT_EQ(events[1].button.button, SDL_BUTTON_LEFT);
    EXPECT_TRUE(events[1].button.down);
    EXPECT_FLOAT_EQ(events[1].button.x, 901.0f);
    EXPECT_FLOAT_EQ(events[1].button.y, 101.0f);
    EXPECT_EQ(events[2].type, SDL_EVENT_MOUSE_BUTTON_UP);
    EXPECT_EQ(events[2].button.button, SDL_BUTTON_RIGHT);
    EXPECT_FALSE(events[2].button.down);
    EXPECT_FLOAT_EQ(events[2].button.x, 10.0f);

    // The pointer warp makes its motion event in window coordinates too.
    SDL_WarpMouseInWindow(window, 700.0f, 300.0f);
    bool seen = false;
    // Other events that the warp may cause are skipped; only motion events are checked.
    for (const SDL_Event& e : drain()) {
        if (e.type != SDL_EVENT_MOUSE_MOTION) continue;
        seen = true;
        EXPECT_FLOAT_EQ(e.motion.x, 700.0f);
        EXPECT_FLOAT_EQ(e.motion.y, 300.0f);
    }
    EXPECT_TRUE(seen);
}

TEST_F(sdl_video, quit_closes_what_is_still_open)
{
    open(64, 64);
    // The texture is left undestroyed, so that SDL_Quit has something of its own to clean up.
    solid_texture(8, 8, 0xFF123456);
    SDL_Quit(); // the sanitizer build reports anything left behind
    // SDL can be initialised again after quitting, and TearDown then quits it once more.
    EXPECT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
}

} // namespace
