// Fonts: the face nearest to a style, and the glyph atlas.
#include "internal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string fonts = QN_UI_TEST_FONTS;

class ui_fonts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Rml::Initialise()); }
    void TearDown() override { Rml::Shutdown(); }
};

TEST_F(ui_fonts, the_nearest_weight_serves_and_the_style_comes_first)
{
    // One upright face under three weights, and an italic one.
    using W = Rml::Style::FontWeight;
    ASSERT_TRUE(Rml::LoadFontFace(fonts + "/BarlowCondensed-Medium.ttf", false, W(300)));
    ASSERT_TRUE(Rml::LoadFontFace(fonts + "/BarlowCondensed-Medium.ttf", false, W(500)));
    ASSERT_TRUE(Rml::LoadFontFace(fonts + "/BarlowCondensed-Medium.ttf", false, W(800)));
    ASSERT_TRUE(Rml::LoadFontFace(fonts + "/BarlowCondensed-BoldItalic.ttf", false, W(400)));
    const struct {
        int wanted;
        bool italic;
        int weight;
    } cases[] = {
        {300, false, 300}, {400, false, 300}, // a tie below 500 goes lighter
        {450, false, 500}, {600, false, 500}, {650, false, 800}, // a tie from 500 up goes heavier
        {700, false, 800}, {900, false, 800}, {100, false, 300},
        {900, true, 400},  {100, true, 400},  // any italic face before an upright one
    };
    for (const auto& c : cases) {
        // A family no face has: every face is a candidate.
        Rml::detail::font_t* f = Rml::detail::find_font("No Such Family", c.wanted, c.italic, 20);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->weight, c.weight) << c.wanted << (c.italic ? " italic" : "");
        EXPECT_EQ(f->italic, c.italic);
    }
    EXPECT_FALSE(Rml::LoadFontFace(fonts + "/no-such-face.ttf"));
    EXPECT_FALSE(Rml::LoadFontFace(std::string(QN_UI_TEST_SOURCE) + "/font_test.cpp")); // not a font
}

TEST_F(ui_fonts, faces_read_their_weight_and_style_from_the_file)
{
    for (const char* face : {"BarlowCondensed-Medium.ttf", "BarlowCondensed-SemiBold.ttf",
                             "BarlowCondensed-BoldItalic.ttf"})
        ASSERT_TRUE(Rml::LoadFontFace(fonts + "/" + face));
    Rml::detail::font_t* regular = Rml::detail::find_font("", 500, false, 20);
    Rml::detail::font_t* heavy = Rml::detail::find_font("", 600, false, 20);
    Rml::detail::font_t* italic = Rml::detail::find_font("", 700, true, 20);
    EXPECT_LT(regular->weight, heavy->weight);
    EXPECT_TRUE(italic->italic);
    EXPECT_GE(italic->weight, 700);
    EXPECT_FALSE(heavy->italic);
    // One font per face and size.
    EXPECT_EQ(Rml::detail::find_font("", 500, false, 20.2f), regular);
    EXPECT_NE(Rml::detail::find_font("", 500, false, 21), regular);
}

TEST_F(ui_fonts, glyphs_pack_into_pages_and_missing_ones_get_the_fallback_glyph)
{
    ASSERT_TRUE(Rml::LoadFontFace(fonts + "/BarlowCondensed-Medium.ttf"));
    Rml::detail::font_t* f = Rml::detail::find_font("", 400, false, 200);
    ASSERT_NE(f, nullptr);
    std::vector<Rml::detail::glyph_t> glyphs;
    for (char32_t c = U'A'; c <= U'Z'; ++c) glyphs.push_back(f->glyph(c));
    for (char32_t c = U'a'; c <= U'z'; ++c) glyphs.push_back(f->glyph(c));
    EXPECT_GT(glyphs.back().page, 0); // fifty-two big glyphs need more than one page
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const auto& a = glyphs[i].source;
        ASSERT_GE(glyphs[i].page, 0) << i;
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.w, Rml::detail::glyph_page_size);
        EXPECT_LE(a.y + a.h, Rml::detail::glyph_page_size);
        for (size_t k = 0; k < i; ++k) {
            const auto& b = glyphs[k].source;
            if (glyphs[k].page != glyphs[i].page) continue;
            const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << i << " overlaps " << k;
        }
    }
    // A space draws nothing but advances; a character the face lacks draws its box.
    EXPECT_EQ(f->glyph(U' ').page, -1);
    EXPECT_GT(f->glyph(U' ').advance, 0);
    EXPECT_EQ(f->glyph(0xA0).advance, f->glyph(U' ').advance);
    const Rml::detail::glyph_t& missing = f->glyph(0x2603);
    EXPECT_GE(missing.page, 0);
    EXPECT_GT(missing.advance, 0);
    EXPECT_FLOAT_EQ(f->width("AB"), f->glyph(U'A').advance + f->glyph(U'B').advance);
}

} // namespace
