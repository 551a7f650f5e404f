// Elements: the tree, ids, classes, attributes, listeners and geometry queries.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Rml {

namespace {

// Escapes only the three characters that would start markup or an entity; quotes pass through
// unchanged.
std::string escape_text(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// Writes only the tag, id, class list and children, and no other attributes; text nodes, tagged
// "#text", become their escaped text.
void write_rml(const Element& e, std::string& out)
{
    if (e.GetTagName() == "#text") {
        out += escape_text(e.GetText());
        return;
    }
    out += "<" + e.GetTagName();
    if (!e.GetId().empty()) out += " id=\"" + e.GetId() + "\"";
    const std::string classes = e.GetClassNames();
    if (!classes.empty()) out += " class=\"" + classes + "\"";
    out += ">";
    for (const auto& child : e.children()) write_rml(*child, out);
    out += "</" + e.GetTagName() + ">";
}

} // namespace

// Each element owns its style and layout state from the start.
Element::Element(const String& tag) : m_tag(tag), m_state(std::make_unique<detail::element_state>()) {}

Element::~Element()
{
    // Children first, so that their listeners hear of it while the tree still stands.
    m_children.clear();
    // A copy, so a listener that removes itself during OnDetach doesn't disturb the loop.
    const auto listeners = m_listeners;
    for (const auto& entry : listeners) entry.listener->OnDetach(this);
}

void Element::SetId(const String& id)
{
    m_id = id;
    // Marks the owning document for restyle and layout on its next update.
    invalidate();
}

Element* Element::GetElementById(const String& id)
{
    // Depth-first search, checking this element before its children in order; text nodes never
    // match.
    if (m_id == id && m_tag != "#text") return this;
    for (auto& child : m_children)
        if (Element* found = child->GetElementById(id)) return found;
    return nullptr;
}

ElementDocument* Element::GetOwnerDocument() const { return m_document; }

Element* Element::GetChild(int index) const
{
    // Out-of-range indices, negative ones included, give null.
    if (index < 0 || index >= int(m_children.size())) return nullptr;
    return m_children[size_t(index)].get();
}

void Element::SetClass(const String& class_name, bool activate)
{
    const auto at = std::find(m_classes.begin(), m_classes.end(), class_name);
    // When the class is already in the requested state, nothing changes and the document isn't
    // marked dirty.
    if (activate == (at != m_classes.end())) return;
    if (activate) m_classes.push_back(class_name);
    else m_classes.erase(at);
    invalidate();
}

bool Element::IsClassSet(const String& class_name) const
{
    return std::find(m_classes.begin(), m_classes.end(), class_name) != m_classes.end();
}

String Element::GetClassNames() const
{
    String out;
    // Space-separated in the order the classes were added, for example "menu open".
    for (const auto& c : m_classes) out += (out.empty() ? "" : " ") + c;
    return out;
}

const String* Element::GetAttribute(const String& name) const
{
    // The id lives in m_id, not in the attribute list.
    if (name == "id") return &m_id;
    for (const auto& [key, value] : m_attributes)
        if (key == name) return &value;
    return nullptr;
}

void Element::SetAttribute(const String& name, const String& value)
{
    if (name == "id") {
        SetId(value);
        return;
    }
    if (name == "class") {
        // The class list is rebuilt from the value's whitespace-separated words without
        // duplicates, so "a b a" gives a and b; the raw value is still stored below as an
        // attribute.
        m_classes.clear();
        std::istringstream words(value);
        for (std::string word; words >> word;)
            if (!IsClassSet(word)) m_classes.push_back(word);
    }
    // Linear search: an existing name has its value replaced, otherwise the pair is appended.
    for (auto& [key, old] : m_attributes)
        if (key == name) {
            old = value;
            invalidate();
            return;
        }
    m_attributes.emplace_back(name, value);
    invalidate();
}

void Element::append_child(std::unique_ptr<Element> child)
{
    child->m_parent = this;
    // The new subtree belongs to this element's document.
    std::vector<Element*> stack{child.get()};
    while (!stack.empty()) {
        Element* e = stack.back();
        stack.pop_back();
        e->m_document = m_document;
        for (auto& c : e->m_children) stack.push_back(c.get());
    }
    m_children.push_back(std::move(child));
    invalidate();
}

std::vector<std::unique_ptr<Element>> Element::take_children()
{
    std::vector<std::unique_ptr<Element>> out = std::move(m_children);
    m_children.clear();
    for (auto& child : out) {
        // The context drops its hover and active pointers into each removed subtree before the
        // caller can free it.
        if (m_document && m_document->GetContext()) m_document->GetContext()->forget(child.get());
        // Only the parent link is cut; the removed children keep their document pointer.
        child->m_parent = nullptr;
    }
    invalidate();
    return out;
}

void Element::SetInnerRML(const String& rml)
{
    auto removed = take_children();
    // Old children go to the document's retired list, so a listener running inside them outlives
    // this call; without a document they are freed when this function returns.
    if (m_document) m_document->retire(std::move(removed));
    // The new markup is parsed into this element, which now has no children.
    detail::parse_rml(rml, *this, nullptr, nullptr);
}

String Element::GetInnerRML() const
{
    String out;
    for (const auto& child : m_children) write_rml(*child, out);
    return out;
}

void Element::AddEventListener(const String& event, EventListener* listener, bool in_capture_phase)
{
    if (!listener) return;
    // Duplicates are not filtered, so the same listener added twice is called twice and receives
    // OnAttach twice.
    m_listeners.push_back({event, listener, in_capture_phase});
    listener->OnAttach(this);
}

void Element::RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase)
{
    // Only the first entry matching the event, listener and phase is removed.
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
        if (it->event == event && it->listener == listener && it->capture == in_capture_phase) {
            m_listeners.erase(it);
            listener->OnDetach(this);
            return;
        }
}

void Element::invalidate()
{
    if (m_document) m_document->mark_dirty();
}

Element* Element::GetOffsetParent()
{
    for (Element* p = m_parent; p; p = p->m_parent)
        if (p->state().style.position != detail::position_t::static_ || !p->m_parent) return p;
    return nullptr;
}

float Element::GetOffsetLeft()
{
    Element* parent = GetOffsetParent();
    // Measured from the offset parent's box: a box at x 120 inside one at x 100 gives 20.
    return state().box.x - (parent ? parent->state().box.x : 0.0f);
}

float Element::GetOffsetTop()
{
    Element* parent = GetOffsetParent();
    return state().box.y - (parent ? parent->state().box.y : 0.0f);
}

float Element::GetOffsetWidth() { return state().box.w; }
float Element::GetOffsetHeight() { return state().box.h; }
// Client size equals the box size here; nothing is subtracted.
float Element::GetClientWidth() { return state().box.w; }
float Element::GetClientHeight() { return state().box.h; }

// At least the box height, so short content never scrolls.
float Element::GetScrollHeight() { return std::max(state().box.h, state().content_height); }

float Element::GetScrollTop() { return state().scroll_top; }

void Element::SetScrollTop(float scroll_top)
{
    // With a box of 100 and content of 250, scrolling reaches at most 150: 200 becomes 150, -5
    // becomes 0, and NaN or infinity becomes 0.
    const float most = std::max(0.0f, GetScrollHeight() - GetClientHeight());
    state().scroll_top = std::isfinite(scroll_top) ? std::clamp(scroll_top, 0.0f, most) : 0.0f;
}

ElementDocument::ElementDocument(Context* context)
    : Element("body"), m_context(context), m_sheet(std::make_unique<style_sheet_t>())
{
    // The document is its own owner, so children appended to it take this document.
    m_document = this;
}

ElementDocument::~ElementDocument()
{
    // Retired elements are destroyed here, before the document's other members and its base
    // Element.
    m_retired.clear();
}

void ElementDocument::Show(ModalFlag, FocusFlag, ScrollFlag)
{
    m_visible = true;
    // Layout is recomputed on the next update; the modal, focus and scroll flags are ignored.
    mark_dirty();
}

void ElementDocument::Hide()
{
    m_visible = false;
    // Pointers into a hidden document are dropped, so hover and active can't stay on elements that
    // are no longer shown.
    if (m_context) m_context->forget(this);
}

void ElementDocument::UpdateDocument()
{
    // Styles and layout are recomputed only when something marked the document dirty; without a
    // context, layout uses a size of 0 by 0 and a ratio of 1.
    if (!m_dirty) return;
    const Vector2i size = m_context ? m_context->GetDimensions() : Vector2i{0, 0};
    const float ratio = m_context ? m_context->GetDensityIndependentPixelRatio() : 1.0f;
    detail::compute_styles(*this, m_sheet->rules, ratio);
    detail::layout_document(*this, size);
    m_dirty = false;
}

void ElementDocument::retire(std::vector<std::unique_ptr<Element>> removed)
{
    // While an event runs, its listeners may hold any of these: free them after.
    for (auto& e : removed) m_retired.push_back(std::move(e));
    // Outside dispatch, the elements are freed at once.
    if (!m_context || !m_context->dispatching()) free_retired();
}

void ElementDocument::free_retired()
{
    // The list is moved out first, so elements retired while these are being destroyed land in the
    // now-empty list and are freed by a later call.
    auto retired = std::move(m_retired);
    m_retired.clear();
}

} // namespace Rml
