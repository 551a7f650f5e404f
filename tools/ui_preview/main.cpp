// Renders a menu-shaped document over a backdrop to a PNG file, so the look of
// the document layer can be checked by eye.
//
// ui_preview [document.rml] [out.png] [width height] [fonts folder]
#include "png_writer.h"
#include "ui/rml.h"
#include "ui/sdl_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds one menu row's markup: a div of class row (plus selected) with id r<index>, a label span
// and, only for a non-empty value, a value span framed by arrow spans when arrows is set. Text
// goes in unescaped, so callers pass markup, as row 5's entities show.
std::string row(int index, bool selected, const std::string& label, const std::string& value, bool arrows)
{
    std::string r = "<div class=\"row";
    if (selected) r += " selected";
    r += "\" id=\"r" + std::to_string(index) + "\"><span class=\"label\">" + label + "</span>";
    if (!value.empty()) {
        r += "<span class=\"value\">";
        if (arrows) r += "<span class=\"arrow\">&lt;&nbsp;&nbsp;</span>";
        r += value;
        if (arrows) r += "<span class=\"arrow\">&nbsp;&nbsp;&gt;</span>";
        r += "</span>";
    }
    return r + "</div>";
}

} // namespace

int main(int argc, char** argv)
{
    // Any argument starting with a dash ends the run before the positional arguments are read:
    // help prints usage to stdout and exits 0, anything else reports the option and exits 2.
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-') {
            const bool help = !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h");
            if (!help) std::fprintf(stderr, "ui_preview: unknown option %s\n", argv[i]);
            std::fputs("usage: ui_preview [DOCUMENT [OUT.png [WIDTH HEIGHT [FONTS]]]]\n", help ? stdout : stderr);
            return help ? 0 : 2;
        }
    const std::string document_path = argc > 1 ? argv[1] : QN_UI_PREVIEW_DOCUMENT;
    const std::string out_path = argc > 2 ? argv[2] : "build/ui_preview.png";
    // Width and height are read only when both are given, so three arguments leave 1280x720; a
    // non-number reads as 0 and fails the range check below.
    const int width = argc > 4 ? std::atoi(argv[3]) : 1280;
    const int height = argc > 4 ? std::atoi(argv[4]) : 720;
    const std::string fonts = argc > 5 ? argv[5] : QN_UI_PREVIEW_FONTS;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "ui_preview: size %dx%d is out of range\n", width, height);
        return 2;
    }

    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "ui_preview: %s\n", SDL_GetError());
        return 1;
    }
    // A hidden window with a software renderer gives a target to draw into without showing
    // anything.
    SDL_Window* window = SDL_CreateWindow("ui preview", width, height, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "ui_preview: %s\n", SDL_GetError());
        return 1;
    }

    // Stays 1 unless the PNG gets written.
    int status = 1;
    {
        // The interfaces live in this block so they outlast Rml::Shutdown and are gone before the
        // renderer and window are destroyed.
        SystemInterface_SDL system(window);
        RenderInterface_SDL render(renderer);
        Rml::SetSystemInterface(&system);
        Rml::SetRenderInterface(&render);
        Rml::Initialise();
        // A missing face is reported but does not stop the preview.
        for (const char* face : {"BarlowCondensed-Medium.ttf", "BarlowCondensed-SemiBold.ttf",
                                 "BarlowCondensed-BoldItalic.ttf"})
            if (!Rml::LoadFontFace(fonts + "/" + face)) std::fprintf(stderr, "ui_preview: no %s\n", face);
        Rml::Context* context = Rml::CreateContext("preview", {width, height});
        // Without a context or a document nothing is drawn, and the run ends with status 1.
        Rml::ElementDocument* document = context ? context->LoadDocument(document_path) : nullptr;
        if (document) {
            std::string rows;
            rows += row(0, false, "Volume", "100%", true);
            rows += row(1, true, "Music", "70%", true);
            rows += row(2, false, "Effects and voices", "80%", true);
            rows += row(3, false, "Picture shape", "Fit the window", true);
            rows += row(4, false, "Player 1", "Any free pad", false);
            rows += row(5, false, "A &lt; B &amp; C", "", false);
            rows += row(6, false, "Back", "", false);
            if (Rml::Element* e = document->GetElementById("rows")) e->SetInnerRML(rows);
            if (Rml::Element* e = document->GetElementById("crumb")) e->SetInnerRML("Controls  /  Sound");
            if (Rml::Element* e = document->GetElementById("note"))
                e->SetInnerRML("The music's own volume, under the main volume, in steps of 10%. "
                               "<span class=\"key\">Press a key</span> \xC3\xA9\xE2\x80\x94\xE2\x98\x83");
            document->Show();
            // Density-independent pixels scale with the output height: 720 lines give ratio 1,
            // 1080 give 1.5.
            context->SetDensityIndependentPixelRatio(float(height) / 720.0f);
            // Update lays the document out before it is rendered.
            context->Update();

            // A backdrop standing in for the game's picture.
            for (int y = 0; y < height; y += 8) {
                // Bands 8 pixels tall run from red 40 and blue 120 at the top towards 120 and 60
                // at the bottom; at y 360 of 720 the colour is 80, 70, 90.
                SDL_SetRenderDrawColor(renderer, Uint8(40 + y * 80 / height), Uint8(70), Uint8(120 - y * 60 / height), 255);
                const SDL_FRect band{0, float(y), float(width), 8};
                SDL_RenderFillRect(renderer, &band);
            }
            render.BeginOverlayFrame();
            context->Render();
            render.EndFrame();

            SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
            // XRGB8888 makes each pixel one 32-bit word for write_png; rows are copied one at a
            // time because the surface pitch may be wider than width times four.
            SDL_Surface* xrgb = read ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_XRGB8888) : nullptr;
            if (xrgb) {
                std::vector<std::uint32_t> pixels(size_t(xrgb->w) * size_t(xrgb->h));
                for (int y = 0; y < xrgb->h; ++y)
                    std::memcpy(&pixels[size_t(y) * size_t(xrgb->w)],
                                static_cast<const Uint8*>(xrgb->pixels) + y * xrgb->pitch, size_t(xrgb->w) * 4);
                write_png(out_path, pixels.data(), xrgb->w, xrgb->h);
                std::printf("ui_preview: wrote %s\n", out_path.c_str());
                status = 0;
            }
            SDL_DestroySurface(xrgb);
            SDL_DestroySurface(read);
        }
        Rml::RemoveContext("preview");
        Rml::Shutdown();
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
