// The layer's start and end, contexts, their documents, and pointer events
// with capture, target and bubble phases.
//
// A listener may replace the very elements an event is travelling through
// (the menu rebuilds its rows inside a click). Removed elements are kept by
// their document until no event is running, and the context forgets its
// pointers into them, so dispatch never touches freed memory.
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace Rml {

namespace {

// Process-wide state shared by every function here: the interfaces set by the application, whether
// Initialise succeeded, and the contexts it owns.
struct globals_t {
    SystemInterface* system = nullptr;
    RenderInterface* render = nullptr;
    bool initialised = false;
    // Owning: removing an entry destroys the context along with its documents.
    std::vector<std::unique_ptr<Context>> contexts;
};

globals_t& globals()
{
    static globals_t g;
    return g;
}

// True when e is subtree or one of its descendants, found by walking e's parents up to the root; a
// null e gives false.
bool inside(const Element* e, const Element* subtree)
{
    for (; e; e = e->GetParentNode())
        if (e == subtree) return true;
    return false;
}

} // namespace

const String& Event::GetType() const
{
    // Indexed by the event id's integer value, so the entries must stay in EventId's order, with
    // index 0 holding an empty name.
    static const String names[] = {"", "mouseover", "mouseout", "mousedown", "mouseup", "click"};
    return names[static_cast<int>(m_id)];
}

bool Initialise()
{
    globals_t& g = globals();
    // Repeated calls succeed without starting the fonts again.
    if (g.initialised) return true;
    if (!detail::fonts_start()) return false;
    g.initialised = true;
    return true;
}

void Shutdown()
{
    globals_t& g = globals();
    // Contexts, and with them every document and element, are destroyed before the fonts stop;
    // font textures are released only through the global render interface.
    g.contexts.clear();
    if (g.render) detail::fonts_release_textures(*g.render);
    detail::fonts_stop();
    g.initialised = false;
}

void SetSystemInterface(SystemInterface* system_interface) { globals().system = system_interface; }
void SetRenderInterface(RenderInterface* render_interface) { globals().render = render_interface; }
SystemInterface* GetSystemInterface() { return globals().system; }
RenderInterface* GetRenderInterface() { return globals().render; }

bool LoadFontFace(const String& file_path, bool fallback_face, Style::FontWeight weight, int face_index)
{
    if (!globals().initialised) return false;
    return detail::fonts_load(file_path, fallback_face, int(weight), face_index);
}

Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface,
                       TextInputHandler*)
{
    globals_t& g = globals();
    // Fails before Initialise and when the name is already taken, so context names stay unique;
    // the text input handler is ignored.
    if (!g.initialised || GetContext(name)) return nullptr;
    g.contexts.push_back(std::make_unique<Context>(name, dimensions, render_interface));
    return g.contexts.back().get();
}

bool RemoveContext(const String& name)
{
    auto& list = globals().contexts;
    // Erasing the unique_ptr destroys the context, so any pointer to it goes stale.
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->GetName() == name) {
            list.erase(it);
            return true;
        }
    return false;
}

Context* GetContext(const String& name)
{
    for (auto& c : globals().contexts)
        if (c->GetName() == name) return c.get();
    return nullptr;
}

Context::Context(const String& name, Vector2i dimensions, RenderInterface* render_interface)
    : m_name(name), m_dimensions(dimensions), m_render(render_interface)
{
}

Context::~Context()
{
    // Cleared before the documents are destroyed, so no pointer is left into freed elements.
    m_hover = m_active = nullptr;
    m_documents.clear();
}

ElementDocument* Context::LoadDocument(const String& document_path)
{
    std::ifstream in(document_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ui: cannot open %s\n", document_path.c_str());
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The whole file is read as bytes and then parsed as an in-memory document.
    return LoadDocumentFromMemory(text.str());
}

ElementDocument* Context::LoadDocumentFromMemory(const String& rml)
{
    auto document = std::make_unique<ElementDocument>(this);
    std::string css, title;
    // The parser fills the document's tree and collects its style text and title; both are stored
    // next, and the style text is also turned into rules.
    detail::parse_rml(rml, *document, &css, &title);
    document->set_title(title);
    document->style_sheet().css = css;
    document->style_sheet().rules = detail::parse_style_sheet(css, 0);
    // Appended last, so it is drawn after every earlier document and hit-tested before them.
    m_documents.push_back(std::move(document));
    return m_documents.back().get();
}

void Context::UnloadDocument(ElementDocument* document)
{
    if (dispatching()) { // a listener's own document: hide it now, free it with the context
        if (document) document->Hide();
        return;
    }
    // Hover and active pointers into the document are cleared before it is destroyed.
    forget(document);
    m_documents.erase(std::remove_if(m_documents.begin(), m_documents.end(),
                                     [&](const auto& d) { return d.get() == document; }),
                      m_documents.end());
}

void Context::SetDimensions(Vector2i dimensions)
{
    // Unchanged sizes skip the relayout; otherwise every document is marked dirty and laid out
    // again on its next update.
    if (dimensions.x == m_dimensions.x && dimensions.y == m_dimensions.y) return;
    m_dimensions = dimensions;
    for (auto& d : m_documents) d->mark_dirty();
}

void Context::SetDensityIndependentPixelRatio(float ratio)
{
    if (ratio == m_dp_ratio) return;
    m_dp_ratio = ratio;
    for (auto& d : m_documents) d->mark_dirty();
}

bool Context::Update()
{
    for (auto& d : m_documents) {
        d->UpdateDocument();
        // Elements removed during an event must outlive the listeners still running, so they are
        // freed only outside dispatch.
        if (!dispatching()) d->free_retired();
    }
    return true;
}

bool Context::Render()
{
    // A context's own render interface takes precedence over the global one; with neither, nothing
    // is drawn and false is returned.
    RenderInterface* render = m_render ? m_render : globals().render;
    if (!render) return false;
    for (auto& d : m_documents)
        if (d->IsVisible()) {
            // Styles and layout are brought up to date before drawing.
            d->UpdateDocument();
            detail::render_document(*d, *render, m_dimensions);
        }
    return true;
}

Element* Context::hit_test(float x, float y)
{
    // Later documents lie on top.
    for (auto it = m_documents.rbegin(); it != m_documents.rend(); ++it) {
        ElementDocument& d = **it;
        if (!d.IsVisible()) continue;
        // Layout is brought current first so the hit test uses fresh boxes.
        d.UpdateDocument();
        if (Element* found = detail::hit_test_document(d, x, y)) return found;
    }
    return nullptr;
}

// Called before elements leave the tree or a document is hidden, so hover and active never point
// into the removed subtree.
void Context::forget(Element* subtree)
{
    if (inside(m_hover, subtree)) m_hover = nullptr;
    if (inside(m_active, subtree)) m_active = nullptr;
}

void Context::dispatch(EventId id, Element* target)
{
    // These raw pointers are used for the whole dispatch; removed elements stay retired until the
    // outermost dispatch ends, so the pointers remain valid.
    std::vector<Element*> path; // target first
    for (Element* e = target; e; e = e->GetParentNode()) path.push_back(e);
    Event event(id, target);
    const String& type = event.GetType();
    // Counts nested dispatches; dispatching() is true while the count is above zero.
    ++m_dispatch_depth;
    const auto call = [&](Element* e, bool capture_phase, bool target_phase) {
        event.SetCurrentElement(e);
        // Copied so that a listener adding or removing listeners doesn't disturb this loop.
        const auto listeners = e->listeners(); // a listener may add or remove listeners
        for (const auto& l : listeners)
            if (l.event == type && (target_phase || l.capture == capture_phase) && event.IsPropagating())
                l.listener->ProcessEvent(event);
    };
    // For the path [button, row, body], capture runs on body and then row, the target phase runs
    // on button with listeners of both phases, and bubbling runs on row and then body; stopping
    // propagation ends it at any point.
    for (size_t i = path.size(); i-- > 1 && event.IsPropagating();) call(path[i], true, false);
    if (event.IsPropagating()) call(path[0], false, true);
    for (size_t i = 1; i < path.size() && event.IsPropagating(); ++i) call(path[i], false, false);
    // Only the outermost dispatch frees retired elements, once no listener can still hold them.
    if (--m_dispatch_depth == 0)
        for (auto& d : m_documents) d->free_retired();
}

void Context::update_hover()
{
    // A mouseout listener may replace the element now under the pointer
    // (forget() clears it then): look again, a few times at most.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // m_mouse holds the last position given to ProcessMouseMove.
        Element* now = hit_test(float(m_mouse.x), float(m_mouse.y));
        if (now == m_hover) return;
        Element* before = m_hover;
        m_hover = now;
        if (before) dispatch(EventId::Mouseout, before);
        // A mouseout listener removed the new element (forget() nulled m_hover), so look again
        // instead of sending mouseover to it.
        if (m_hover != now) continue;
        if (now) dispatch(EventId::Mouseover, now);
        return;
    }
}

bool Context::ProcessMouseMove(int x, int y, int)
{
    m_mouse = {x, y};
    update_hover();
    // True when the pointer is over some element.
    return m_hover != nullptr;
}

bool Context::ProcessMouseButtonDown(int button_index, int)
{
    update_hover();
    if (!m_hover) return false;
    // Only the first button arms a click.
    if (button_index == 0) m_active = m_hover;
    dispatch(EventId::Mousedown, m_hover);
    return true;
}

bool Context::ProcessMouseButtonUp(int button_index, int)
{
    update_hover();
    Element* target = m_hover;
    if (target) dispatch(EventId::Mouseup, target);
    if (button_index == 0) {
        // A click needs the first button to go down and up on the same element, which must still
        // be hovered after the mouseup listeners ran; other buttons only get mousedown and
        // mouseup.
        const bool click = target && m_active == target && m_hover == target;
        m_active = nullptr;
        if (click) dispatch(EventId::Click, target);
    }
    return target != nullptr;
}

} // namespace Rml
