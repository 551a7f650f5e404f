#pragma once
// The in-game menu: a stack of pages of rows, generated as markup into one
// document drawn over the game's picture, driven by keyboard, mouse and pads,
// with a capture mode through which a key or pad button is rebound.
#include "ui/rml.h"
#include "ui/sdl_backend.h"

#include <SDL3/SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One row. The menu calls copies of the callables, so a row's action may close
// the menu or replace the page that holds it.
struct menu_item {
    std::string label;
    std::string help;                      // shown in the note while selected; may be empty
    std::function<std::string()> value;    // empty: no value cell
    std::function<void(int)> change;       // step -1 or +1; empty: no arrows
    std::function<void()> activate;        // empty: Enter changes by +1
    bool info = false;                     // never selected, pointer events ignored
    bool toggle = false;                   // change ignores the step: key repeats do not act
};

struct menu_page {
    std::string title;  // shown in the breadcrumb
    std::string note;   // shown when the selected row has no help
    std::vector<menu_item> items;
};

class game_menu;

// Hover selects a row, a click also acts on it.
class menu_listener : public Rml::EventListener {
public:
    void ProcessEvent(Rml::Event& event) override;
    game_menu* owner = nullptr;
};

struct menu_ui {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SystemInterface_SDL> system;
    std::unique_ptr<RenderInterface_SDL> render;
    Rml::Context* context = nullptr;         // removed by the menu's destructor
    Rml::ElementDocument* document = nullptr; // owned by the context; null: no menu
    menu_listener listener;
};

// A row element's id: "r" and the row's index.
std::string menu_row_id(int index);

// The document is laid out for an output at least 720dp tall and 680dp wide
// (its 640dp panel and a margin): pixels per dp for an output of w x h pixels.
// Height alone would push the panel past the sides of a narrow window.
float menu_dp_ratio(int w, int h);

// Every text written into the document goes through this: & < > become entities.
std::string escape_rml(const std::string& text);

// The breadcrumb: the titles of the second to the last page.
std::string menu_breadcrumb(const std::vector<menu_page>& pages);
// The rows of a page as markup, one selected; calls every value callable once.
std::string menu_rows_rml(const menu_page& page, int selected);

class game_menu {
public:
    using capture_fn = std::function<bool(const SDL_Event&)>;

    game_menu();
    ~game_menu();
    game_menu(const game_menu&) = delete;
    game_menu& operator=(const game_menu&) = delete;

    // Sets up the document layer, the fonts and assets + "/ui/menu.rml"; false
    // when any step fails (the menu then never opens).
    bool start_ui(SDL_Window* window, SDL_Renderer* renderer, const std::string& assets);
    bool available() const { return ui->document != nullptr; }

    void open(menu_page page);
    void close();
    void back();
    void refresh();
    void push(menu_page page);
    void select(int index);
    void move(int delta);
    void change(int step);
    void activate();
    void begin_capture(std::string prompt, capture_fn handler);
    bool capturing() const { return bool(capture_handler); }

    // True when the menu consumed the event.
    bool handle_event(const SDL_Event& event);
    void render();
    void build_page_rml();

    // The row index a row element's id names ("r12" -> 12); -1 when it names none.
    static int row_index(const std::string& id);

    std::unique_ptr<menu_ui> ui;
    bool is_open = false;
    std::vector<menu_page> pages;
    std::vector<int> saved_selections;
    int selected = 0;
    int stick_x = 0;
    int stick_y = 0;
    capture_fn capture_handler;
    std::string capture_prompt;

private:
    void scroll_to_selected();
    void update_note();
    void select_first_row();
    void run_capture_handler(const SDL_Event& event);
    void fit_to_output();
    void pointer_at(float x, float y);
    void pointer_move(const SDL_Event& event);
    bool handle_browsing(const SDL_Event& event);
    bool handle_capturing(const SDL_Event& event);
    const menu_item* selected_item() const;
    Rml::Element* element(const std::string& id) const;
};
