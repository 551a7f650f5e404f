// The markup reader: the menu's rows, entities, UTF-8, and input that is not
// well formed (which must give some tree, never a crash).
#include "internal.h"
#include "ui_fixture.h"

#include <limits>
#include <random>

namespace {

using ui_test::ui_context;

// Passes a null element through as null, so nested calls such as child(child(value, 0), 0) stop at
// the first missing link instead of dereferencing it.
const Rml::Element* child(const Rml::Element* e, int i) { return e ? e->GetChild(i) : nullptr; }

TEST_F(ui_context, a_generated_menu_row_parses_to_its_tree)
{
    Rml::ElementDocument* d = load("<div id='rows'></div>");
    Rml::Element* rows = d->GetElementById("rows");
    // The selected first row of the Sound page at full volume, as the menu writes it.
    rows->SetInnerRML("<div class=\"row selected\" id=\"r0\"><span class=\"label\">Volume</span><span "
                      "class=\"value\"><span class=\"arrow\">&lt;&nbsp;&nbsp;</span>100%<span "
                      "class=\"arrow\">&nbsp;&nbsp;&gt;</span></span></div>");
    // ASSERT rather than EXPECT, so GetChild(0) below never runs on an empty container.
    ASSERT_EQ(rows->GetNumChildren(), 1);
    Rml::Element* row = rows->GetChild(0);
    EXPECT_EQ(row->GetTagName(), "div");
    EXPECT_EQ(row->GetId(), "r0");
    EXPECT_TRUE(row->IsClassSet("row"));
    EXPECT_TRUE(row->IsClassSet("selected"));
    EXPECT_FALSE(row->IsClassSet("info"));
    EXPECT_EQ(d->GetElementById("r0"), row);
    ASSERT_EQ(row->GetNumChildren(), 2);
    const Rml::Element* label = child(row, 0);
    EXPECT_TRUE(label->IsClassSet("label"));
    EXPECT_EQ(child(label, 0)->GetText(), "Volume");
    const Rml::Element* value = child(row, 1);
    ASSERT_EQ(value->GetNumChildren(), 3);
    EXPECT_TRUE(child(value, 0)->IsClassSet("arrow"));
    // The arrow text decodes "&lt;" to '<' and each "&nbsp;" to the two UTF-8 bytes C2 A0, so this
    // node holds five bytes.
    EXPECT_EQ(child(child(value, 0), 0)->GetText(), "<\xC2\xA0\xC2\xA0");
    EXPECT_EQ(child(value, 1)->GetText(), "100%");
    EXPECT_EQ(child(child(value, 2), 0)->GetText(), "\xC2\xA0\xC2\xA0>");
    EXPECT_EQ(row->GetParentNode(), rows);
    EXPECT_EQ(label->GetParentNode(), row);

    // Replacing the rows drops the old ones from the lookup.
    rows->SetInnerRML(ui_test::rows_rml(ui_test::seven_rows(), 3));
    // rows_rml with seven_rows and index 3 yields seven rows r0..r6; only r3 carries "selected",
    // so the earlier r0 lost it with the old tree.
    EXPECT_EQ(rows->GetNumChildren(), 7);
    EXPECT_NE(d->GetElementById("r6"), nullptr);
    EXPECT_TRUE(d->GetElementById("r3")->IsClassSet("selected"));
    EXPECT_FALSE(d->GetElementById("r0")->IsClassSet("selected"));
    // Empty markup clears every child, and their ids leave the document's lookup with them.
    rows->SetInnerRML("");
    EXPECT_EQ(rows->GetNumChildren(), 0);
    EXPECT_EQ(d->GetElementById("r0"), nullptr);
}

// Named, decimal and hex (x or X) references decode; a zero, lone-surrogate or too-large code
// point becomes U+FFFD (EF BF BD); anything not a complete known reference stays literal, e.g.
// "&&lt;" keeps the first '&' because another '&' follows it, then decodes "&lt;".
TEST(ui_markup, entities_decode_and_unknown_ones_stay_as_text)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&amp;", "&"},
        {"&quot;", "\""},
        {"&apos;", "'"},
        {"&nbsp;", "\xC2\xA0"},
        {"&#65;&#066;", "AB"},
        {"&#x263A;", "\xE2\x98\xBA"},
        {"&#X1F600;", "\xF0\x9F\x98\x80"},
        {"&#0;", "\xEF\xBF\xBD"},          // no NUL in text
        {"&#xD800;", "\xEF\xBF\xBD"},      // a surrogate alone
        {"&#99999999999;", "\xEF\xBF\xBD"}, // past the last code point
        {"&bogus;", "&bogus;"},
        {"A < B & C", "A < B & C"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#12a;", "&#12a;"},
        {"&amp", "&amp"},
        {"&&lt;", "&<"},
        {"x&averyveryverylongname;", "x&averyveryverylongname;"},
    };
    for (const auto& c : cases) EXPECT_EQ(Rml::detail::decode_entities(c.in), c.out) << c.in;
}

TEST(ui_markup, utf8_decoding_replaces_what_is_malformed)
{
    const struct {
        std::string in;
        std::vector<char32_t> out;
    } cases[] = {
        {"a\xC3\xA9", {U'a', 0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC0\x80", {0xFFFD}},              // overlong
        {"\xE2\x82", {0xFFFD}},              // cut short
        {"\x80z", {0xFFFD, U'z'}},           // a lone continuation byte
        {"\xED\xA0\x80", {0xFFFD}},          // an encoded surrogate
        {"\xF4\x90\x80\x80", {0xFFFD}},      // past U+10FFFF
        {"\xFF", {0xFFFD}},
    };
    // next_code_point advances i itself, so this loop ends only because each call consumes at
    // least one byte.
    for (const auto& c : cases) {
        std::vector<char32_t> got;
        // A truncated or invalid sequence gives one U+FFFD for the bytes it consumed: "\xE2\x82"
        // gives one, while "\x80z" gives U+FFFD for the lone byte and then 'z'.
        for (size_t i = 0; i < c.in.size();) got.push_back(Rml::detail::next_code_point(c.in, i));
        EXPECT_EQ(got, c.out) << c.in;
    }
    // append_utf8 is checked on one code point of each encoded length, 1 through 4 bytes.
    std::string out;
    for (char32_t cp : {char32_t(0x41), char32_t(0xE9), char32_t(0x20AC), char32_t(0x1F600)})
        Rml::detail::append_utf8(out, cp);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST_F(ui_context, malformed_markup_gives_a_sensible_tree)
{
    Rml::ElementDocument* d = load("<div id='box'></div>");
    Rml::Element* box = d->GetElementById("box");

    // '<' followed by a space starts no tag, so the whole string stays one text node.
    box->SetInnerRML("a < b");
    ASSERT_EQ(box->GetNumChildren(), 1);
    EXPECT_EQ(box->GetChild(0)->GetText(), "a < b");

    // A closing tag closes up to its opener; what follows is the outer element's.
    box->SetInnerRML("<div id='outer'><span>x</div>after");
    ASSERT_EQ(box->GetNumChildren(), 2);
    EXPECT_EQ(box->GetChild(1)->GetText(), "after");

    // A stray closing tag is dropped; an unclosed element holds the rest.
    box->SetInnerRML("</span>one<p id='open'>two");
    ASSERT_EQ(box->GetNumChildren(), 2);
    EXPECT_EQ(box->GetChild(0)->GetText(), "one");
    EXPECT_EQ(d->GetElementById("open")->GetChild(0)->GetText(), "two");

    // Attributes: unquoted, single quotes, no value, cut short.
    box->SetInnerRML("<span id=a1 class='x y' hidden>t</span><span id=\"cut");
    Rml::Element* a1 = d->GetElementById("a1");
    ASSERT_NE(a1, nullptr);
    EXPECT_TRUE(a1->IsClassSet("x"));
    EXPECT_TRUE(a1->IsClassSet("y"));
    EXPECT_NE(a1->GetAttribute("hidden"), nullptr);

    // Comments and declarations leave nothing behind, even when unclosed.
    box->SetInnerRML("<!-- note -->k<?xml x?><!DOCTYPE rml><!-- open");
    ASSERT_EQ(box->GetNumChildren(), 1);
    EXPECT_EQ(box->GetChild(0)->GetText(), "k");

    // Each broken string is parsed, laid out, then hovered and clicked; the only outcome checked
    // is reaching SUCCEED without a crash.
    const char* broken[] = {"<", "<div", "<div class=\"a", "<<>>", "<>", "</>", "<div id=>", "&#", "&",
                            "<style>.a{color:", "<span><span><span>", "</div></div></div>", "<br><br/>",
                            "<div class=\"row\" id=\"r\"></div>", "<div id=\"r99999999999999999999\"></div>",
                            "\xFF\xFE<\xC3", "<span>&#xFFFFFFFFF;</span>"};
    for (const char* rml : broken) {
        box->SetInnerRML(rml);
        d->UpdateDocument();
        context->ProcessMouseMove(150, 60, 0);
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
    }
    SUCCEED();
}

// The title's entity is decoded, the body's class lands on the document itself, and the head's
// style rule applies after an update.
TEST_F(ui_context, a_whole_document_reads_its_title_styles_and_body)
{
    Rml::ElementDocument* d = load("<rml><head><title>T &amp; U</title><style>#x{color:#f00}</style>"
                                   "</head><body class='page'><div id='x'>hi</div></body></rml>");
    EXPECT_EQ(d->GetTitle(), "T & U");
    EXPECT_TRUE(d->IsClassSet("page"));
    ASSERT_NE(d->GetElementById("x"), nullptr);
    d->UpdateDocument();
    EXPECT_EQ(d->GetElementById("x")->state().style.color, (Rml::Colourb{255, 0, 0, 255}));
    // Inner RML serialises only the body's content, with attributes written back in double quotes.
    EXPECT_EQ(d->GetInnerRML(), "<div id=\"x\">hi</div>");
}

TEST_F(ui_context, deep_nesting_and_huge_values_stay_bounded)
{
    std::string deep;
    // 100000 div/span pairs; the test requires the built tree to be no deeper than 300, whatever
    // the parser does with the rest.
    for (int i = 0; i < 100000; ++i) deep += "<div><span>";
    deep += "x";
    Rml::ElementDocument* d = load("<style>div{padding:1px} span{font-size:1.01em}</style>" + deep);
    d->UpdateDocument();
    int depth = 0;
    // Depth is counted down the first-child chain from the document.
    for (Rml::Element* e = d; e->GetNumChildren() > 0; e = e->GetChild(0)) ++depth;
    EXPECT_LE(depth, 300);
    context->ProcessMouseMove(10, 10, 0);

    // Extreme font size, width, height and a negative line-height must still lay out; then
    // non-finite scroll tops, NaN and infinity, both read back as 0.
    Rml::ElementDocument* big = load("<div id='b' style='font-size: 90000px; width: 1e30px; height: 1e39px; "
                                     "line-height: -4; overflow: auto'>Big</div>");
    big->UpdateDocument();
    Rml::Element* b = big->GetElementById("b");
    b->SetScrollTop(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(b->GetScrollTop(), 0.0f);
    b->SetScrollTop(std::numeric_limits<float>::infinity());
    EXPECT_EQ(b->GetScrollTop(), 0.0f);
}

// A bounded run of random markup, styles and text: parsing, styling, layout
// and pointer events must stay within bounds (the sanitizer build checks).
TEST_F(ui_context, random_markup_never_breaks_the_layer)
{
    // Fragments joined at random make partial tags, attributes, entities, broken UTF-8 bytes,
    // style rules and unclosed comments.
    static const char* const pieces[] = {
        "<div", "<span", "<p", "<br", ">", "/>", "</div>", "</span>", "</", "<", " ", "class=\"row\"",
        "class=\"row selected\"", "id=\"r1\"", "id=", "\"", "'", "=", "&", "&lt;", "&nbsp;", "&#", "x41;",
        ";", "#", "\xC3", "\xA9", "\xFF", "\xE2\x82\xAC", "<style>", "</style>", ".row{padding:3px 9%}",
        "#r1{position:absolute;right:5dp}", "span{white-space:pre}", "{", "}", "<!--", "-->", "text",
        "\n", "\t", "longwordwithoutbreaks", "style=\"overflow:auto;height:10px\"", "<title>", "*{",
    };
    // A fixed seed makes each run replay the same 400 documents, so a failure can be reproduced.
    std::mt19937 random(1234);
    // Lengths run from 0 to 40 pieces, so empty documents are included.
    std::uniform_int_distribution<int> pick(0, int(std::size(pieces)) - 1), length(0, 40);
    for (int round = 0; round < 400; ++round) {
        std::string rml;
        for (int n = length(random); n > 0; --n) rml += pieces[pick(random)];
        // d is used without a check, so the test expects a document back from every string, the
        // empty one included.
        Rml::ElementDocument* d = context->LoadDocumentFromMemory(rml);
        d->Show();
        d->UpdateDocument();
        for (int k = 0; k < 3; ++k) {
            // Points fall within 0..599 by 0..399, each followed by a left-button click.
            context->ProcessMouseMove(int(random() % 600), int(random() % 400), 0);
            context->ProcessMouseButtonDown(0, 0);
            context->ProcessMouseButtonUp(0, 0);
        }
        // Re-parsing the same markup into a live first child drives SetInnerRML on a tree that was
        // just laid out and hit.
        if (d->GetNumChildren() > 0) d->GetChild(0)->SetInnerRML(rml);
        context->Update();
        // Unloading each round is what lets the final check expect no documents left in the
        // context.
        context->UnloadDocument(d);
    }
    EXPECT_EQ(context->GetNumDocuments(), 0);
}

} // namespace
