// Computed values: selectors and specificity, units (dp at a ratio of 1.5),
// inheritance of the text properties, colours.
#include "internal.h"
#include "ui_fixture.h"

namespace {

using Rml::Colourb;
using Rml::detail::computed_style;
using ui_test::ui_context;

const char* styled_document = R"(<style>
body { font-size: 20px; color: #102030; font-family: "Barlow Condensed", sans-serif; }
.arrow { color: #ff0000; }
.row.selected .arrow { color: rgba(0, 0, 255, 0.5); }
.row .arrow { color: #00ff00; }
#rows { padding: 10dp 5%; width: 50%; height: 100dp; font-size: 1.5em; margin: 2dp 3dp 4dp; }
span.label { font-weight: bold; }
.label { font-weight: 300; }
div > .direct { font-style: italic; }
p { line-height: 1.5; white-space: pre-line; text-align: center; }
.tight { font-size: 10px; }
.info { color: #abc; background: #11223344; display: none; }
#note { position: absolute; left: 0; bottom: 2em; overflow: hidden; white-space: nowrap; }
a:hover, .bad[attr] { color: #fff; }
.later { color: #010203; }
.later { color: #040506; }
</style>
<div id="rows">
  <div class="row selected" id="r0"><span class="label" id="l0">Volume</span>
    <span class="value"><span class="arrow" id="a0">x</span></span></div>
  <div class="row" id="r1"><span class="arrow" id="a1">x</span><span id="plain"><span class="direct" id="d1">d</span></span></div>
  <span class="arrow" id="a2">x</span>
</div>
<div><span class="direct" id="d2">d</span></div>
<p id="para"><span id="in_p" class="tight">t</span></p>
<div id="info" class="info later"></div>
<div id="note" style="color: #fedcba; font-weight: 600">n</div>)";

TEST_F(ui_context, computed_values_follow_specificity_units_and_inheritance)
{
    context->SetDensityIndependentPixelRatio(1.5f);
    Rml::ElementDocument* d = load(styled_document);
    d->UpdateDocument();
    const auto style = [&](const char* id) -> const computed_style& {
        Rml::Element* e = d->GetElementById(id);
        EXPECT_NE(e, nullptr) << id;
        static computed_style none;
        return e ? e->state().style : none;
    };
    using length_t = Rml::detail::length_t;
    const auto px = [](float v) { return length_t{length_t::px, v}; };
    const auto pct = [](float v) { return length_t{length_t::percent, v}; };
    const auto same = [](const length_t& a, const length_t& b) { return a.unit == b.unit && a.value == b.value; };

    // .row.selected .arrow (0,3,0) beats .row .arrow (0,2,0), which beats .arrow.
    EXPECT_EQ(style("a0").color, (Colourb{0, 0, 255, 128}));
    EXPECT_EQ(style("a1").color, (Colourb{0, 255, 0, 255}));
    EXPECT_EQ(style("a2").color, (Colourb{255, 0, 0, 255}));
    // span.label (0,1,1) beats the later .label (0,1,0).
    EXPECT_EQ(style("l0").font_weight, 700);
    // Child combinator: d1's parent is a span, d2's a div.
    EXPECT_FALSE(style("d1").italic);
    EXPECT_TRUE(style("d2").italic);

    // Units: dp at 1.5, em on the parent's size for font-size, % kept for layout.
    const computed_style& rows = style("rows");
    EXPECT_FLOAT_EQ(rows.font_size, 30.0f);
    EXPECT_TRUE(same(rows.height, px(150)));
    EXPECT_TRUE(same(rows.width, pct(50)));
    EXPECT_TRUE(same(rows.padding[0], px(15)));
    EXPECT_TRUE(same(rows.padding[1], pct(5)));
    EXPECT_TRUE(same(rows.padding[2], px(15)));
    EXPECT_TRUE(same(rows.padding[3], pct(5)));
    EXPECT_TRUE(same(rows.margin[0], px(3)));
    EXPECT_TRUE(same(rows.margin[1], px(4.5f)));
    EXPECT_TRUE(same(rows.margin[2], px(6)));
    EXPECT_TRUE(same(rows.margin[3], px(4.5f)));
    // em on other properties uses the element's own size: 2em at 20px.
    EXPECT_TRUE(same(style("note").bottom, px(40)));
    EXPECT_TRUE(same(style("note").left, px(0)));
    EXPECT_TRUE(style("note").right.is_auto());

    // Inheritance of the text properties; none of the box properties.
    EXPECT_EQ(style("l0").color, (Colourb{0x10, 0x20, 0x30, 255}));
    EXPECT_FLOAT_EQ(style("l0").font_size, 30.0f);
    EXPECT_EQ(style("l0").font_family, "Barlow Condensed");
    EXPECT_TRUE(style("l0").padding[0].is_auto());
    EXPECT_EQ(style("in_p").white_space, Rml::detail::white_space_t::pre_line);
    EXPECT_EQ(style("in_p").text_align, Rml::detail::text_align_t::center);
    // A plain-number line height follows the child's own font size.
    EXPECT_FLOAT_EQ(style("para").line_height, 30.0f);
    EXPECT_FLOAT_EQ(style("in_p").line_height, 15.0f);

    // Displays by tag and by rule.
    EXPECT_EQ(style("rows").display, Rml::detail::display_t::block);
    EXPECT_EQ(style("l0").display, Rml::detail::display_t::inline_);
    EXPECT_EQ(style("info").display, Rml::detail::display_t::none);
    EXPECT_EQ(style("note").position, Rml::detail::position_t::absolute);
    EXPECT_EQ(style("note").overflow, Rml::detail::overflow_t::hidden);

    // Colours: short hex, hex with alpha; the later of two equal rules wins;
    // selectors this subset does not read are dropped without harm.
    EXPECT_EQ(style("info").color, (Colourb{4, 5, 6, 255}));
    EXPECT_EQ(style("info").background, (Colourb{0x11, 0x22, 0x33, 0x44}));
    // The style attribute comes last.
    EXPECT_EQ(style("note").color, (Colourb{0xfe, 0xdc, 0xba, 255}));
    EXPECT_EQ(style("note").font_weight, 600);

    // Changing a class restyles: r0 loses "selected" and its arrow turns green.
    d->GetElementById("r0")->SetClass("selected", false);
    d->UpdateDocument();
    EXPECT_EQ(style("a0").color, (Colourb{0, 255, 0, 255}));
}

TEST(ui_styles, colour_forms)
{
    const struct {
        const char* in;
        bool ok;
        Colourb out;
    } cases[] = {
        {"#fff", true, {255, 255, 255, 255}},
        {"#1234", true, {0x11, 0x22, 0x33, 0x44}},
        {"#0a0B0c", true, {10, 11, 12, 255}},
        {"#0a0b0c80", true, {10, 11, 12, 128}},
        {"rgb(1, 2, 3)", true, {1, 2, 3, 255}},
        {"rgba(10,20,30,0.25)", true, {10, 20, 30, 64}},
        {"rgba(10, 20, 30, 200)", true, {10, 20, 30, 200}}, // an alpha above 1 is a byte
        {"rgba(300, -5, 30, 2)", true, {255, 0, 30, 2}},
        {"transparent", true, {0, 0, 0, 0}},
        {"#12", false, {}},
        {"#ggg", false, {}},
        {"rgb(1, 2)", false, {}},
        {"chartreuse-ish", false, {}},
    };
    for (const auto& c : cases) {
        Colourb got{9, 9, 9, 9};
        EXPECT_EQ(Rml::detail::parse_colour(c.in, &got), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(got, c.out) << c.in;
        }
    }
}

TEST(ui_styles, selectors_and_their_specificity)
{
    const struct {
        const char* css;
        size_t rules;
        std::uint32_t specificity;
    } cases[] = {
        {".row.selected .arrow {}", 1, 0x000300},
        {"#rows .row {}", 1, 0x010100},
        {"div span.label {}", 1, 0x000102},
        {"* {}", 1, 0},
        {"div > p {}", 1, 0x000002},
        {"a, .b, #c {}", 3, 0x000001},
        {"a:hover {}", 0, 0},
        {"> a {}", 0, 0},
        {"a > {}", 0, 0},
        {"@media screen { a { color: red } } .z {}", 1, 0x000100},
        {"@import \"x\"; .z {}", 1, 0x000100},
        {"/* c { } */ .z {}", 1, 0x000100},
    };
    for (const auto& c : cases) {
        const auto rules = Rml::detail::parse_style_sheet(c.css, 0);
        ASSERT_EQ(rules.size(), c.rules) << c.css;
        if (!rules.empty()) {
            EXPECT_EQ(rules[0].selector.specificity, c.specificity) << c.css;
        }
    }
}

} // namespace
