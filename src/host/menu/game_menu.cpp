// The menu's life: setting up the document layer, the page stack, selection,
// the rows' callables, capture, and drawing over the picture.
#include "game_menu.h"

#include <algorithm>
#include <cstdio>

namespace {

// Each named face, and the DejaVu condensed face that stands in when the
// assets folder lacks it.
struct font_face_t {
    const char* name;
    const char* stand_in;
};
const font_face_t font_faces[] = {
    {"BarlowCondensed-Medium.ttf", "DejaVuSansCondensed.ttf"},
    {"BarlowCondensed-SemiBold.ttf", "DejaVuSansCondensed-Bold.ttf"},
    {"BarlowCondensed-BoldItalic.ttf", "DejaVuSansCondensed-BoldOblique.ttf"},
};
const char* const stand_in_folder = "/usr/share/fonts/truetype/dejavu/";

bool readable(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The elements the generated markup goes into.
const char* const required_ids[] = {"rows", "note", "crumb"};

}  // namespace

game_menu::game_menu() : ui(std::make_unique<menu_ui>()) { ui->listener.owner = this; }

game_menu::~game_menu()
{
    if (ui->context) {
        Rml::RemoveContext(ui->context->GetName());
        Rml::Shutdown();
    }
    // The layer must not keep pointers to the interfaces freed with ui.
    if (Rml::GetSystemInterface() == ui->system.get()) Rml::SetSystemInterface(nullptr);
    if (Rml::GetRenderInterface() == ui->render.get()) Rml::SetRenderInterface(nullptr);
}

bool game_menu::start_ui(SDL_Window* window, SDL_Renderer* renderer, const std::string& assets)
{
    ui->window = window;
    ui->renderer = renderer;
    ui->system = std::make_unique<SystemInterface_SDL>(window);
    ui->render = std::make_unique<RenderInterface_SDL>(renderer);
    Rml::SetSystemInterface(ui->system.get());
    Rml::SetRenderInterface(ui->render.get());
    if (!Rml::Initialise()) return false;
    std::string missing;
    for (const font_face_t& face : font_faces) {
        std::string path = assets + "/fonts/" + face.name;
        if (!readable(path)) {
            missing += missing.empty() ? face.name : std::string(", ") + face.name;
            path = std::string(stand_in_folder) + face.stand_in;
        }
        if (!Rml::LoadFontFace(path, false, Rml::Style::FontWeight::Auto, 0)) return false;
    }
    if (!missing.empty())
        std::fprintf(stderr, "menu: %s/fonts lacks %s; DejaVu Sans Condensed stands in\n", assets.c_str(),
                     missing.c_str());
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    ui->context = Rml::CreateContext("menu", {w, h}, nullptr, nullptr);
    if (!ui->context) return false;
    Rml::ElementDocument* document = ui->context->LoadDocument(assets + "/ui/menu.rml");
    if (!document) return false;
    // A document without the elements the rows, note and breadcrumb go into
    // cannot show the menu: refuse it now rather than write into nothing later.
    for (const char* id : required_ids)
        if (!document->GetElementById(id)) {
            std::fprintf(stderr, "menu: %s/ui/menu.rml has no element with the id \"%s\"\n", assets.c_str(), id);
            ui->context->UnloadDocument(document);
            return false;
        }
    ui->document = document;
    ui->listener.owner = this;
    document->AddEventListener("mouseover", &ui->listener, false);
    document->AddEventListener("click", &ui->listener, false);
    return true;
}

Rml::Element* game_menu::element(const std::string& id) const
{
    return ui->document ? ui->document->GetElementById(id) : nullptr;
}

const menu_item* game_menu::selected_item() const
{
    if (pages.empty()) return nullptr;
    const std::vector<menu_item>& items = pages.back().items;
    if (selected < 0 || size_t(selected) >= items.size()) return nullptr;
    return &items[size_t(selected)];
}

void game_menu::select_first_row()
{
    selected = 0;
    const std::vector<menu_item>& items = pages.back().items;
    for (size_t i = 0; i < items.size(); i++)
        if (!items[i].info) {
            selected = int(i);
            return;
        }
}

void game_menu::open(menu_page page)
{
    if (!ui->document) return;
    pages.clear();
    pages.push_back(std::move(page));
    saved_selections.clear();
    // A stick still pushed from the game must be able to act on its first push.
    stick_x = stick_y = 0;
    select_first_row();
    build_page_rml();
    ui->document->Show();
    is_open = true;
    SDL_ShowCursor();
}

void game_menu::close()
{
    if (!ui->document) return;
    capture_handler = nullptr;
    ui->document->Hide();
    is_open = false;
    pages.clear();
    SDL_HideCursor();
}

void game_menu::back()
{
    capture_handler = nullptr;
    if (pages.size() <= 1) {
        close();
        return;
    }
    pages.pop_back();
    selected = saved_selections.empty() ? 0 : saved_selections.back();
    if (!saved_selections.empty()) saved_selections.pop_back();
    build_page_rml();
}

void game_menu::refresh()
{
    if (is_open) build_page_rml();
}

void game_menu::push(menu_page page)
{
    saved_selections.push_back(selected);
    pages.push_back(std::move(page));
    select_first_row();
    build_page_rml();
}

void game_menu::select(int index)
{
    if (pages.empty()) return;
    const std::vector<menu_item>& items = pages.back().items;
    if (index < 0 || size_t(index) >= items.size() || items[size_t(index)].info || index == selected) return;
    if (Rml::Element* old = element(menu_row_id(selected))) old->SetClass("selected", false);
    selected = index;
    if (Rml::Element* now = element(menu_row_id(selected))) now->SetClass("selected", true);
    scroll_to_selected();
    update_note();
}

void game_menu::move(int delta)
{
    if (pages.empty()) return;
    const std::vector<menu_item>& items = pages.back().items;
    const int n = int(items.size());
    int index = selected;
    for (int i = 0; i < n; i++) {
        index = ((index + delta) % n + n) % n;
        if (!items[size_t(index)].info) {
            select(index);
            return;
        }
    }
}

void game_menu::change(int step)
{
    const menu_item* item = selected_item();
    if (!item || !item->change) return;
    const std::function<void(int)> call = item->change;
    call(step);
    if (is_open) build_page_rml();
}

void game_menu::activate()
{
    const menu_item* item = selected_item();
    if (!item) return;
    if (item->activate) {
        const std::function<void()> call = item->activate;
        call();
        if (is_open) build_page_rml();
    } else if (item->change) {
        change(+1);
    }
}

void game_menu::begin_capture(std::string prompt, capture_fn handler)
{
    capture_prompt = std::move(prompt);
    capture_handler = std::move(handler);
    update_note();
}

void game_menu::run_capture_handler(const SDL_Event& event)
{
    const capture_fn call = capture_handler;
    if (!call(event)) return;
    capture_handler = nullptr;
    // The handler may have closed the menu; a closed menu has no page to show.
    if (is_open) build_page_rml();
}

float menu_dp_ratio(int w, int h)
{
    return std::min(float(h) / 720.0f, float(w) / 680.0f);
}

// The document laid out for the output as it is now, letterbox bars
// included. The pointer needs it too: a window that changed size shows no
// frame before its events arrive.
void game_menu::fit_to_output()
{
    int w = 0, h = 0;
    SDL_GetCurrentRenderOutputSize(ui->renderer, &w, &h);
    ui->context->SetDimensions({w, h});
    ui->context->SetDensityIndependentPixelRatio(menu_dp_ratio(w, h));
}

void game_menu::render()
{
    if (!is_open) return;
    SDL_Renderer* r = ui->renderer;
    int lw = 0, lh = 0;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
    SDL_GetRenderLogicalPresentation(r, &lw, &lh, &mode);
    // Output pixels over the whole output, letterbox bars included.
    SDL_SetRenderLogicalPresentation(r, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED);
    fit_to_output();
    ui->context->Update();
    ui->render->BeginOverlayFrame();
    ui->context->Render();
    ui->render->EndFrame();
    SDL_SetRenderLogicalPresentation(r, lw, lh, mode);
}
