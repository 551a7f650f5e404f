// Inside the document layer: computed styles, layout boxes, the style sheet,
// fonts, and the passes that turn a document into boxes and drawing.
#pragma once

#include "ui/rml.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Rml::detail {

enum class display_t : std::uint8_t { block, inline_, none };
enum class position_t : std::uint8_t { static_, relative, absolute };
enum class white_space_t : std::uint8_t { normal, nowrap, pre, pre_wrap, pre_line };
enum class text_align_t : std::uint8_t { left, right, center };
enum class overflow_t : std::uint8_t { visible, hidden, auto_, scroll };

// After computing, a length is auto, pixels or a percentage of its reference.
struct length_t {
    enum unit_t : std::uint8_t { auto_, px, percent };
    unit_t unit = auto_;
    float value = 0;
    bool is_auto() const { return unit == auto_; }
    // reference < 0: unknown, so percentages count as auto (returns fallback).
    float resolve(float reference, float fallback = 0) const
    {
        if (unit == px) return value;
        if (unit == percent && reference >= 0) return value * reference / 100.0f;
        return fallback;
    }
};

struct computed_style {
    display_t display = display_t::inline_;
    position_t position = position_t::static_;
    length_t left, top, right, bottom, width, height;
    length_t margin[4];  // top, right, bottom, left
    length_t padding[4]; // top, right, bottom, left (auto counts as 0)
    Colourb background{0, 0, 0, 0};
    overflow_t overflow = overflow_t::visible;
    // Inherited.
    Colourb color{255, 255, 255, 255};
    std::string font_family;
    float font_size = 16.0f; // pixels
    int font_weight = 400;
    bool italic = false;
    text_align_t text_align = text_align_t::left;
    float line_height = -1.0f; // pixels; < 0: the font's own
    float line_height_factor = 0; // > 0: a plain number, kept through inheritance
    white_space_t white_space = white_space_t::normal;
};

struct font_t;

// One run of text on one line, drawn with one font.
struct fragment_t {
    Rectanglef area; // in document pixels
    float baseline = 0;
    std::string text;
    font_t* font = nullptr;
};

struct element_state {
    computed_style style;
    Rectanglef box;                  // border box, unscrolled document pixels
    std::vector<Rectanglef> pieces;  // inline elements: one box per line they touch
    std::vector<fragment_t> fragments; // text nodes
    float content_height = 0;        // of the flow inside, for scrolling
    float scroll_top = 0;
    bool laid_out = false;
};

// ---- style sheets ----

struct compound_t {
    std::string tag; // empty or "*": any
    std::string id;
    std::vector<std::string> classes;
};

struct selector_t {
    std::vector<compound_t> parts;   // left to right
    std::vector<char> combinators;   // between parts: ' ' descendant, '>' child
    std::uint32_t specificity = 0;   // ids << 16 | classes << 8 | types
};

struct declaration_t {
    std::string property;
    std::string value;
};

struct rule_t {
    selector_t selector;
    std::vector<declaration_t> declarations;
    int order = 0;
};

std::vector<rule_t> parse_style_sheet(const std::string& css, int first_order);
std::vector<declaration_t> parse_declarations(const std::string& block);
bool parse_colour(const std::string& text, Colourb* out);
bool selector_matches(const selector_t& selector, const Element& element);
// Fills every element's computed style from the rules, inheriting text properties.
void compute_styles(Element& root, const std::vector<rule_t>& rules, float dp_ratio);
// Applies one declaration on top of a style; parent supplies em and inheritance.
void apply_declaration(computed_style& style, const computed_style& parent,
                       const declaration_t& declaration, float dp_ratio);

// ---- markup ----

// Appends the nodes the markup describes under parent. Style blocks met on the
// way are appended to css (when given); a title goes to title.
void parse_rml(const std::string& rml, Element& parent, std::string* css, std::string* title);
// Decodes the entities of a text: &lt; &gt; &amp; &quot; &apos; &nbsp; &#N; &#xH;.
std::string decode_entities(const std::string& text);
// Code point at text[i], advancing i; malformed bytes give U+FFFD.
char32_t next_code_point(const std::string& text, size_t& i);
void append_utf8(std::string& out, char32_t code_point);

// ---- fonts ----

// Glyph atlas pages are square, this many texels a side; larger glyphs are not drawn.
constexpr int glyph_page_size = 512;

struct glyph_t {
    int page = -1;          // -1: nothing to draw (a space)
    Rectanglef source;      // in the page's texels
    float left = 0, top = 0; // bearing: left of the pen, up from the baseline
    float advance = 0;
};

struct font_t {
    float ascent = 0, descent = 0, line_height = 0;
    float size = 0;
    int weight = 400; // of the face chosen
    bool italic = false;
    // Measures text in pixels.
    float width(const std::string& text);
    const glyph_t& glyph(char32_t code_point);
    // Textures of the glyph pages, made or refreshed for this render interface.
    RenderInterface::TextureHandle page_texture(int page, RenderInterface& render);

    struct impl;
    impl* m_impl = nullptr;
};

// The face nearest to the style: family, then style, then weight; null when no face is loaded.
font_t* find_font(const std::string& family, int weight, bool italic, float size);
bool fonts_start();
void fonts_stop();
bool fonts_load(const std::string& path, bool fallback, int weight, int face_index);
// Frees every page texture made with this render interface.
void fonts_release_textures(RenderInterface& render);

// ---- layout, drawing, hit testing ----

void layout_document(ElementDocument& document, Vector2i dimensions);
void render_document(ElementDocument& document, RenderInterface& render, Vector2i dimensions);
Element* hit_test_document(ElementDocument& document, float x, float y);

} // namespace Rml::detail

struct Rml::ElementDocument::style_sheet_t {
    std::string css;
    std::vector<detail::rule_t> rules;
};
