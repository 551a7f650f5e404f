// The style-sheet subset: rules with type, id, class, compound, descendant and
// child selectors, ordered by specificity then source order, and the computed
// values with the text properties inherited.
#include "internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace Rml::detail {

namespace {

// Removes leading and trailing whitespace. All-blank input gives an empty string.
std::string trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Bytes at or above 0x80 count, so multi-byte UTF-8 names in ids and classes stay whole.
bool ident_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

std::string strip_comments(const std::string& css)
{
    std::string out;
    for (size_t i = 0; i < css.size();) {
        if (css.compare(i, 2, "/*") == 0) {
            const size_t end = css.find("*/", i + 2);
            i = end == std::string::npos ? css.size() : end + 2;
            out += ' ';
        } else {
            out += css[i++];
        }
    }
    return out;
}

// False for what this subset does not read (pseudo-classes, attributes, siblings).
bool parse_selector(const std::string& text, selector_t& out)
{
    // Reads compounds left to right. combinators[k] joins parts[k] to parts[k + 1], with ' ' for a
    // descendant and '>' for a child. Example: "div > p.x" gives parts [div, p.x], combinators
    // ['>'] and specificity 0x000102.
    const std::string s = trim(text);
    size_t i = 0;
    int ids = 0, classes = 0, types = 0;
    char pending = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            // Whitespace marks a descendant step only if a part has already been read and no '>'
            // is pending, so the spaces around '>' do not override it.
            if (!out.parts.empty() && pending == 0) pending = ' ';
            ++i;
            continue;
        }
        if (s[i] == '>') {
            // A selector that starts with '>' has no left-hand side and is rejected.
            if (out.parts.empty()) return false;
            pending = '>';
            ++i;
            continue;
        }
        compound_t part;
        bool any = false;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '>') {
            const char c = s[i];
            if (c == '*') {
                // '*' may appear only as the first item of a compound.
                if (!part.tag.empty() || any) return false;
                part.tag.assign(1, '*');
                ++i;
            } else if (c == '#' || c == '.') {
                size_t k = ++i;
                while (k < s.size() && ident_char(s[k])) ++k;
                if (k == i) return false;
                if (c == '#') {
                    part.id = s.substr(i, k - i);
                    ++ids;
                } else {
                    part.classes.push_back(s.substr(i, k - i));
                    ++classes;
                }
                i = k;
            } else if (ident_char(c)) {
                size_t k = i;
                while (k < s.size() && ident_char(s[k])) ++k;
                // A type name may only start a compound. Something like "*div" is rejected.
                if (!part.tag.empty() || any) return false;
                part.tag = lower(s.substr(i, k - i));
                ++types;
                i = k;
            } else {
                // Any other character, such as ':', '[', '+' or '~', rejects the whole selector.
                return false;
            }
            any = true;
        }
        if (!out.parts.empty()) out.combinators.push_back(pending ? pending : ' ');
        pending = 0;
        out.parts.push_back(std::move(part));
    }
    // A trailing '>' leaves a combinator pending and is rejected.
    if (out.parts.empty() || pending) return false;
    // Each count is capped at 255 so it stays within its own byte. Comparing the packed values
    // then orders by ids, then classes, then types.
    out.specificity = std::uint32_t(std::min(ids, 255) << 16 | std::min(classes, 255) << 8 | std::min(types, 255));
    return true;
}

bool compound_matches(const compound_t& part, const Element& e)
{
    // Text nodes never match, so rules never apply to them directly.
    if (e.GetTagName() == "#text") return false;
    // The selector's tag is lower-cased and is compared with the element's tag as stored. An empty
    // tag or '*' matches any tag.
    if (!part.tag.empty() && part.tag != "*" && part.tag != e.GetTagName()) return false;
    if (!part.id.empty() && part.id != e.GetId()) return false;
    for (const auto& c : part.classes)
        if (!e.IsClassSet(c)) return false;
    return true;
}

// Does parts[0..=last] match with parts[last] on e?
bool matches_from(const selector_t& sel, int last, const Element& e)
{
    // Matching runs right to left. A child combinator checks only the parent. A descendant
    // combinator tries every ancestor until the rest matches. Example: for "div p" on a p inside a
    // span inside a div, the span fails and the div matches.
    if (!compound_matches(sel.parts[size_t(last)], e)) return false;
    if (last == 0) return true;
    const char combinator = sel.combinators[size_t(last - 1)];
    if (combinator == '>') {
        const Element* parent = e.GetParentNode();
        return parent && matches_from(sel, last - 1, *parent);
    }
    for (const Element* a = e.GetParentNode(); a; a = a->GetParentNode())
        if (matches_from(sel, last - 1, *a)) return true;
    return false;
}

// Reads a leading float and returns the trimmed, lower-cased remainder as the unit: "12px" gives
// 12 and "px". Text with no number, infinities and NaN all fail, leaving *value and *unit
// untouched.
bool parse_number(const std::string& s, float* value, std::string* unit)
{
    const char* begin = s.c_str();
    char* end = nullptr;
    const float v = std::strtof(begin, &end);
    if (end == begin || !std::isfinite(v)) return false;
    *value = v;
    *unit = lower(trim(std::string(end)));
    return true;
}

// em_base: the font size em refers to.
bool parse_length(const std::string& text, float em_base, float dp_ratio, length_t* out)
{
    // "auto" gives a default-constructed length_t.
    const std::string s = lower(trim(text));
    if (s == "auto") {
        *out = {};
        return true;
    }
    float v;
    std::string unit;
    if (!parse_number(s, &v, &unit)) return false;
    // A bare number is accepted only when it is zero. "dp" is scaled by dp_ratio and "em" by
    // em_base, both resolved to pixels here. Example: "1.5em" with em_base 16 gives 24px. A
    // percentage stays a percentage.
    if (unit == "px" || (unit.empty() && v == 0)) *out = {length_t::px, v};
    else if (unit == "dp") *out = {length_t::px, v * dp_ratio};
    else if (unit == "em") *out = {length_t::px, v * em_base};
    else if (unit == "%") *out = {length_t::percent, v};
    else return false;
    return true;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Clamps to 0..255 before rounding, so out-of-range inputs saturate. Example: 127.5 becomes 128.
std::uint8_t clamp_byte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f))); }

struct named_colour_t {
    const char* name;
    Colourb colour;
};

constexpr named_colour_t named_colours[] = {
    {"transparent", {0, 0, 0, 0}},     {"black", {0, 0, 0, 255}},       {"white", {255, 255, 255, 255}},
    {"red", {255, 0, 0, 255}},         {"green", {0, 128, 0, 255}},     {"blue", {0, 0, 255, 255}},
    {"yellow", {255, 255, 0, 255}},    {"grey", {128, 128, 128, 255}},  {"gray", {128, 128, 128, 255}},
};

} // namespace

// Hex forms #rgb, #rgba, #rrggbb, #rrggbbaa; rgb() and rgba(), whose alpha is
// a fraction up to 1 or a byte above it; a few names.
bool parse_colour(const std::string& text, Colourb* out)
{
    // On failure *out is left untouched, so an unreadable colour keeps the earlier value.
    const std::string s = lower(trim(text));
    if (!s.empty() && s[0] == '#') {
        const std::string h = s.substr(1);
        std::vector<int> d;
        for (char c : h) {
            const int v = hex_digit(c);
            if (v < 0) return false;
            d.push_back(v);
        }
        // In the short forms each digit is doubled, since d * 17 == d * 16 + d. Example: "#a0f"
        // gives 170, 0, 255, 255.
        if (d.size() == 3 || d.size() == 4) {
            *out = {std::uint8_t(d[0] * 17), std::uint8_t(d[1] * 17), std::uint8_t(d[2] * 17),
                    std::uint8_t(d.size() == 4 ? d[3] * 17 : 255)};
            return true;
        }
        if (d.size() == 6 || d.size() == 8) {
            *out = {std::uint8_t(d[0] * 16 + d[1]), std::uint8_t(d[2] * 16 + d[3]), std::uint8_t(d[4] * 16 + d[5]),
                    std::uint8_t(d.size() == 8 ? d[6] * 16 + d[7] : 255)};
            return true;
        }
        return false;
    }
    if (s.rfind("rgb", 0) == 0) {
        const size_t open = s.find('('), close = s.find(')');
        // The parameters are the text between the first '(' and the first ')'.
        if (open == std::string::npos || close == std::string::npos || close < open) return false;
        std::string inner = s.substr(open + 1, close - open - 1);
        std::replace(inner.begin(), inner.end(), ',', ' ');
        std::istringstream in(inner);
        std::vector<float> v;
        for (std::string word; in >> word;) {
            float x;
            std::string unit;
            if (!parse_number(word, &x, &unit)) return false;
            // A percentage scales to a byte: 50% gives 127.5, which rounds to 128.
            v.push_back(unit == "%" ? x * 2.55f : x);
        }
        if (v.size() != 3 && v.size() != 4) return false;
        float alpha = v.size() == 4 ? v[3] : 255.0f;
        // An alpha of 1 or less is treated as a fraction: 0.5 gives 127.5, so the byte is 128.
        // Exactly 1 gives 255.
        if (v.size() == 4 && alpha <= 1.0f) alpha *= 255.0f;
        *out = {clamp_byte(v[0]), clamp_byte(v[1]), clamp_byte(v[2]), clamp_byte(alpha)};
        return true;
    }
    for (const auto& n : named_colours)
        if (s == n.name) {
            *out = n.colour;
            return true;
        }
    return false;
}

// Splits on ';' and then at the first ':', so a value may itself contain ':'. Items without ':',
// or with an empty property or value, are dropped. "!important" and everything after it is
// removed, and it gives the declaration no extra priority.
std::vector<declaration_t> parse_declarations(const std::string& block)
{
    std::vector<declaration_t> out;
    std::istringstream in(block);
    for (std::string item; std::getline(in, item, ';');) {
        const size_t colon = item.find(':');
        if (colon == std::string::npos) continue;
        std::string value = trim(item.substr(colon + 1));
        const size_t important = value.find("!important");
        if (important != std::string::npos) value = trim(value.substr(0, important));
        const std::string property = lower(trim(item.substr(0, colon)));
        if (!property.empty() && !value.empty()) out.push_back({property, value});
    }
    return out;
}

// Rules get order numbers starting at first_order, so sheets parsed in turn can continue the
// sequence. Every selector in a comma list shares its block's declarations and order number. A
// selector that cannot be read is dropped without affecting the others in its list.
std::vector<rule_t> parse_style_sheet(const std::string& text, int first_order)
{
    const std::string css = strip_comments(text);
    std::vector<rule_t> rules;
    int order = first_order;
    size_t i = 0;
    while (i < css.size()) {
        const size_t open = css.find('{', i);
        const size_t semi = css.find(';', i);
        if (open == std::string::npos) break;
        const std::string head = trim(css.substr(i, open - i));
        // Skip at-rules: a statement up to ';', or a block with its nested blocks.
        if (!head.empty() && head[0] == '@' && semi != std::string::npos && semi < open) {
            i = semi + 1;
            continue;
        }
        size_t close = open + 1;
        // Braces are counted so that a nested block does not end the body early. An unclosed block
        // runs to the end of the sheet, and then i moves past the end, which stops the loop.
        for (int depth = 1; close < css.size(); ++close) {
            if (css[close] == '{') ++depth;
            if (css[close] == '}' && --depth == 0) break;
        }
        const std::string body = css.substr(open + 1, std::min(close, css.size()) - open - 1);
        i = close + 1;
        if (!head.empty() && head[0] == '@') continue;
        const auto declarations = parse_declarations(body);
        std::istringstream list(head);
        for (std::string one; std::getline(list, one, ',');) {
            selector_t selector;
            if (!parse_selector(one, selector)) continue;
            rules.push_back({std::move(selector), declarations, order});
        }
        // The order number advances even when no selector in the list could be read.
        ++order;
    }
    return rules;
}

bool selector_matches(const selector_t& selector, const Element& element)
{
    // The last part must match the element itself, and the earlier parts match its ancestors.
    return !selector.parts.empty() && matches_from(selector, int(selector.parts.size()) - 1, element);
}

// Applies one declaration to st. A value it cannot read leaves the property unchanged. em is
// st.font_size, which compute has already settled by applying font-size first.
void apply_declaration(computed_style& st, const computed_style& parent, const declaration_t& d,
                       float dp_ratio)
{
    const std::string& p = d.property;
    const std::string v = lower(d.value);
    const float em = st.font_size;
    const auto length = [&](length_t& into) {
        length_t l;
        if (parse_length(d.value, em, dp_ratio, &l)) into = l;
    };
    // Spreads one to four lengths over top, right, bottom and left using the from table. Example:
    // "1px 2px" uses row 2, so top and bottom are 1px and right and left are 2px. One unreadable
    // word drops the whole declaration.
    const auto box_sides = [&](length_t (&sides)[4]) {
        std::istringstream in(d.value);
        std::vector<length_t> values;
        for (std::string word; in >> word;) {
            length_t l;
            if (!parse_length(word, em, dp_ratio, &l)) return;
            values.push_back(l);
        }
        static constexpr int from[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        if (values.empty() || values.size() > 4) return;
        for (int k = 0; k < 4; ++k) sides[k] = values[size_t(from[values.size()][k])];
    };
    static const char* const side_names[4] = {"top", "right", "bottom", "left"};

    if (p == "display") {
        if (v == "block") st.display = display_t::block;
        else if (v == "inline") st.display = display_t::inline_;
        else if (v == "none") st.display = display_t::none;
    } else if (p == "position") {
        if (v == "static") st.position = position_t::static_;
        else if (v == "relative") st.position = position_t::relative;
        else if (v == "absolute") st.position = position_t::absolute;
    } else if (p == "left") length(st.left);
    else if (p == "top") length(st.top);
    else if (p == "right") length(st.right);
    else if (p == "bottom") length(st.bottom);
    else if (p == "width") length(st.width);
    else if (p == "height") length(st.height);
    else if (p == "margin") box_sides(st.margin);
    else if (p == "padding") box_sides(st.padding);
    else if (p == "background-color" || p == "background") parse_colour(d.value, &st.background);
    else if (p == "color") parse_colour(d.value, &st.color);
    else if (p == "font-family") {
        // Only the first family in a comma list is kept. If it starts with a quote, its first and
        // last characters are removed.
        std::string family = trim(d.value.substr(0, d.value.find(',')));
        if (family.size() >= 2 && (family[0] == '"' || family[0] == '\'')) family = family.substr(1, family.size() - 2);
        st.font_family = family;
    } else if (p == "font-size") {
        length_t l;
        // An em value here refers to the parent's font size: "2em" under 16 gives 32. Negative
        // results are clamped to 0.
        if (parse_length(d.value, parent.font_size, dp_ratio, &l) && !l.is_auto())
            st.font_size = std::max(0.0f, l.resolve(parent.font_size));
        // Keeps a unitless line height proportional to the font size: a factor of 1.5 with a new
        // size of 20 gives 30.
        if (st.line_height_factor > 0) st.line_height = st.line_height_factor * st.font_size;
    } else if (p == "font-weight") {
        if (v == "normal") st.font_weight = 400;
        else if (v == "bold") st.font_weight = 700;
        else if (v == "bolder") st.font_weight = std::min(900, parent.font_weight + 300);
        else if (v == "lighter") st.font_weight = std::max(100, parent.font_weight - 300);
        else if (const int n = std::atoi(v.c_str()); n >= 1 && n <= 1000) st.font_weight = n;
    } else if (p == "font-style") {
        // Any value other than italic or oblique turns italics off.
        st.italic = v == "italic" || v == "oblique";
    } else if (p == "text-align") {
        if (v == "left") st.text_align = text_align_t::left;
        else if (v == "right") st.text_align = text_align_t::right;
        else if (v == "center") st.text_align = text_align_t::center;
    } else if (p == "line-height") {
        float n;
        std::string unit;
        if (v == "normal") {
            // -1 with a factor of 0 stands for "normal".
            st.line_height = -1;
            st.line_height_factor = 0;
        } else if (parse_number(v, &n, &unit) && unit.empty()) {
            // A unitless number is kept as a factor. inherit copies it, so a descendant that
            // changes its font size gets a matching line height.
            st.line_height_factor = n;
            st.line_height = n * st.font_size;
        } else {
            length_t l;
            if (parse_length(d.value, em, dp_ratio, &l) && !l.is_auto()) {
                // A length becomes a fixed height, and the factor is reset so a later font-size
                // change does not scale it.
                st.line_height = l.resolve(st.font_size);
                st.line_height_factor = 0;
            }
        }
    } else if (p == "white-space") {
        if (v == "normal") st.white_space = white_space_t::normal;
        else if (v == "nowrap") st.white_space = white_space_t::nowrap;
        else if (v == "pre") st.white_space = white_space_t::pre;
        else if (v == "pre-wrap") st.white_space = white_space_t::pre_wrap;
        else if (v == "pre-line") st.white_space = white_space_t::pre_line;
    } else if (p == "overflow" || p == "overflow-y" || p == "overflow-x") {
        // Both axes share one field, so the last overflow declaration applied wins.
        if (v == "visible") st.overflow = overflow_t::visible;
        else if (v == "hidden") st.overflow = overflow_t::hidden;
        else if (v == "auto") st.overflow = overflow_t::auto_;
        else if (v == "scroll") st.overflow = overflow_t::scroll;
    } else {
        // The per-side margin and padding properties. Properties that are not recognised fall
        // through here and change nothing.
        for (int k = 0; k < 4; ++k) {
            if (p == std::string("margin-") + side_names[k]) length(st.margin[k]);
            if (p == std::string("padding-") + side_names[k]) length(st.padding[k]);
        }
    }
}

namespace {

// Copies only the text properties from the parent. Every other field keeps its default, except
// that the listed block tags get block display.
computed_style inherit(const computed_style& parent, const std::string& tag)
{
    computed_style st;
    st.color = parent.color;
    st.font_family = parent.font_family;
    st.font_size = parent.font_size;
    st.font_weight = parent.font_weight;
    st.italic = parent.italic;
    st.text_align = parent.text_align;
    st.line_height_factor = parent.line_height_factor;
    st.line_height = parent.line_height;
    st.white_space = parent.white_space;
    static const char* const blocks[] = {"body", "div", "p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "li"};
    for (const char* b : blocks)
        if (tag == b) st.display = display_t::block;
    return st;
}

// Matching rules are stable-sorted by specificity and then by order, and their declarations are
// applied in that order, so later ones win. Rules with equal specificity and order keep their
// position in rules. The inline style attribute comes last and overrides them all. Text nodes take
// only the inherited style.
void compute(Element& e, const computed_style& parent, const std::vector<rule_t>& rules, float dp_ratio)
{
    computed_style st = inherit(parent, e.GetTagName());
    if (e.GetTagName() != "#text") {
        std::vector<const rule_t*> matched;
        for (const auto& rule : rules)
            if (selector_matches(rule.selector, e)) matched.push_back(&rule);
        std::stable_sort(matched.begin(), matched.end(), [](const rule_t* a, const rule_t* b) {
            return a->selector.specificity != b->selector.specificity
                       ? a->selector.specificity < b->selector.specificity
                       : a->order < b->order;
        });
        std::vector<declaration_t> all;
        for (const rule_t* rule : matched)
            all.insert(all.end(), rule->declarations.begin(), rule->declarations.end());
        if (const std::string* inline_style = e.GetAttribute("style")) {
            const auto own = parse_declarations(*inline_style);
            all.insert(all.end(), own.begin(), own.end());
        }
        // The font size first: the other lengths in em refer to it.
        for (const auto& d : all)
            if (d.property == "font-size") apply_declaration(st, parent, d, dp_ratio);
        for (const auto& d : all)
            if (d.property != "font-size") apply_declaration(st, parent, d, dp_ratio);
    }
    e.state().style = st;
    for (const auto& child : e.children()) compute(*child, st, rules, dp_ratio);
}

} // namespace

// The root's parent is a default style with block display. After compute, the root's display is
// forced back to block, so no rule can hide the root or make it inline.
void compute_styles(Element& root, const std::vector<rule_t>& rules, float dp_ratio)
{
    computed_style initial;
    initial.display = display_t::block;
    compute(root, initial, rules, dp_ratio);
    root.state().style.display = display_t::block;
}

} // namespace Rml::detail
