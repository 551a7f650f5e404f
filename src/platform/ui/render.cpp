// Drawing a laid-out document (backgrounds, then text, in tree order, clipped
// by every ancestor whose overflow is not visible and moved by its scroll) and
// finding the topmost element at a point by the same rules.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace Rml::detail {

namespace {

using clip_t = std::optional<Rectanglef>;

// Shifts a rectangle by an offset without changing its size.
Rectanglef moved(Rectanglef r, float dx, float dy) { return {r.x + dx, r.y + dy, r.w, r.h}; }

// Rectangles that do not overlap give a zero width or height, never a negative one. Example:
// {0,0,10,10} and {20,0,5,5} give x0 = 20 and x1 = 10, so w = 0. Callers treat a size of zero or
// less as an empty clip.
Rectanglef intersect(const Rectanglef& a, const Rectanglef& b)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Half-open on the right and bottom, so a point on a shared edge belongs to only one of two
// adjacent boxes.
bool contains(const Rectanglef& r, float x, float y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

bool is_text(const Element& e) { return e.GetTagName() == "#text"; }

// Inline boxes are their pieces on each line; everything else is its box.
bool in_line_boxes(const computed_style& st)
{
    // An inline element is painted and hit-tested through its per-line pieces, except when it is
    // absolutely positioned, in which case its whole box is used.
    return st.display == display_t::inline_ && st.position != position_t::absolute;
}

// Where an element's children are seen: clipped to it and moved by its scroll
// when its overflow is not visible.
struct view_t {
    // The clip for descendants, where nullopt means unclipped, and the vertical offset they are
    // drawn with. The horizontal offset is passed down unchanged.
    clip_t clip;
    float dy;
};

// With visible overflow, the parent's clip and offset pass through unchanged. Otherwise the clip
// narrows to the element's own box at the current offset, and children move up by scroll_top.
// Example: scroll_top 30 with dy 0 gives the children dy = -30.
view_t children_view(const element_state& s, float dx, float dy, const clip_t& clip)
{
    if (s.style.overflow == overflow_t::visible) return {clip, dy};
    const Rectanglef own = moved(s.box, dx, dy);
    return {clip ? intersect(*clip, own) : own, dy - s.scroll_top};
}

// Keeps track of the scissor state it last set, so unchanged clips cause no render calls. The
// destructor turns clipping off, so drawing after a paint is never left clipped.
class painter {
public:
    explicit painter(RenderInterface& render) : m_render(render) {}
    ~painter() { m_render.EnableScissorRegion(false); }

    // Painting is preorder: an element's background is drawn before its children, so children
    // appear on top and later siblings cover earlier ones. The display check does not apply to
    // text nodes.
    void paint(Element& e, float dx, float dy, const clip_t& clip)
    {
        element_state& s = e.state();
        const computed_style& st = s.style;
        if (!s.laid_out || (!is_text(e) && st.display == display_t::none)) return;
        if (is_text(e)) {
            for (const fragment_t& f : s.fragments) text(f, st.color, dx, dy, clip);
            return;
        }
        if (st.background.alpha > 0) {
            if (in_line_boxes(st)) {
                for (const Rectanglef& p : s.pieces) fill(moved(p, dx, dy), st.background, clip);
            } else {
                fill(moved(s.box, dx, dy), st.background, clip);
            }
        }
        const view_t inner = children_view(s, dx, dy, clip);
        for (const auto& child : e.children()) paint(*child, dx, inner.dy, inner.clip);
    }

private:
    // The scissor rectangle is rounded outward to whole pixels: the origin is floored and the size
    // is ceiled. Example: {10.5, 0, 20.2, 5} becomes {10, 0, 21, 5}. SetScissorRegion is called
    // only when the rectangle changes or clipping was off.
    void scissor(const clip_t& clip)
    {
        if (!clip) {
            if (m_scissor) m_render.EnableScissorRegion(false);
            m_scissor = false;
            return;
        }
        const Rectanglei r{int(std::floor(clip->x)), int(std::floor(clip->y)), int(std::ceil(clip->w)),
                           int(std::ceil(clip->h))};
        if (!m_scissor) m_render.EnableScissorRegion(true);
        if (!m_scissor || r.x != m_region.x || r.y != m_region.y || r.w != m_region.w || r.h != m_region.h)
            m_render.SetScissorRegion(r);
        m_scissor = true;
        m_region = r;
    }

    void fill(const Rectanglef& r, Colourb colour, const clip_t& clip)
    {
        // An empty clip means nothing is visible, so the fill is skipped rather than set as a
        // zero-sized scissor.
        if (clip && (clip->w <= 0 || clip->h <= 0)) return;
        scissor(clip);
        m_render.FillRectangle(r, colour);
    }

    // Groups the glyph quads by texture page, so each page takes one RenderQuads call. The
    // baseline and each glyph's x are rounded to whole pixels. Glyphs without a page (page < 0)
    // still advance the pen.
    void text(const fragment_t& f, Colourb colour, float dx, float dy, const clip_t& clip)
    {
        if (!f.font || (clip && (clip->w <= 0 || clip->h <= 0))) return;
        std::map<int, std::vector<RenderInterface::quad_t>> by_page;
        float pen = f.area.x + dx;
        const float baseline = std::round(f.baseline + dy);
        for (size_t i = 0; i < f.text.size();) {
            const glyph_t& g = f.font->glyph(next_code_point(f.text, i));
            if (g.page >= 0)
                by_page[g.page].push_back(
                    {g.source, {std::round(pen + g.left), baseline - g.top, g.source.w, g.source.h}});
            pen += g.advance;
        }
        scissor(clip);
        for (auto& [page, quads] : by_page) {
            // A page that yields no texture is skipped, and its glyphs are not drawn.
            const auto texture = f.font->page_texture(page, m_render);
            if (texture) m_render.RenderQuads(texture, quads.data(), int(quads.size()), colour);
        }
    }

    RenderInterface& m_render;
    bool m_scissor = false;
    Rectanglei m_region;
};

// Uses the same clip and offset rules as painting. Children are tried in reverse order before the
// element itself, so the last-painted, topmost element wins. Text nodes are never returned, so a
// point over text finds the element that holds the text. With visible overflow, a child can be hit
// outside its parent's box.
Element* hit(Element& e, float x, float y, float dx, float dy, const clip_t& clip)
{
    element_state& s = e.state();
    const computed_style& st = s.style;
    if (is_text(e) || !s.laid_out || st.display == display_t::none) return nullptr;
    if (clip && !contains(*clip, x, y)) return nullptr;
    const view_t inner = children_view(s, dx, dy, clip);
    const auto& children = e.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Element* found = hit(**it, x, y, dx, inner.dy, inner.clip)) return found;
    if (in_line_boxes(st)) {
        for (const Rectanglef& p : s.pieces)
            if (contains(moved(p, dx, dy), x, y)) return &e;
        // For inline elements only the line pieces count, not the bounding box.
        return nullptr;
    }
    return contains(moved(s.box, dx, dy), x, y) ? &e : nullptr;
}

} // namespace

// Painting starts at the document with no offset and no clip, and the painter turns off the
// scissor when it goes out of scope.
void render_document(ElementDocument& document, RenderInterface& render, Vector2i)
{
    painter p(render);
    p.paint(document, 0, 0, std::nullopt);
}

// Returns nullptr when no laid-out, displayed element lies under the point.
Element* hit_test_document(ElementDocument& document, float x, float y)
{
    return hit(document, x, y, 0, 0, std::nullopt);
}

} // namespace Rml::detail
