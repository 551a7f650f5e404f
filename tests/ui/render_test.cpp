// Drawing through the SDL backend with SDL's software renderer: the selected
// row's band, the labels' text, clipping by the scrolled rows, and drawing over
// the picture without clearing it.
#include "ui/sdl_backend.h"
#include "ui_fixture.h"

#include <cstdlib>
#include <cstring>

namespace {

class ui_render : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("ui", 600, 400, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        render = std::make_unique<RenderInterface_SDL>(renderer);
        Rml::SetRenderInterface(render.get());
        ASSERT_TRUE(Rml::Initialise());
        for (const char* face : {"BarlowCondensed-Medium.ttf", "BarlowCondensed-SemiBold.ttf",
                                 "BarlowCondensed-BoldItalic.ttf"})
            ASSERT_TRUE(Rml::LoadFontFace(std::string(QN_UI_TEST_FONTS) + "/" + face));
        context = Rml::CreateContext("menu", {600, 400});
        ASSERT_NE(context, nullptr);
        document = context->LoadDocumentFromMemory(ui_test::menu_document);
        document->GetElementById("rows")->SetInnerRML(ui_test::rows_rml(ui_test::seven_rows(), 1));
        document->Show();
    }

    void TearDown() override
    {
        Rml::RemoveContext("menu");
        Rml::Shutdown();
        render.reset();
        SDL_Quit();
    }

    // The game's picture (a flat colour), then the menu over it; the output as 0xRRGGBB.
    void draw()
    {
        SDL_SetRenderDrawColor(renderer, 0x20, 0x40, 0x60, 255);
        SDL_RenderClear(renderer);
        context->Update();
        render->BeginOverlayFrame();
        context->Render();
        render->EndFrame();
        SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
        ASSERT_NE(read, nullptr);
        SDL_Surface* xrgb = SDL_ConvertSurface(read, SDL_PIXELFORMAT_XRGB8888);
        SDL_DestroySurface(read);
        ASSERT_NE(xrgb, nullptr);
        width = xrgb->w;
        pixels.assign(size_t(xrgb->w * xrgb->h), 0);
        for (int y = 0; y < xrgb->h; ++y)
            for (int x = 0; x < xrgb->w; ++x) {
                Uint32 p;
                std::memcpy(&p, static_cast<Uint8*>(xrgb->pixels) + y * xrgb->pitch + x * 4, 4);
                pixels[size_t(y * xrgb->w + x)] = p & 0xFFFFFF;
            }
        SDL_DestroySurface(xrgb);
    }

    Uint32 at(int x, int y) const { return pixels[size_t(y * width + x)]; }

    // Rows of column x, from y0 up to y1, that hold the colour.
    std::vector<int> rows_with(int x, int y0, int y1, Uint32 colour) const
    {
        std::vector<int> out;
        for (int y = y0; y < y1; ++y)
            if (at(x, y) == colour) out.push_back(y);
        return out;
    }

    // Pixels of the area whose red, green and blue are all above 0xB0 (white text).
    int bright(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Uint32 p = at(x, y);
                if ((p >> 16) > 0xB0 && ((p >> 8) & 0xFF) > 0xB0 && (p & 0xFF) > 0xB0) ++n;
            }
        return n;
    }

    static constexpr Uint32 band = 0xE0A040, panel = 0x101010, picture = 0x204060;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<RenderInterface_SDL> render;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;
    std::vector<Uint32> pixels;
    int width = 0;
};

TEST_F(ui_render, the_selected_row_band_and_the_labels_are_drawn)
{
    draw();
    // r1 spans y 100..130: its band, exactly 30 rows high, in the row's left padding.
    const std::vector<int> band_rows = rows_with(105, 40, 360, band);
    ASSERT_EQ(band_rows.size(), 30u);
    EXPECT_EQ(band_rows.front(), 100);
    EXPECT_EQ(band_rows.back(), 129);
    EXPECT_EQ(at(495, 115), band);
    EXPECT_EQ(at(105, 85), panel);
    // Outside the panel the picture stays as it was drawn.
    EXPECT_EQ(at(50, 50), picture);
    EXPECT_EQ(at(550, 380), picture);

    // White label text in r0 ("Volume", x from 110) and r2; none in the empty middle.
    EXPECT_GT(bright(110, 70, 200, 100), 40);
    EXPECT_GT(bright(110, 130, 250, 160), 40);
    EXPECT_EQ(bright(300, 70, 380, 100), 0);
    // The value of r0 is at the right end, in white with grey arrows around it.
    EXPECT_GT(bright(400, 70, 490, 100), 20);
    EXPECT_EQ(bright(491, 70, 500, 100), 0);
}

TEST_F(ui_render, rows_are_clipped_to_the_scrolled_container)
{
    document->GetElementById("r1")->SetClass("selected", false);
    document->GetElementById("r5")->SetClass("selected", true);
    draw();
    // r5 (y 220..250 unscrolled) lies below the container (y 70..190): no band, no text.
    EXPECT_TRUE(rows_with(105, 40, 360, band).empty());
    EXPECT_EQ(bright(110, 190, 490, 330), 0);

    document->UpdateDocument();
    document->GetElementById("rows")->SetScrollTop(90);
    draw();
    const std::vector<int> band_rows = rows_with(105, 40, 360, band);
    ASSERT_EQ(band_rows.size(), 30u);
    EXPECT_EQ(band_rows.front(), 130);
    // r0..r2 scrolled up out of the container leave nothing above it.
    EXPECT_EQ(bright(100, 50, 500, 70), 0);
}

TEST_F(ui_render, hidden_documents_draw_nothing)
{
    document->Hide();
    draw();
    EXPECT_EQ(at(105, 115), picture);
    EXPECT_EQ(at(300, 200), picture);
}

} // namespace
