// Our document layer for the in-game menu: documents written in a small
// HTML-like markup with a style-sheet subset, laid out and drawn in a context.
// It offers the calls the menu makes, under the names the menu uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Rml {

using String = std::string;

struct Vector2i {
    int x = 0, y = 0;
};

struct Vector2f {
    float x = 0, y = 0;
};

struct Rectanglef {
    float x = 0, y = 0, w = 0, h = 0;
};

struct Rectanglei {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Colourb {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const Colourb&) const = default;
};

namespace Style {
enum class FontWeight : std::uint16_t { Auto = 0, Normal = 400, Bold = 700 };
} // namespace Style

enum class ModalFlag { None, Modal, Keep };
enum class FocusFlag { None, Document, Keep, Auto };
enum class ScrollFlag { None, Auto };

enum class EventId { Invalid, Mouseover, Mouseout, Mousedown, Mouseup, Click };

class Element;
class ElementDocument;
class Context;
class TextInputHandler;

namespace detail {
struct element_state;
struct font_engine;
} // namespace detail

class Event {
public:
    Event(EventId id, Element* target) : m_id(id), m_target(target) {}
    EventId GetId() const { return m_id; }
    // "mouseover", "click", ...
    const String& GetType() const;
    Element* GetTargetElement() const { return m_target; }
    Element* GetCurrentElement() const { return m_current; }
    void StopPropagation() { m_stopped = true; }
    bool IsPropagating() const { return !m_stopped; }
    void SetCurrentElement(Element* element) { m_current = element; }

private:
    EventId m_id;
    Element* m_target;
    Element* m_current = nullptr;
    bool m_stopped = false;
};

class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void ProcessEvent(Event& event) = 0;
    virtual void OnAttach(Element*) {}
    virtual void OnDetach(Element*) {}
};

// Clock and platform services for the layer.
class SystemInterface {
public:
    virtual ~SystemInterface() = default;
    virtual double GetElapsedTime() { return 0.0; }
};

// What the layer draws with: filled rectangles and textured quads, clipped.
class RenderInterface {
public:
    using TextureHandle = std::uintptr_t; // 0 is no texture

    struct quad_t {
        Rectanglef source;      // in texels
        Rectanglef destination; // in output pixels
    };

    virtual ~RenderInterface() = default;
    virtual void FillRectangle(const Rectanglef& area, Colourb colour) = 0;
    // rgba: size.x * size.y texels, 4 bytes each, rows back to back.
    virtual TextureHandle GenerateTexture(const std::uint8_t* rgba, Vector2i size) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;
    // Each texel's colour and alpha are multiplied by the colour.
    virtual void RenderQuads(TextureHandle texture, const quad_t* quads, int count, Colourb colour) = 0;
    virtual void EnableScissorRegion(bool enable) = 0;
    virtual void SetScissorRegion(Rectanglei region) = 0;
};

bool Initialise();
void Shutdown();
void SetSystemInterface(SystemInterface* system_interface);
void SetRenderInterface(RenderInterface* render_interface);
SystemInterface* GetSystemInterface();
RenderInterface* GetRenderInterface();

// Registers a face from a TrueType or OpenType file; family, weight and style
// come from the font unless weight is given. Fallback faces serve documents
// whose family matches no face.
bool LoadFontFace(const String& file_path, bool fallback_face = false,
                  Style::FontWeight weight = Style::FontWeight::Auto, int face_index = 0);

// render_interface: null for the one set with SetRenderInterface.
Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface = nullptr,
                       TextInputHandler* text_input_handler = nullptr);
bool RemoveContext(const String& name);
Context* GetContext(const String& name);

class Element {
public:
    Element(const String& tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const String& GetTagName() const { return m_tag; }
    const String& GetId() const { return m_id; }
    void SetId(const String& id);
    // Null when no element in this subtree (this one included) has the id.
    Element* GetElementById(const String& id);
    Element* GetParentNode() const { return m_parent; }
    ElementDocument* GetOwnerDocument() const;
    int GetNumChildren() const { return int(m_children.size()); }
    Element* GetChild(int index) const;
    // The text of a text node ("#text"); empty for elements.
    const String& GetText() const { return m_text; }

    void SetClass(const String& class_name, bool activate);
    bool IsClassSet(const String& class_name) const;
    String GetClassNames() const;
    const String* GetAttribute(const String& name) const;
    void SetAttribute(const String& name, const String& value);

    // Replaces every child with what the markup describes.
    void SetInnerRML(const String& rml);
    String GetInnerRML() const;

    // In the capture phase the listener hears the event on its way down.
    void AddEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);

    // Geometry from the last layout, in pixels. Offsets are border box to the
    // offset parent's border box (the nearest positioned ancestor, else the document).
    Element* GetOffsetParent();
    float GetOffsetLeft();
    float GetOffsetTop();
    float GetOffsetWidth();
    float GetOffsetHeight();
    float GetClientWidth();  // padding box
    float GetClientHeight();
    float GetScrollHeight(); // padding box with all the content
    float GetScrollTop();
    // Held within 0 and the scroll height less the client height.
    void SetScrollTop(float scroll_top);

    // The layer's own state: the parser, styles, layout and context use it.
    detail::element_state& state() { return *m_state; }
    const std::vector<std::unique_ptr<Element>>& children() const { return m_children; }
    void append_child(std::unique_ptr<Element> child);
    void set_text(const String& text) { m_text = text; }
    // Moves every child out, for the document to free when no event is running.
    std::vector<std::unique_ptr<Element>> take_children();
    void invalidate();

    struct listener_entry_t {
        String event;
        EventListener* listener;
        bool capture;
    };
    const std::vector<listener_entry_t>& listeners() const { return m_listeners; }

private:
    friend class ElementDocument;
    String m_tag;
    String m_id;
    String m_text;
    std::vector<String> m_classes;
    std::vector<std::pair<String, String>> m_attributes;
    Element* m_parent = nullptr;
    ElementDocument* m_document = nullptr;
    std::vector<std::unique_ptr<Element>> m_children;
    std::vector<listener_entry_t> m_listeners;
    std::unique_ptr<detail::element_state> m_state;
};

// The document's body: the root of what it shows.
class ElementDocument : public Element {
public:
    ElementDocument(Context* context);
    ~ElementDocument() override;

    Context* GetContext() const { return m_context; }
    void Show(ModalFlag modal = ModalFlag::None, FocusFlag focus = FocusFlag::Auto,
              ScrollFlag scroll = ScrollFlag::Auto);
    void Hide();
    bool IsVisible() const { return m_visible; }
    // Computes styles and lays the document out now when anything changed.
    void UpdateDocument();
    const String& GetTitle() const { return m_title; }

    // The layer's own: the style sheet, dirty state and elements removed while events run.
    struct style_sheet_t;
    style_sheet_t& style_sheet() { return *m_sheet; }
    void set_title(const String& title) { m_title = title; }
    void mark_dirty() { m_dirty = true; }
    bool dirty() const { return m_dirty; }
    void retire(std::vector<std::unique_ptr<Element>> removed);
    void free_retired();

private:
    Context* m_context;
    bool m_visible = false;
    bool m_dirty = true;
    String m_title;
    std::unique_ptr<style_sheet_t> m_sheet;
    std::vector<std::unique_ptr<Element>> m_retired;
};

class Context {
public:
    Context(const String& name, Vector2i dimensions, RenderInterface* render_interface);
    ~Context();

    const String& GetName() const { return m_name; }
    // Null when the file cannot be read.
    ElementDocument* LoadDocument(const String& document_path);
    // A document from markup in memory.
    ElementDocument* LoadDocumentFromMemory(const String& rml);
    void UnloadDocument(ElementDocument* document);
    int GetNumDocuments() const { return int(m_documents.size()); }

    void SetDimensions(Vector2i dimensions);
    Vector2i GetDimensions() const { return m_dimensions; }
    // Pixels per density-independent pixel (dp).
    void SetDensityIndependentPixelRatio(float ratio);
    float GetDensityIndependentPixelRatio() const { return m_dp_ratio; }

    bool Update();
    bool Render();

    // Each returns true when the pointer is over a shown document's element.
    bool ProcessMouseMove(int x, int y, int key_modifier_state);
    bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
    bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
    Element* GetHoverElement() const { return m_hover; }

    // The topmost element of a shown document at a point; null when none.
    Element* hit_test(float x, float y);
    // Forgets pointers into a subtree that is leaving its document.
    void forget(Element* subtree);
    bool dispatching() const { return m_dispatch_depth > 0; }

private:
    void dispatch(EventId id, Element* target);
    void update_hover();

    String m_name;
    Vector2i m_dimensions;
    float m_dp_ratio = 1.0f;
    RenderInterface* m_render;
    std::vector<std::unique_ptr<ElementDocument>> m_documents;
    Vector2i m_mouse{-1, -1};
    Element* m_hover = nullptr;
    Element* m_active = nullptr;
    int m_dispatch_depth = 0;
};

} // namespace Rml
