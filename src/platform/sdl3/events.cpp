// The event queue: SDL2's events told in SDL3's terms, plus the events we make.
#include "bridge.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace qn_sdl3 {

namespace {

// Events pushed by the program, or made by the layer, travel through SDL2's
// queue as a registered event that names their stored copy, so they keep their
// place among SDL2's own.
struct pushed_store {
    // Held around every read or write of events and next, because push_event stores copies and
    // translate takes them out, and the two may run on different threads.
    std::mutex lock;
    // Stored copies keyed by the code their carrier event holds; an entry leaves when translate
    // moves it to the ready queue, when the carrier cannot be pushed, or when forget_pushed_events
    // clears the map.
    std::unordered_map<Sint32, SDL_Event> events;
    // Code for the next push; each push takes it and adds one, so carriers waiting in SDL2's queue
    // at the same time name distinct copies.
    Sint32 next = 0;
};

// A function-local static, built on first use, so it exists before any push or translate reaches
// it.
pushed_store& pushed()
{
    static pushed_store store;
    return store;
}

Uint32 pushed_type()
{
    // Registered once, on the first call; SDL2 gives (Uint32)-1 when no event types are left, and
    // push_event checks for that value.
    static const Uint32 type = ::SDL_RegisterEvents(1);
    return type;
}

// Translated events waiting to be taken; one SDL2 event may give several.
std::deque<SDL_Event>& ready()
{
    // translate appends and SDL_PollEvent takes from the front, so the events made from one SDL2
    // event stay together and in order.
    static std::deque<SDL_Event> queue;
    return queue;
}

void add_window_event(Uint32 type, SDL_WindowID id, Sint32 data1 = 0, Sint32 data2 = 0)
{
    // Zeroed first, so data1 and data2 read 0 for types that carry no values, and every other
    // field reads 0 too.
    SDL_Event event{};
    event.window.type = type;
    // Stamped with the time of translation, not with SDL2's own timestamp.
    event.window.timestamp = SDL_GetTicksNS();
    event.window.windowID = id;
    event.window.data1 = data1;
    event.window.data2 = data2;
    ready().push_back(event);
}

void translate_window(const ::SDL_WindowEvent& e)
{
    // Each SDL2 window event kind gives exactly one SDL3 event, except SIZE_CHANGED, which can
    // give two; kinds not listed give none.
    switch (e.event) {
    case ::SDL_WINDOWEVENT_SHOWN: add_window_event(SDL_EVENT_WINDOW_SHOWN, e.windowID); break;
    case ::SDL_WINDOWEVENT_HIDDEN: add_window_event(SDL_EVENT_WINDOW_HIDDEN, e.windowID); break;
    case ::SDL_WINDOWEVENT_EXPOSED: add_window_event(SDL_EVENT_WINDOW_EXPOSED, e.windowID); break;
    case ::SDL_WINDOWEVENT_MOVED:
        add_window_event(SDL_EVENT_WINDOW_MOVED, e.windowID, e.data1, e.data2);
        break;
    case ::SDL_WINDOWEVENT_SIZE_CHANGED: {
        // SDL2 tells every size change here (its RESIZED only the outside ones).
        add_window_event(SDL_EVENT_WINDOW_RESIZED, e.windowID, e.data1, e.data2);
        // The window may already be destroyed, and then only RESIZED is queued.
        if (SDL_Window* window = SDL_GetWindowFromID(e.windowID)) {
            int w = 0, h = 0;
            ::SDL_GetWindowSizeInPixels(window->native, &w, &h);
            // Compared with the last pixel size recorded, so PIXEL_SIZE_CHANGED goes out only when
            // the drawable size really changed: a second SIZE_CHANGED that leaves a 1600x1200
            // drawable at 1600x1200 queues RESIZED alone.
            if (w != window->pixel_w || h != window->pixel_h) {
                window->pixel_w = w;
                window->pixel_h = h;
                add_window_event(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED, e.windowID, w, h);
            }
        }
        break;
    }
    case ::SDL_WINDOWEVENT_MINIMIZED: add_window_event(SDL_EVENT_WINDOW_MINIMIZED, e.windowID); break;
    case ::SDL_WINDOWEVENT_MAXIMIZED: add_window_event(SDL_EVENT_WINDOW_MAXIMIZED, e.windowID); break;
    case ::SDL_WINDOWEVENT_RESTORED: add_window_event(SDL_EVENT_WINDOW_RESTORED, e.windowID); break;
    case ::SDL_WINDOWEVENT_ENTER: add_window_event(SDL_EVENT_WINDOW_MOUSE_ENTER, e.windowID); break;
    case ::SDL_WINDOWEVENT_LEAVE: add_window_event(SDL_EVENT_WINDOW_MOUSE_LEAVE, e.windowID); break;
    case ::SDL_WINDOWEVENT_FOCUS_GAINED:
        add_window_event(SDL_EVENT_WINDOW_FOCUS_GAINED, e.windowID);
        break;
    case ::SDL_WINDOWEVENT_FOCUS_LOST: add_window_event(SDL_EVENT_WINDOW_FOCUS_LOST, e.windowID); break;
    case ::SDL_WINDOWEVENT_CLOSE:
        add_window_event(SDL_EVENT_WINDOW_CLOSE_REQUESTED, e.windowID);
        break;
    case ::SDL_WINDOWEVENT_DISPLAY_CHANGED:
        // data1 carries SDL2's display index unchanged; data2 stays 0.
        add_window_event(SDL_EVENT_WINDOW_DISPLAY_CHANGED, e.windowID, e.data1);
        break;
    default: break; // the rest have no SDL3 counterpart we offer
    }
}

void translate(const ::SDL_Event& e)
{
    // Zeroed and stamped before the switch, so each case fills only the fields of its own event
    // type.
    SDL_Event out{};
    out.common.timestamp = SDL_GetTicksNS();
    switch (e.type) {
    case ::SDL_QUIT: out.type = SDL_EVENT_QUIT; break;
    // Returns at once because translate_window queues its own events; falling through would also
    // push the empty out.
    case ::SDL_WINDOWEVENT: translate_window(e.window); return;
    case ::SDL_KEYDOWN:
    case ::SDL_KEYUP:
        out.key.type = e.type == ::SDL_KEYDOWN ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        out.key.windowID = e.key.windowID;
        out.key.scancode = SDL_Scancode(e.key.keysym.scancode);
        out.key.key = SDL_Keycode(e.key.keysym.sym);
        out.key.mod = e.key.keysym.mod;
        // down is read from SDL2's state byte, and repeat from a nonzero repeat count.
        out.key.down = e.key.state == SDL_PRESSED;
        out.key.repeat = e.key.repeat != 0;
        break;
    case ::SDL_MOUSEMOTION:
        out.motion.type = SDL_EVENT_MOUSE_MOTION;
        out.motion.windowID = e.motion.windowID;
        out.motion.which = e.motion.which;
        out.motion.state = e.motion.state;
        // SDL2's integer coordinates are widened to SDL3's floats; the values themselves are not
        // scaled.
        out.motion.x = float(e.motion.x);
        out.motion.y = float(e.motion.y);
        out.motion.xrel = float(e.motion.xrel);
        out.motion.yrel = float(e.motion.yrel);
        break;
    case ::SDL_MOUSEBUTTONDOWN:
    case ::SDL_MOUSEBUTTONUP:
        out.button.type =
            e.type == ::SDL_MOUSEBUTTONDOWN ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        out.button.windowID = e.button.windowID;
        out.button.which = e.button.which;
        out.button.button = e.button.button;
        out.button.down = e.button.state == SDL_PRESSED;
        out.button.clicks = e.button.clicks;
        out.button.x = float(e.button.x);
        out.button.y = float(e.button.y);
        break;
    case ::SDL_MOUSEWHEEL:
        out.wheel.type = SDL_EVENT_MOUSE_WHEEL;
        out.wheel.windowID = e.wheel.windowID;
        out.wheel.which = e.wheel.which;
        // The precise values are used, so fractional scrolling survives the translation.
        out.wheel.x = e.wheel.preciseX;
        out.wheel.y = e.wheel.preciseY;
        out.wheel.direction =
            e.wheel.direction == ::SDL_MOUSEWHEEL_FLIPPED ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        out.wheel.mouse_x = float(e.wheel.mouseX);
        out.wheel.mouse_y = float(e.wheel.mouseY);
        break;
    case ::SDL_CONTROLLERAXISMOTION:
        out.gaxis.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
        // Here SDL2 already names the pad by its instance id, which only needs mapping to SDL3's
        // numbering.
        out.gaxis.which = bridge::id_from_sdl2(e.caxis.which);
        out.gaxis.axis = e.caxis.axis;
        out.gaxis.value = e.caxis.value;
        break;
    case ::SDL_CONTROLLERBUTTONDOWN:
    case ::SDL_CONTROLLERBUTTONUP:
        out.gbutton.type = e.type == ::SDL_CONTROLLERBUTTONDOWN ? SDL_EVENT_GAMEPAD_BUTTON_DOWN
                                                               : SDL_EVENT_GAMEPAD_BUTTON_UP;
        out.gbutton.which = bridge::id_from_sdl2(e.cbutton.which);
        out.gbutton.button = e.cbutton.button;
        out.gbutton.down = e.cbutton.state == SDL_PRESSED;
        break;
    case ::SDL_CONTROLLERDEVICEADDED:
        // SDL2 names the new pad by its device index; SDL3 by its instance id.
        out.gdevice.type = SDL_EVENT_GAMEPAD_ADDED;
        out.gdevice.which = bridge::id_from_sdl2(::SDL_JoystickGetDeviceInstanceID(e.cdevice.which));
        // Returning here queues nothing for this SDL2 event.
        if (out.gdevice.which == 0) return; // already gone again
        break;
    case ::SDL_CONTROLLERDEVICEREMOVED:
        out.gdevice.type = SDL_EVENT_GAMEPAD_REMOVED;
        out.gdevice.which = bridge::id_from_sdl2(e.cdevice.which);
        break;
    case ::SDL_CONTROLLERDEVICEREMAPPED:
        out.gdevice.type = SDL_EVENT_GAMEPAD_REMAPPED;
        out.gdevice.which = bridge::id_from_sdl2(e.cdevice.which);
        break;
    default:
        // A carrier is replaced by the stored copy its code names, and the copy is then erased, so
        // each copy is delivered once. A code with no copy, for example after
        // forget_pushed_events, yields nothing.
        if (e.type == pushed_type()) {
            pushed_store& store = pushed();
            std::lock_guard<std::mutex> hold(store.lock);
            auto found = store.events.find(e.user.code);
            if (found == store.events.end()) return;
            ready().push_back(found->second);
            store.events.erase(found);
        }
        return; // SDL2's joystick, text and other events have no place here
    }
    ready().push_back(out);
}

// The SDL3-shaped key table: SDL_GetKeyboardState hands out this same array on every call, and
// each pump or call rewrites it in place.
bool keyboard_state[SDL_SCANCODE_COUNT];

void refresh_keyboard_state()
{
    int count = 0;
    const Uint8* state = ::SDL_GetKeyboardState(&count);
    // Scancodes at or beyond SDL2's count read as false, so the whole SDL3-sized table is always
    // defined.
    for (int i = 0; i < SDL_SCANCODE_COUNT; ++i) keyboard_state[i] = i < count && state[i] != 0;
}

} // namespace

namespace bridge {

bool push_event(const SDL_Event& event)
{
    pushed_store& store = pushed();
    const Uint32 type = pushed_type();
    // Fails when registration found no free event type; nothing is stored.
    if (type == Uint32(-1)) return SDL_SetError("No room for another event type");
    Sint32 code;
    {
        std::lock_guard<std::mutex> hold(store.lock);
        // The copy is stored before its carrier is pushed, so translate can never see a carrier
        // whose copy is not yet in the map.
        code = store.next++;
        store.events[code] = event;
    }
    ::SDL_Event carrier{};
    carrier.user.type = type;
    carrier.user.code = code;
    // SDL2 returns 1 on success, 0 when a filter drops the event and a negative value on error; in
    // the last two cases the stored copy is erased so it does not linger.
    if (::SDL_PushEvent(&carrier) == 1) return true;
    std::lock_guard<std::mutex> hold(store.lock);
    store.events.erase(code);
    return false;
}

// Drops every stored copy and every translated event; carriers still waiting in SDL2's queue then
// find no copy and translate discards them.
void forget_pushed_events()
{
    pushed_store& store = pushed();
    std::lock_guard<std::mutex> hold(store.lock);
    store.events.clear();
    ready().clear();
}

} // namespace bridge

void SDL_PumpEvents()
{
    ::SDL_PumpEvents();
    // Runs after SDL2 has read the system's events, so each window is checked against the state
    // SDL2 now holds.
    for (SDL_Window* window : bridge::windows()) bridge::note_window_state(window);
    refresh_keyboard_state();
}

bool SDL_PollEvent(SDL_Event* event)
{
    // SDL2's queue is read only when nothing translated is waiting, which keeps events that were
    // already translated ahead of newer ones.
    if (ready().empty()) {
        SDL_PumpEvents();
        ::SDL_Event e;
        // Takes one SDL2 event at a time until at least one translation lands. Events with no
        // counterpart are consumed on the way: with a queue holding text input and then a key
        // press, the text input gives nothing, the key press fills the ready queue, and the loop
        // stops there.
        while (ready().empty() &&
               ::SDL_PeepEvents(&e, 1, ::SDL_GETEVENT, ::SDL_FIRSTEVENT, ::SDL_LASTEVENT) == 1)
            translate(e);
    }
    if (ready().empty()) return false;
    // With a null event the front stays queued and only its presence is reported.
    if (event) {
        *event = ready().front();
        ready().pop_front();
    }
    return true;
}

bool SDL_PushEvent(SDL_Event* event)
{
    if (!event) return SDL_SetError("Parameter 'event' is invalid");
    // A zero timestamp is filled with the current time; any other value is kept as the caller set
    // it.
    if (event->common.timestamp == 0) event->common.timestamp = SDL_GetTicksNS();
    return bridge::push_event(*event);
}

const bool* SDL_GetKeyboardState(int* numkeys)
{
    // Refreshed on every call, so the table follows SDL2's current key state even without a pump.
    refresh_keyboard_state();
    if (numkeys) *numkeys = SDL_SCANCODE_COUNT;
    return keyboard_state;
}

const char* SDL_GetScancodeName(SDL_Scancode scancode)
{
    // Out-of-range scancodes give an empty string without reaching SDL2.
    if (scancode < 0 || scancode >= SDL_SCANCODE_COUNT) return "";
    return ::SDL_GetScancodeName(::SDL_Scancode(scancode));
}

SDL_Scancode SDL_GetScancodeFromName(const char* name)
{
    // A null name gives UNKNOWN without reaching SDL2.
    if (!name) return SDL_SCANCODE_UNKNOWN;
    return SDL_Scancode(::SDL_GetScancodeFromName(name));
}

} // namespace qn_sdl3
