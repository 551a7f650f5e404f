// Layout on a document shaped like the menu's: rows stack, values sit at the
// right, the note wraps, scrolling clamps; and the flow rules underneath.
#include "internal.h"
#include "ui_fixture.h"

#include <set>

namespace {

using ui_test::ui_context;

const Rml::Rectanglef& box(Rml::Element* e) { return e->state().box; }

// The lines of a text node: (top, text) of each fragment.
std::vector<std::string> lines_of(Rml::Element* text_node)
{
    std::vector<std::string> out;
    for (const auto& f : text_node->state().fragments) out.push_back(f.text);
    return out;
}

TEST_F(ui_context, menu_rows_stack_values_align_right_and_the_note_wraps)
{
    for (const float ratio : {1.0f, 1.5f}) {
        SCOPED_TRACE(ratio);
        context->SetDimensions({int(600 * ratio), int(400 * ratio)});
        context->SetDensityIndependentPixelRatio(ratio);
        Rml::ElementDocument* d = load_menu(1);
        Rml::Element* rows = d->GetElementById("rows");
        for (int i = 0; i < 7; ++i) {
            Rml::Element* row = d->GetElementById(ui_test::row_id(i));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->GetOffsetParent(), rows);
            EXPECT_FLOAT_EQ(row->GetOffsetTop(), 30.0f * ratio * float(i));
            EXPECT_FLOAT_EQ(row->GetOffsetHeight(), 30.0f * ratio);
            EXPECT_FLOAT_EQ(box(row).x, 100.0f * ratio);
            EXPECT_FLOAT_EQ(box(row).w, 400.0f * ratio);
            EXPECT_FLOAT_EQ(box(row).y, (70.0f + 30.0f * float(i)) * ratio);
            // The label starts after the row's padding.
            Rml::Element* label = row->GetChild(0);
            EXPECT_FLOAT_EQ(box(label).x, 110.0f * ratio);
        }
        // Values end at the row's right padding, each as wide as its text.
        for (int i : {0, 1, 2, 3, 4}) {
            Rml::Element* value = d->GetElementById(ui_test::row_id(i))->GetChild(1);
            EXPECT_NEAR(box(value).x + box(value).w, 490.0f * ratio, 0.01f);
            EXPECT_GT(box(value).w, 10.0f);
            EXPECT_LT(box(value).w, 200.0f * ratio);
            EXPECT_NEAR(box(value).y, box(value->GetParentNode()).y, 0.01f);
        }
        EXPECT_FLOAT_EQ(rows->GetClientHeight(), 120.0f * ratio);
        EXPECT_FLOAT_EQ(rows->GetScrollHeight(), 210.0f * ratio);

        // A long help text wraps inside the note, whose bottom sits 10dp above the panel's.
        Rml::Element* note = d->GetElementById("note");
        note->SetInnerRML("Smooths the polygons' stair-stepped edges: the picture is drawn 2 or 3 times larger "
                          "each way and averaged down. Costs 4 or 9 times the drawing; lower the render scale if "
                          "it slows.");
        d->UpdateDocument();
        Rml::Element* text = note->GetChild(0);
        const auto& fragments = text->state().fragments;
        ASSERT_GE(fragments.size(), 3u);
        for (size_t k = 0; k < fragments.size(); ++k) {
            EXPECT_GE(fragments[k].area.x, 110.0f * ratio - 0.01f);
            EXPECT_LE(fragments[k].area.x + fragments[k].area.w, 490.0f * ratio + 0.01f);
            if (k > 0) {
                EXPECT_NEAR(fragments[k].baseline - fragments[k - 1].baseline, 20.0f * ratio, 1.0f);
            }
            EXPECT_NE(fragments[k].text.front(), ' ');
            EXPECT_NE(fragments[k].text.back(), ' ');
        }
        EXPECT_NEAR(box(note).y + box(note).h, 340.0f * ratio, 0.01f);
        EXPECT_NEAR(box(note).h, 20.0f * ratio * float(fragments.size()), 1.0f);
        context->UnloadDocument(d);
    }
}

TEST_F(ui_context, scroll_top_is_held_to_the_content)
{
    Rml::ElementDocument* d = load_menu(6);
    Rml::Element* rows = d->GetElementById("rows");
    rows->SetScrollTop(1000);
    EXPECT_FLOAT_EQ(rows->GetScrollTop(), 90.0f);
    rows->SetScrollTop(-5);
    EXPECT_FLOAT_EQ(rows->GetScrollTop(), 0.0f);

    // The menu's rule for bringing the last row into view.
    Rml::Element* row = d->GetElementById("r6");
    const float top = row->GetOffsetTop(), height = row->GetOffsetHeight();
    rows->SetScrollTop(top + height - rows->GetClientHeight());
    EXPECT_FLOAT_EQ(rows->GetScrollTop(), 90.0f);
    // Scrolled, a point in the container's band hits the row under it.
    Rml::Element* hit = context->hit_test(300, 75);
    ASSERT_NE(hit, nullptr);
    while (hit && !hit->IsClassSet("row")) hit = hit->GetParentNode();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetId(), "r3");

    // Fewer rows: the held scroll top shrinks with the content.
    rows->SetInnerRML(ui_test::rows_rml({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}}, 0));
    d->UpdateDocument();
    EXPECT_FLOAT_EQ(rows->GetScrollTop(), 30.0f);
    rows->SetInnerRML("");
    d->UpdateDocument();
    EXPECT_FLOAT_EQ(rows->GetScrollTop(), 0.0f);
    EXPECT_FLOAT_EQ(rows->GetClientHeight(), 120.0f);
}

TEST_F(ui_context, rows_outside_the_scrolled_area_are_clipped_from_hits)
{
    Rml::ElementDocument* d = load_menu(0);
    // r5 lies at y 220..250, below the rows' box (70..190): the point falls on the panel.
    Rml::Element* hit = context->hit_test(300, 230);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetId(), "panel");
    d->GetElementById("rows")->SetScrollTop(90);
    hit = context->hit_test(300, 150); // content y 170: r5
    while (hit && !hit->IsClassSet("row")) hit = hit->GetParentNode();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetId(), "r5");
    EXPECT_EQ(context->hit_test(50, 50)->GetTagName(), "body");
    d->Hide();
    EXPECT_EQ(context->hit_test(300, 150), nullptr);
}

TEST_F(ui_context, white_space_modes_collapse_keep_and_wrap)
{
    const struct {
        const char* mode;
        std::vector<std::string> lines;
    } cases[] = {
        {"normal", {"a b c d"}},
        {"nowrap", {"a b c d"}},
        {"pre", {" a  b", "c d "}},
        {"pre-line", {"a b", "c d"}},
        {"pre-wrap", {" a  b", "c d "}},
    };
    for (const auto& c : cases) {
        Rml::ElementDocument* d = load(std::string("<div id='t' style='font-family: Barlow Condensed; "
                                                   "white-space: ") + c.mode + "'> a  b\nc d </div>");
        d->UpdateDocument();
        EXPECT_EQ(lines_of(d->GetElementById("t")->GetChild(0)), c.lines) << c.mode;
        context->UnloadDocument(d);
    }

    // Narrow: normal and pre-wrap wrap at spaces, nowrap and pre never do,
    // and no-break spaces hold their words together.
    const struct {
        const char* mode;
        const char* text;
        size_t lines;
    } narrow[] = {
        {"normal", "one two three four", 4},   {"nowrap", "one two three four", 1},
        {"pre", "one two three four", 1},      {"pre-wrap", "one two three four", 4},
        {"normal", "one&nbsp;two three&nbsp;four", 2},
    };
    for (const auto& c : narrow) {
        Rml::ElementDocument* d = load(std::string("<div id='t' style='width: 30px; font-family: Barlow Condensed; "
                                                   "white-space: ") + c.mode + "'>" + c.text + "</div>");
        d->UpdateDocument();
        EXPECT_EQ(lines_of(d->GetElementById("t")->GetChild(0)).size(), c.lines) << c.mode << " " << c.text;
        context->UnloadDocument(d);
    }
}

TEST_F(ui_context, positioning_percentages_and_alignment)
{
    Rml::ElementDocument* d = load(R"(<style>
body { font-family: "Barlow Condensed"; font-size: 20px; }
#outer { position: relative; width: 400px; height: 200px; padding: 10px; margin-left: 5px; }
#half { width: 50%; padding: 5%; height: 25%; }
#shifted { position: relative; top: 5px; left: 7px; height: 10px; }
#corner { position: absolute; right: 0; bottom: 0; }
#stretch { position: absolute; left: 10px; right: 30px; top: 0; }
#centred { text-align: center; }
#right { text-align: right; }
</style>
<div id="outer"><div id="half"></div><div id="shifted"></div>
<span id="corner">tag</span><div id="stretch">s</div>
<div id="centred"><span id="c">mid</span></div><div id="right"><span id="r">end</span></div></div>)");
    d->UpdateDocument();
    const Rml::Rectanglef outer = box(d->GetElementById("outer"));
    EXPECT_FLOAT_EQ(outer.x, 5.0f);
    EXPECT_FLOAT_EQ(outer.w, 420.0f);
    EXPECT_FLOAT_EQ(outer.h, 220.0f);
    const Rml::Rectanglef half = box(d->GetElementById("half"));
    EXPECT_FLOAT_EQ(half.w, 200.0f + 2 * 20.0f); // 50% and 5% of 400 each side
    EXPECT_FLOAT_EQ(half.h, 50.0f + 2 * 20.0f);  // 25% of 200
    const Rml::Rectanglef shifted = box(d->GetElementById("shifted"));
    EXPECT_FLOAT_EQ(shifted.x, 5.0f + 10.0f + 7.0f);
    EXPECT_FLOAT_EQ(shifted.y, 10.0f + 90.0f + 5.0f);
    // Shrink-to-fit in the padding box's corner.
    const Rml::Rectanglef corner = box(d->GetElementById("corner"));
    EXPECT_GT(corner.w, 10.0f);
    EXPECT_LT(corner.w, 100.0f);
    EXPECT_FLOAT_EQ(corner.x + corner.w, 425.0f);
    EXPECT_FLOAT_EQ(corner.y + corner.h, 220.0f);
    // Both sides given: the width stretches between them.
    const Rml::Rectanglef stretch = box(d->GetElementById("stretch"));
    EXPECT_FLOAT_EQ(stretch.x, 15.0f);
    EXPECT_FLOAT_EQ(stretch.w, 380.0f);
    // Centred and right-aligned lines inside the 400px content box (x 15..415).
    const Rml::Rectanglef c = box(d->GetElementById("c"));
    EXPECT_NEAR(c.x + c.w / 2, 215.0f, 0.5f);
    const Rml::Rectanglef r = box(d->GetElementById("r"));
    EXPECT_NEAR(r.x + r.w, 415.0f, 0.01f);
    EXPECT_FLOAT_EQ(d->GetElementById("c")->GetOffsetTop(), box(d->GetElementById("c")).y - outer.y);
}

} // namespace
