// The menu's costs as shares of the 17.384 ms frame: rebuilding a page of
// twelve rows with its layout, and drawing the open menu with SDL's software renderer.
#include "ui/rml.h"
#include "ui/sdl_backend.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr double frame_seconds = 17.384e-3;

// With both flags the counter becomes measured time / (iterations × 17.384 ms); 1,000 iterations
// in 1.7384 s report 0.1.
benchmark::Counter frame_share()
{
    return benchmark::Counter(frame_seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Builds twelve rows with ids r0 to r11, and only the row at index selected gets the extra class;
// e.g. selected 3 marks the Right row. Every value reads Left Shift.
std::string keyboard_rows(int selected)
{
    static const char* const labels[] = {"Up",    "Down",          "Left",         "Right",        "Guard",     "Punch",
                                         "Kick",  "Guard + Punch", "Punch + Kick", "Guard + Kick", "All three", "Start"};
    std::string out;
    for (int i = 0; i < 12; ++i)
        out += std::string("<div class=\"row") + (i == selected ? " selected" : "") + "\" id=\"r" + std::to_string(i) +
               "\"><span class=\"label\">" + labels[i] + "</span><span class=\"value\">Left Shift</span></div>";
    return out;
}

struct menu_setup {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<RenderInterface_SDL> render;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;

    menu_setup()
    {
        // The dummy video driver, set before SDL_Init, lets the hidden window and the software
        // renderer exist without a display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_Init(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("bench", 1280, 720, SDL_WINDOW_HIDDEN);
        renderer = SDL_CreateRenderer(window, "software");
        render = std::make_unique<RenderInterface_SDL>(renderer);
        // The render interface is installed before Rml::Initialise, and the fonts are loaded
        // before the document that uses them.
        Rml::SetRenderInterface(render.get());
        Rml::Initialise();
        for (const char* face : {"BarlowCondensed-Medium.ttf", "BarlowCondensed-SemiBold.ttf",
                                 "BarlowCondensed-BoldItalic.ttf"})
            Rml::LoadFontFace(std::string(QN_UI_BENCH_FONTS) + "/" + face);
        context = Rml::CreateContext("menu", {1280, 720});
        document = context->LoadDocument(QN_UI_BENCH_DOCUMENT);
        // A failed load leaves document null, and each benchmark checks for that before running.
        if (document) document->Show();
    }
    ~menu_setup()
    {
        // Teardown runs in reverse order: RmlUi shuts down while the render interface still
        // exists, and SDL quits last.
        Rml::RemoveContext("menu");
        Rml::Shutdown();
        render.reset();
        SDL_Quit();
    }
};

void BM_rebuild_page(benchmark::State& state)
{
    menu_setup m;
    if (!m.document) {
        state.SkipWithError("no document");
        return;
    }
    Rml::Element* rows = m.document->GetElementById("rows");
    int selected = 0;
    for (auto _ : state) {
        // selected cycles through 0-11, so each iteration sets different markup, and
        // UpdateDocument makes the layout part of the timed work.
        rows->SetInnerRML(keyboard_rows(selected));
        m.document->UpdateDocument();
        selected = (selected + 1) % 12;
    }
    state.counters["frame_share"] = frame_share();
}

void BM_draw_menu(benchmark::State& state)
{
    menu_setup m;
    if (!m.document) {
        state.SkipWithError("no document");
        return;
    }
    // The rows are filled once, before the loop, so the loop times only update and drawing.
    m.document->GetElementById("rows")->SetInnerRML(keyboard_rows(3));
    for (auto _ : state) {
        m.context->Update();
        m.render->BeginOverlayFrame();
        m.context->Render();
        m.render->EndFrame();
    }
    state.counters["frame_share"] = frame_share();
}

} // namespace

BENCHMARK(BM_rebuild_page)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_draw_menu)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
