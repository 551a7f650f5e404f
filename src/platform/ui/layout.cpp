// Layout: block flow, inline flow with wrapping under the white-space modes,
// relative and absolute positioning (absolute boxes shrink to fit), percentages,
// and the content height that scrolling is held to.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>

namespace Rml::detail {

namespace {

constexpr float unbounded = std::numeric_limits<float>::infinity();

struct pending_abs_t {
    Element* element;
    float static_x, static_y;
};

bool is_text(const Element& e) { return e.GetTagName() == "#text"; }

float side(const length_t& l, float reference) { return l.resolve(reference, 0.0f); }

// Moves the border box, every line piece, every fragment and its baseline, then recurses into all
// children, absolute ones included. A relative offset or an absolute placement therefore carries
// the whole subtree along.
void shift(Element& e, float dx, float dy)
{
    element_state& s = e.state();
    s.box.x += dx;
    s.box.y += dy;
    for (auto& p : s.pieces) {
        p.x += dx;
        p.y += dy;
    }
    for (auto& f : s.fragments) {
        f.area.x += dx;
        f.area.y += dy;
        f.baseline += dy;
    }
    for (const auto& child : e.children()) shift(*child, dx, dy);
}

// Resets the whole subtree before a layout. Pieces and fragments are only ever appended, so
// without this they would pile up across layouts. Nodes the new layout never reaches keep laid_out
// false and an empty box.
void clear(Element& e)
{
    element_state& s = e.state();
    s.box = {};
    s.pieces.clear();
    s.fragments.clear();
    s.content_height = 0;
    s.laid_out = false;
    for (const auto& child : e.children()) clear(*child);
}

font_t* font_of(const computed_style& st)
{
    return find_font(st.font_family, st.font_weight, st.italic, st.font_size);
}

// What a line gives above and below its baseline for one style.
void line_extent(const computed_style& st, font_t* font, float* above, float* below)
{
    // Without a font, ascent, descent and natural height are 0.8, 0.2 and 1.2 of the font size.
    // For example, size 20 with no line-height gives 16, 4 and 24, half leading (24 - 20) / 2 = 2,
    // so above 18 and below 6. Results only raise the running maxima, so repeated calls take the
    // tallest style on a line.
    const float ascent = font ? font->ascent : st.font_size * 0.8f;
    const float descent = font ? font->descent : st.font_size * 0.2f;
    const float natural = font ? font->line_height : st.font_size * 1.2f;
    const float height = st.line_height >= 0 ? st.line_height : natural;
    const float half_leading = (height - (ascent + descent)) / 2;
    *above = std::max(*above, half_leading + ascent);
    *below = std::max(*below, half_leading + descent);
}

// ---- inline flow ----

struct atom_t {
    enum kind_t { word, space, line_break } kind;
    std::string text;
    float width = 0;
    Element* text_node = nullptr;
    // Points into inline_run_t::chains. That is a deque because push_back there leaves earlier
    // elements in place, so pointers held by earlier atoms stay valid.
    const std::vector<Element*>* chain = nullptr; // inline elements around it, outermost first
    bool collapsible = false;
    bool wrap = true;
};

struct placed_t {
    const atom_t* atom;
    float x;
};

struct line_t {
    std::vector<placed_t> items;
    float width = 0;
};

struct inline_run_t {
    std::vector<atom_t> atoms;
    std::deque<std::vector<Element*>> chains;
};

// The white-space mode sets three switches. Spaces collapse under normal, nowrap and pre_line.
// Newlines are kept under pre, pre_wrap and pre_line. Wrapping is allowed under normal, pre_wrap
// and pre_line. Each word and space is measured with the text node's own font, or as 0 without
// one.
void tokenize(Element& text_node, const std::vector<Element*>* chain, inline_run_t& run)
{
    const computed_style& st = text_node.state().style;
    const white_space_t ws = st.white_space;
    const bool collapse = ws == white_space_t::normal || ws == white_space_t::nowrap || ws == white_space_t::pre_line;
    const bool keep_newlines = ws == white_space_t::pre || ws == white_space_t::pre_wrap || ws == white_space_t::pre_line;
    const bool wrap = ws == white_space_t::normal || ws == white_space_t::pre_wrap || ws == white_space_t::pre_line;
    font_t* font = font_of(st);
    const auto measure = [&](const std::string& s) { return font ? font->width(s) : 0.0f; };
    const std::string& text = text_node.GetText();
    std::string word;
    const auto flush_word = [&] {
        if (word.empty()) return;
        run.atoms.push_back({atom_t::word, word, measure(word), &text_node, chain, false, wrap});
        word.clear();
    };
    for (char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (!space) {
            word += c;
            continue;
        }
        flush_word();
        // A carriage return ends the word but adds nothing, even in pre modes.
        if (c == '\r') continue;
        if (c == '\n' && keep_newlines) {
            run.atoms.push_back({atom_t::line_break, "", 0, &text_node, chain, false, wrap});
            continue;
        }
        if (collapse) {
            // The check looks at the last atom of the whole run, so spaces also collapse across
            // neighbouring text nodes. For example, "a " then " b" yields a, space, b.
            if (!run.atoms.empty() && run.atoms.back().kind == atom_t::space && run.atoms.back().collapsible) continue;
            run.atoms.push_back({atom_t::space, " ", measure(" "), &text_node, chain, true, wrap});
        } else {
            // In non-collapsing modes a tab becomes four spaces and is measured as such.
            const std::string kept = c == '\t' ? "    " : " ";
            run.atoms.push_back({atom_t::space, kept, measure(kept), &text_node, chain, false, wrap});
        }
    }
    flush_word();
}

// A text node gets a snapshot of the current chain stored in the run, and all its atoms point at
// that copy. x and y are recorded as the static position of absolute descendants met here.
void flatten(Element& e, std::vector<Element*>& chain, inline_run_t& run, std::vector<pending_abs_t>& absolutes,
             float x, float y)
{
    const computed_style& st = e.state().style;
    if (is_text(e)) {
        run.chains.push_back(chain);
        tokenize(e, &run.chains.back(), run);
        return;
    }
    if (st.display == display_t::none) return;
    if (st.position == position_t::absolute) {
        absolutes.push_back({&e, x, y});
        return;
    }
    e.state().laid_out = true;
    // A br becomes a forced break with no text node, so it yields no fragment and only the block's
    // strut sizes its line.
    if (e.GetTagName() == "br") {
        run.chains.push_back(chain);
        run.atoms.push_back({atom_t::line_break, "", 0, nullptr, &run.chains.back(), false, true});
        return;
    }
    // Wraps the inline element around its descendants for the duration of the recursion, keeping
    // the chain outermost first.
    chain.push_back(&e);
    for (const auto& child : e.children()) flatten(*child, chain, run, absolutes, x, y);
    chain.pop_back();
}

// Spaces never cause a break. A word that would overflow breaks the line only when the item before
// it is a wrappable space. Otherwise it overflows, as under nowrap or when it directly follows
// another word. For example, available 50 with hello(30), space(5), world(30): world would reach
// 65, so the line is trimmed back to 30 and world starts the next line at x 0.
std::vector<line_t> break_lines(const inline_run_t& run, float available)
{
    std::vector<line_t> lines;
    line_t line;
    const auto trim = [](line_t& l) {
        while (!l.items.empty() && l.items.back().atom->kind == atom_t::space && l.items.back().atom->collapsible) {
            // Trimming sets the width back to where the dropped space began.
            l.width = l.items.back().x;
            l.items.pop_back();
        }
    };
    for (const atom_t& a : run.atoms) {
        if (a.kind == atom_t::line_break) {
            trim(line);
            // Forced breaks push even an empty line, so two breaks in a row give a blank line
            // sized by the strut.
            lines.push_back(std::move(line));
            line = {};
            continue;
        }
        if (a.kind == atom_t::space) {
            // Collapsible spaces are dropped at the start of a line and after another collapsible
            // space.
            if (a.collapsible && (line.items.empty() || (line.items.back().atom->kind == atom_t::space &&
                                                         line.items.back().atom->collapsible)))
                continue;
        } else if (!line.items.empty() && line.width + a.width > available) {
            const atom_t* last = line.items.back().atom;
            if (last->kind == atom_t::space && last->wrap) {
                trim(line);
                lines.push_back(std::move(line));
                line = {};
            }
        }
        line.items.push_back({&a, line.width});
        line.width += a.width;
    }
    trim(line);
    // A last line left empty is dropped, so a run ending in a forced break adds no extra line.
    if (!line.items.empty()) lines.push_back(std::move(line));
    return lines;
}

// Lays out a run of inline content at (x, y) in a block's content box; returns its height.
float layout_inline(const computed_style& block_style, inline_run_t& run, float x, float y, float available)
{
    const std::vector<line_t> lines = break_lines(run, available);
    font_t* strut_font = font_of(block_style);
    float line_y = y;
    for (const line_t& line : lines) {
        float above = 0, below = 0;
        // The block's own style acts as a strut, giving every line, even an empty one, at least
        // its extent.
        line_extent(block_style, strut_font, &above, &below);
        for (const placed_t& p : line.items)
            if (p.atom->text_node) {
                const computed_style& st = p.atom->text_node->state().style;
                line_extent(st, font_of(st), &above, &below);
            }
        // The baseline is rounded to a whole pixel; fragment tops and pieces follow from it.
        const float baseline = std::round(line_y + above);
        float offset = 0;
        if (line.width < available && std::isfinite(available)) {
            if (block_style.text_align == text_align_t::right) offset = available - line.width;
            if (block_style.text_align == text_align_t::center) offset = (available - line.width) / 2;
        }
        // Runs of one text node become fragments; inline elements get one piece per line.
        std::map<Element*, Rectanglef> pieces;
        for (size_t i = 0; i < line.items.size();) {
            Element* node = line.items[i].atom->text_node;
            const std::vector<Element*>* chain = line.items[i].atom->chain;
            size_t j = i;
            fragment_t f;
            while (j < line.items.size() && line.items[j].atom->text_node == node) f.text += line.items[j++].atom->text;
            const float left = x + offset + line.items[i].x;
            const float right = j < line.items.size() ? x + offset + line.items[j].x : x + offset + line.width;
            i = j;
            // Items without a text node (br) are skipped here, after i has moved past them.
            if (!node) continue;
            const computed_style& st = node->state().style;
            f.font = font_of(st);
            const float ascent = f.font ? f.font->ascent : st.font_size * 0.8f;
            const float descent = f.font ? f.font->descent : st.font_size * 0.2f;
            // A fragment is as tall as its font's ascent plus descent, not the whole line.
            f.area = {left, baseline - ascent, right - left, ascent + descent};
            f.baseline = baseline;
            element_state& ns = node->state();
            ns.fragments.push_back(f);
            ns.laid_out = true;
            // Each inline element around the fragment grows a per-line piece to the union of its
            // fragments on this line. For example, areas [0,40] and [40,90] give one piece [0,90].
            for (Element* owner : *chain) {
                auto [it, fresh] = pieces.try_emplace(owner, f.area);
                if (!fresh) {
                    Rectanglef& r = it->second;
                    const float x1 = std::max(r.x + r.w, f.area.x + f.area.w);
                    const float y1 = std::max(r.y + r.h, f.area.y + f.area.h);
                    r.x = std::min(r.x, f.area.x);
                    r.y = std::min(r.y, f.area.y);
                    r.w = x1 - r.x;
                    r.h = y1 - r.y;
                }
            }
        }
        for (auto& [owner, r] : pieces) owner->state().pieces.push_back(r);
        // The next line starts below the tallest extent found on this one.
        line_y += above + below;
    }
    return line_y - y;
}

Rectanglef bounds(const std::vector<Rectanglef>& rects)
{
    // No rectangles gives an empty box at the origin.
    if (rects.empty()) return {};
    float x0 = rects[0].x, y0 = rects[0].y, x1 = x0 + rects[0].w, y1 = y0 + rects[0].h;
    for (const auto& r : rects) {
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.w);
        y1 = std::max(y1, r.y + r.h);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Boxes of text nodes and inline elements from their fragments and pieces.
void settle_inline_boxes(Element& e)
{
    // Text nodes take the bounds of their fragments and inline elements the bounds of their
    // pieces. The recursion skips absolute children, which layout_absolute places itself.
    element_state& s = e.state();
    if (is_text(e)) {
        std::vector<Rectanglef> areas;
        for (const auto& f : s.fragments) areas.push_back(f.area);
        s.box = bounds(areas);
    } else if (s.style.display == display_t::inline_ && s.style.position != position_t::absolute) {
        s.box = bounds(s.pieces);
    }
    for (const auto& child : e.children())
        if (child->state().style.position != position_t::absolute) settle_inline_boxes(*child);
}

// ---- block flow ----

float max_content_width(Element& e);

float block_layout(Element& e, float x, float y, float available, float cb_height,
                   std::vector<pending_abs_t>& outer_absolutes, float forced_width, const Rectanglef* root_cb);

// Offsets resolve to NaN when auto, so 0 stays distinct from auto. Width is taken explicitly if
// given, stretched between left and right when both are set, or else shrunk to fit. For example,
// cb width 400, left 10, extras 20, content 500: room 370, so width 370. The element is laid out
// at the origin and then shifted into place.
void layout_absolute(const pending_abs_t& p, const Rectanglef& cb)
{
    Element& e = *p.element;
    const computed_style& st = e.state().style;
    float m[4], pad[4];
    for (int k = 0; k < 4; ++k) {
        m[k] = side(st.margin[k], cb.w);
        pad[k] = side(st.padding[k], cb.w);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float left = st.left.resolve(cb.w, nan), right = st.right.resolve(cb.w, nan);
    const float top = st.top.resolve(cb.h, nan), bottom = st.bottom.resolve(cb.h, nan);
    const float extras = m[1] + m[3] + pad[1] + pad[3];
    float width;
    if (!st.width.is_auto()) {
        width = st.width.resolve(cb.w, 0);
    } else if (!std::isnan(left) && !std::isnan(right)) {
        width = cb.w - left - right - extras;
    } else {
        const float room = cb.w - (std::isnan(left) ? 0 : left) - (std::isnan(right) ? 0 : right) - extras;
        width = std::min(max_content_width(e), room);
    }
    width = std::max(0.0f, width);
    std::vector<pending_abs_t> none;
    block_layout(e, 0, 0, width + extras, cb.h, none, width, nullptr);
    element_state& s = e.state();
    // With top and bottom set and height auto, the box is stretched to fill between them after its
    // content has been laid out.
    if (st.height.is_auto() && !std::isnan(top) && !std::isnan(bottom))
        s.box.h = std::max(0.0f, cb.h - top - bottom - m[0] - m[2]);
    float to_x, to_y;
    // Horizontally, left wins over right, and both fall back to the static position; top and
    // bottom work the same way.
    if (!std::isnan(left)) to_x = cb.x + left + m[3];
    else if (!std::isnan(right)) to_x = cb.x + cb.w - right - m[1] - s.box.w;
    else to_x = p.static_x + m[3];
    if (!std::isnan(top)) to_y = cb.y + top + m[0];
    else if (!std::isnan(bottom)) to_y = cb.y + cb.h - bottom - m[2] - s.box.h;
    else to_y = p.static_y + m[0];
    shift(e, to_x - s.box.x, to_y - s.box.y);
}

// Lays e out as a block whose margin box starts at (x, y); returns the margin box's height.
float block_layout(Element& e, float x, float y, float available, float cb_height,
                   std::vector<pending_abs_t>& outer_absolutes, float forced_width, const Rectanglef* root_cb)
{
    element_state& s = e.state();
    const computed_style& st = s.style;
    s.laid_out = true;
    float m[4], pad[4];
    for (int k = 0; k < 4; ++k) {
        m[k] = side(st.margin[k], available);
        pad[k] = side(st.padding[k], available);
    }
    float width;
    // A forced width comes from absolute layout. A percentage width counts only when the available
    // width is finite.
    if (forced_width >= 0) width = forced_width;
    else if (!st.width.is_auto() && (st.width.unit == length_t::px || std::isfinite(available)))
        width = st.width.resolve(available, 0);
    else width = available - m[1] - m[3] - pad[1] - pad[3];
    width = std::max(0.0f, width);
    // -1 means the height follows the content; a percentage of an unknown height (-1) also gives
    // -1.
    const float fixed_height = st.height.resolve(cb_height, -1.0f);

    s.box = {x + m[3], y + m[0], width + pad[1] + pad[3], 0};
    const float cx = s.box.x + pad[3], cy = s.box.y + pad[0];
    // Positioned elements and the document collect their own absolute descendants. Others pass
    // them up to the nearest positioned ancestor's list.
    const bool positioned = st.position != position_t::static_ || root_cb;
    std::vector<pending_abs_t> own_absolutes;
    std::vector<pending_abs_t>& absolutes = positioned ? own_absolutes : outer_absolutes;

    float cursor = cy;
    inline_run_t run;
    std::vector<Element*> chain;
    bool run_open = false;
    // Consecutive inline and text children share one run; a block child or the end of the children
    // lays it out.
    const auto flush = [&] {
        if (!run_open) return;
        cursor += layout_inline(st, run, cx, cursor, width);
        run = {};
        run_open = false;
    };
    for (const auto& child_ptr : e.children()) {
        Element& child = *child_ptr;
        const computed_style& cs = child.state().style;
        if (!is_text(child) && cs.display == display_t::none) continue;
        if (!is_text(child) && cs.position == position_t::absolute) {
            // An absolute child's static position is the content-box left at the current cursor.
            absolutes.push_back({&child, cx, cursor});
            continue;
        }
        if (!is_text(child) && cs.display == display_t::block) {
            flush();
            // Child blocks get this content width, and this block's fixed height as the reference
            // for their percentages. Without a fixed height the reference is -1, so child
            // percentages count as auto.
            cursor += block_layout(child, cx, cursor, width, fixed_height, absolutes, -1.0f, nullptr);
            continue;
        }
        run_open = true;
        flatten(child, chain, run, absolutes, cx, cursor);
    }
    flush();
    // Blocks settled their own inline content.
    for (const auto& child : e.children()) {
        const computed_style& cs = child->state().style;
        if (is_text(*child) || (cs.display == display_t::inline_ && cs.position != position_t::absolute))
            settle_inline_boxes(*child);
    }

    const float content = cursor - cy;
    // content_height keeps the real flow height for scrolling, while box.h uses a fixed height
    // when one is given.
    s.content_height = content + pad[0] + pad[2];
    s.box.h = (fixed_height >= 0 ? fixed_height : content) + pad[0] + pad[2];

    if (positioned) {
        // The document uses the viewport as its containing block; other positioned boxes use their
        // own border box, now that its height is known.
        const Rectanglef cb = root_cb ? *root_cb : s.box;
        for (const auto& p : own_absolutes) layout_absolute(p, cb);
    }
    // Absolute boxes may reach below the flow: scrolling covers them too.
    for (const auto& child : e.children())
        if (child->state().style.position == position_t::absolute && child->state().laid_out)
            s.content_height = std::max(s.content_height, child->state().box.y + child->state().box.h - s.box.y);
    // The relative offset is applied last so that shift moves absolute descendants too. left wins
    // over right and top over bottom. A percentage top against an unknown height (-1) gives 0.
    if (st.position == position_t::relative) {
        float dx = 0, dy = 0;
        if (!st.left.is_auto()) dx = st.left.resolve(available, 0);
        else if (!st.right.is_auto()) dx = -st.right.resolve(available, 0);
        if (!st.top.is_auto()) dy = st.top.resolve(cb_height, 0);
        else if (!st.bottom.is_auto()) dy = -st.bottom.resolve(cb_height, 0);
        if (dx != 0 || dy != 0) shift(e, dx, dy);
    }
    // Margins add to the sibling stacking without collapsing. For example, box 100 with margins 10
    // and 20 advances the cursor by 130.
    return s.box.h + m[0] + m[2];
}

// The width of e's content laid out without wrapping.
float max_content_width(Element& e)
{
    // Block children count as their px width, or their own max content width, plus side margins
    // and padding. Percentages there count as 0 because the reference is -1. Inline runs are
    // broken at an unbounded width, so only forced breaks split them.
    float widest = 0;
    inline_run_t run;
    std::vector<Element*> chain;
    std::vector<pending_abs_t> ignored;
    const auto measure_run = [&] {
        for (const line_t& line : break_lines(run, unbounded)) widest = std::max(widest, line.width);
        run = {};
    };
    for (const auto& child_ptr : e.children()) {
        Element& child = *child_ptr;
        const computed_style& cs = child.state().style;
        if (!is_text(child) && (cs.display == display_t::none || cs.position == position_t::absolute)) continue;
        if (!is_text(child) && cs.display == display_t::block) {
            measure_run();
            float extras = 0;
            for (int k : {1, 3}) extras += side(cs.margin[k], -1) + side(cs.padding[k], -1);
            const float inner = cs.width.unit == length_t::px ? cs.width.value : max_content_width(child);
            widest = std::max(widest, inner + extras);
            continue;
        }
        flatten(child, chain, run, ignored, 0, 0);
    }
    measure_run();
    return widest;
}

void clamp_scroll(Element& e)
{
    // Re-setting the current value holds it to the new scroll range.
    if (!is_text(e)) e.SetScrollTop(e.GetScrollTop());
    for (const auto& child : e.children()) clamp_scroll(*child);
}

} // namespace

void layout_document(ElementDocument& document, Vector2i dimensions)
{
    // Clears the previous layout first because fragments and pieces are appended.
    clear(document);
    const Rectanglef viewport{0, 0, float(dimensions.x), float(dimensions.y)};
    std::vector<pending_abs_t> none;
    // Passing the viewport makes the document positioned, so every absolute descendant without a
    // positioned ancestor is placed against it.
    block_layout(document, 0, 0, viewport.w, viewport.h, none, -1.0f, &viewport);
    // The document covers the whole context, however little its flow holds.
    Rectanglef& root = document.state().box;
    if (document.state().style.height.is_auto()) root.h = std::max(root.h, viewport.h);
    clamp_scroll(document);
}

} // namespace Rml::detail
