// What the menu does with SDL's events while it is open, and with the
// document's pointer events.
#include "game_menu.h"

namespace {

// -1, 0 or +1 for a stick axis: pushed past 16000 either way.
int stick_direction(int value)
{
    if (value < -16000) return -1;
    if (value > 16000) return 1;
    return 0;
}

// A held stick acts once per push: a new direction acts, the same one waits.
template <class F>
void stick_rule(int& latch, int value, F act)
{
    const int d = stick_direction(value);
    if (d == 0) {
        latch = 0;
        return;
    }
    if (d == latch) return;
    act(d);
    latch = d;
}

}  // namespace

int game_menu::row_index(const std::string& id)
{
    // Leading digits after the first character, bounded so a long id cannot overflow.
    int n = 0;
    for (size_t i = 1; i < id.size() && id[i] >= '0' && id[i] <= '9'; i++) {
        if (n > 100000) return -1;
        n = n * 10 + (id[i] - '0');
    }
    return n;
}

void game_menu::pointer_at(float x, float y)
{
    fit_to_output();
    const float density = SDL_GetWindowPixelDensity(ui->window);
    ui->context->ProcessMouseMove(int(x * density), int(y * density), 0);
}

void game_menu::pointer_move(const SDL_Event& event)
{
    // A motion without relative movement is SDL placing the pointer afresh: on
    // its first motion, or after a warp. Around a fullscreen change SDL2 warps
    // it to its old window position while the window is still where it was;
    // once the window has moved that is not where the pointer is.
    if (event.motion.xrel == 0.0f && event.motion.yrel == 0.0f) return;
    pointer_at(event.motion.x, event.motion.y);
}

bool game_menu::handle_event(const SDL_Event& event)
{
    if (!is_open) return false;
    return capture_handler ? handle_capturing(event) : handle_browsing(event);
}

bool game_menu::handle_browsing(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN: {
        const bool repeat = event.key.repeat;
        switch (event.key.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_SPACE:
        case SDL_SCANCODE_KP_ENTER:
            if (!repeat) activate();
            break;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_BACKSPACE:
            if (!repeat) back();
            break;
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_LEFT: {
            // A toggle flips on every repeat otherwise: holding Right would
            // switch fullscreen on and off.
            const menu_item* item = selected_item();
            if (repeat && item && item->toggle) break;
            change(event.key.scancode == SDL_SCANCODE_RIGHT ? +1 : -1);
            break;
        }
        case SDL_SCANCODE_DOWN: move(+1); break;
        case SDL_SCANCODE_UP: move(-1); break;
        default: break;
        }
        return true;
    }
    case SDL_EVENT_KEY_UP: return true;
    case SDL_EVENT_MOUSE_MOTION: pointer_move(event); return true;
    // A click acts where it is: the last motion may predate a window change.
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        if (event.button.button == SDL_BUTTON_LEFT) {
            pointer_at(event.button.x, event.button.y);
            ui->context->ProcessMouseButtonDown(0, 0);
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            back();
        }
        return true;
    case SDL_EVENT_MOUSE_BUTTON_UP:
        if (event.button.button == SDL_BUTTON_LEFT) {
            pointer_at(event.button.x, event.button.y);
            ui->context->ProcessMouseButtonUp(0, 0);
        }
        return true;
    case SDL_EVENT_MOUSE_WHEEL:
        if (event.wheel.y > 0) move(-1);
        else if (event.wheel.y < 0) move(+1);
        return true;
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
        if (event.gaxis.axis == SDL_GAMEPAD_AXIS_LEFTX)
            stick_rule(stick_x, event.gaxis.value, [this](int d) { change(d); });
        else if (event.gaxis.axis == SDL_GAMEPAD_AXIS_LEFTY)
            stick_rule(stick_y, event.gaxis.value, [this](int d) { move(d); });
        return true;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        switch (event.gbutton.button) {
        case SDL_GAMEPAD_BUTTON_SOUTH: activate(); break;
        case SDL_GAMEPAD_BUTTON_EAST: back(); break;
        case SDL_GAMEPAD_BUTTON_BACK:
        case SDL_GAMEPAD_BUTTON_GUIDE:
        case SDL_GAMEPAD_BUTTON_START: close(); break;
        case SDL_GAMEPAD_BUTTON_DPAD_UP: move(-1); break;
        case SDL_GAMEPAD_BUTTON_DPAD_DOWN: move(+1); break;
        case SDL_GAMEPAD_BUTTON_DPAD_LEFT: change(-1); break;
        case SDL_GAMEPAD_BUTTON_DPAD_RIGHT: change(+1); break;
        default: break;
        }
        return true;
    case SDL_EVENT_GAMEPAD_BUTTON_UP: return true;
    default: return false;
    }
}

bool game_menu::handle_capturing(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
        if (event.key.repeat) return true;
        if (event.key.scancode == SDL_SCANCODE_ESCAPE) {
            capture_handler = nullptr;
            build_page_rml();
            return true;
        }
        run_capture_handler(event);
        return true;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: run_capture_handler(event); return true;
    case SDL_EVENT_MOUSE_MOTION: pointer_move(event); return true;
    case SDL_EVENT_KEY_UP:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
    case SDL_EVENT_MOUSE_WHEEL:
    case SDL_EVENT_GAMEPAD_BUTTON_UP: return true;
    default: return false;
    }
}

void menu_listener::ProcessEvent(Rml::Event& event)
{
    if (!owner || owner->pages.empty()) return;
    Rml::Element* row = event.GetTargetElement();
    while (row && !row->IsClassSet("row")) row = row->GetParentNode();
    if (!row || row->IsClassSet("info")) return;
    const int index = game_menu::row_index(row->GetId());
    // Rows are generated from the page; an index off it names nothing to act on.
    if (index < 0 || size_t(index) >= owner->pages.back().items.size()) return;
    owner->select(index);
    // A click acts as Enter does: the row's action, else a step forward.
    if (event.GetId() == Rml::EventId::Click) owner->activate();
}
