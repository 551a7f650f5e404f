// Fonts through FreeType: faces registered from files, the face nearest to a
// style, and per face and size a glyph atlas of square pages that the render
// interface gets as white texels with the coverage in alpha.
#include "internal.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <unordered_map>

namespace Rml::detail {

namespace {

// Width and height of each square atlas page, in texels.
constexpr int page_size = glyph_page_size;
// Beyond this a glyph could not fit a page anyway, and FreeType would render it at great cost.
constexpr int largest_size = 400;

// One loaded font file: its face together with the family, weight, italic flag and fallback flag
// that find_font chooses by.
struct face_file_t {
    std::vector<unsigned char> bytes; // FreeType reads the face from here for its whole life
    FT_Face face = nullptr;
    std::string family; // lower case
    int weight = 400;
    bool italic = false;
    bool fallback = false;
};

// One atlas page: coverage bytes in rows of page_size, the shelf packer's cursor, and the texture
// made from the page.
struct page_t {
    std::vector<std::uint8_t> alpha = std::vector<std::uint8_t>(size_t(page_size * page_size));
    // The packing cursor: the next free x on the current shelf, that shelf's top y, and the
    // tallest glyph on it so far.
    int shelf_x = 0, shelf_y = 0, shelf_h = 0;
    // Set whenever a glyph is written, so page_texture rebuilds the texture.
    bool dirty = true;
    // The render interface that made the texture, so the texture is released only through that
    // same interface.
    RenderInterface* render = nullptr;
    RenderInterface::TextureHandle texture = 0;
};

std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Per face and pixel size: the glyph cache and the atlas pages its bitmaps go into.
struct font_t::impl {
    face_file_t* file = nullptr;
    int pixel_size = 0;
    std::unordered_map<char32_t, glyph_t> glyphs;
    std::vector<page_t> pages;

    // Shelf packing on the last page only, with a one-texel gap to the right of and below each
    // glyph. It returns false only for a glyph wider or taller than a page; otherwise it may open
    // a new shelf and then a new page.
    bool place(int w, int h, int* x, int* y)
    {
        if (w > page_size || h > page_size) return false;
        if (pages.empty()) pages.emplace_back();
        page_t* p = &pages.back();
        // The glyph doesn't fit the rest of this shelf, so a new shelf starts below the tallest
        // glyph so far.
        if (p->shelf_x + w > page_size) {
            p->shelf_y += p->shelf_h + 1;
            p->shelf_x = 0;
            p->shelf_h = 0;
        }
        // Too tall for the space left, so a fresh page is opened, with its cursor at 0,0.
        if (p->shelf_y + h > page_size) {
            pages.emplace_back();
            p = &pages.back();
        }
        *x = p->shelf_x;
        *y = p->shelf_y;
        p->shelf_x += w + 1;
        p->shelf_h = std::max(p->shelf_h, h);
        return true;
    }
};

namespace {

// Holds the FreeType library, every loaded face, and one font_t per face and pixel size, each made
// on demand and kept until fonts_stop.
struct engine_t {
    FT_Library library = nullptr;
    std::vector<std::unique_ptr<face_file_t>> faces;
    std::map<std::pair<face_file_t*, int>, std::unique_ptr<font_t>> sized;
};

// Null until fonts_start and after fonts_stop; fonts_load and find_font return nothing while it is
// null.
engine_t* engine = nullptr;

glyph_t load_glyph(font_t::impl& f, char32_t cp)
{
    glyph_t g;
    FT_Face face = f.file->face;
    // Every size shares the face, so the pixel size is set on each load.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(f.pixel_size));
    // A no-break space is drawn as a plain space.
    const char32_t shown = cp == 0xA0 ? U' ' : cp;
    // Index 0 is the face's own glyph for missing characters (usually a box).
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(shown));
    // On failure the default glyph is returned and, through glyph(), cached, so a failing code
    // point isn't tried again.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return g;
    const FT_GlyphSlot slot = face->glyph;
    g.advance = float(slot->advance.x) / 64.0f;
    g.left = float(slot->bitmap_left);
    g.top = float(slot->bitmap_top);
    const FT_Bitmap& bitmap = slot->bitmap;
    const int w = int(bitmap.width), h = int(bitmap.rows);
    // Blank glyphs such as a space, and bitmaps other than 8-bit gray, keep their metrics but get
    // no place in the atlas.
    if (w == 0 || h == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
    int x, y;
    if (!f.place(w, h, &x, &y)) return g;
    // place() always puts the glyph on the last page, opening that page if needed.
    page_t& page = f.pages.back();
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            page.alpha[size_t((y + row) * page_size + x + col)] = bitmap.buffer[row * bitmap.pitch + col];
    page.dirty = true;
    g.page = int(f.pages.size()) - 1;
    g.source = {float(x), float(y), float(w), float(h)};
    return g;
}

int weight_of(FT_Face face)
{
    // Uses the OS/2 table's weight class when the table is present and the value lies from 1 to
    // 1000; otherwise the bold flag gives 700 and anything else gives 400.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
        return os2->usWeightClass;
    return (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
}

} // namespace

float font_t::width(const std::string& text)
{
    float w = 0;
    // Sums advances code point by code point; no kerning is applied.
    for (size_t i = 0; i < text.size();) w += glyph(next_code_point(text, i)).advance;
    return w;
}

const glyph_t& font_t::glyph(char32_t cp)
{
    auto it = m_impl->glyphs.find(cp);
    // Loads the glyph on first use; the result stays cached for the font's life, failed loads
    // included.
    if (it == m_impl->glyphs.end()) it = m_impl->glyphs.emplace(cp, load_glyph(*m_impl, cp)).first;
    return it->second;
}

RenderInterface::TextureHandle font_t::page_texture(int index, RenderInterface& render)
{
    if (index < 0 || index >= int(m_impl->pages.size())) return 0;
    page_t& page = m_impl->pages[size_t(index)];
    // A texture is rebuilt when new glyphs changed the page or when a different render interface
    // asks for it; the old texture is released only through the interface that made it.
    if (page.texture && (page.dirty || page.render != &render)) {
        if (page.render == &render) render.ReleaseTexture(page.texture);
        page.texture = 0;
    }
    if (!page.texture) {
        // Every channel starts at 255, and only alpha takes the coverage.
        std::vector<std::uint8_t> rgba(size_t(page_size * page_size * 4), 255);
        for (size_t i = 0; i < page.alpha.size(); ++i) rgba[i * 4 + 3] = page.alpha[i];
        page.texture = render.GenerateTexture(rgba.data(), {page_size, page_size});
        page.render = &render;
        page.dirty = false;
    }
    return page.texture;
}

bool fonts_start()
{
    if (engine) return true;
    auto e = std::make_unique<engine_t>();
    // On failure the engine is discarded, and the fonts stay unstarted.
    if (FT_Init_FreeType(&e->library) != 0) return false;
    engine = e.release();
    return true;
}

void fonts_stop()
{
    if (!engine) return;
    // font_t's impl is a raw pointer, deleted here before the font objects themselves.
    for (auto& [key, font] : engine->sized) delete font->m_impl;
    engine->sized.clear();
    for (auto& f : engine->faces) FT_Done_Face(f->face);
    // Faces are freed before the library that made them.
    FT_Done_FreeType(engine->library);
    delete engine;
    engine = nullptr;
}

void fonts_release_textures(RenderInterface& render)
{
    if (!engine) return;
    for (auto& [key, font] : engine->sized)
        for (page_t& page : font->m_impl->pages)
            if (page.texture && page.render == &render) {
                render.ReleaseTexture(page.texture);
                page.texture = 0;
                page.render = nullptr;
            }
}

bool fonts_load(const std::string& path, bool fallback, int weight, int face_index)
{
    if (!engine) return false;
    auto file = std::make_unique<face_file_t>();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ui: cannot open font %s\n", path.c_str());
        return false;
    }
    // The bytes stay in file for the face's whole life; on any failure below, the file and its
    // bytes are dropped.
    file->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (FT_New_Memory_Face(engine->library, file->bytes.data(), FT_Long(file->bytes.size()), face_index,
                           &file->face) != 0) {
        std::fprintf(stderr, "ui: %s is not a font FreeType reads\n", path.c_str());
        return false;
    }
    file->family = lower(file->face->family_name ? file->face->family_name : "");
    // A positive weight from the caller overrides the weight read from the font.
    file->weight = weight > 0 ? weight : weight_of(file->face);
    file->italic = (file->face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    file->fallback = fallback;
    engine->faces.push_back(std::move(file));
    return true;
}

font_t* find_font(const std::string& family, int weight, bool italic, float size)
{
    if (!engine || engine->faces.empty()) return nullptr;
    const std::string wanted = lower(family);
    std::vector<face_file_t*> candidates;
    // Looks for the exact family first, then any fallback face, then every face, so a result
    // exists whenever any face is loaded.
    for (auto& f : engine->faces)
        if (f->family == wanted) candidates.push_back(f.get());
    if (candidates.empty())
        for (auto& f : engine->faces)
            if (f->fallback) candidates.push_back(f.get());
    if (candidates.empty())
        for (auto& f : engine->faces) candidates.push_back(f.get());
    // The style first, then the nearest weight; between two equally near, the
    // lighter one below 500 and the heavier one above, as browsers choose.
    face_file_t* best = nullptr;
    const auto cost = [&](const face_file_t* f) {
        // Within one style, when 400 is wanted, a 300 face costs 200 and a 500 face costs 201, so
        // the lighter one wins; when 600 is wanted, a 700 face costs 200 and a 500 face costs 201.
        const int distance = std::abs(f->weight - weight) * 2 + ((f->weight > weight) == (weight < 500) ? 1 : 0);
        // A wrong style costs more than any gap between weights from 1 to 1000.
        return (f->italic != italic ? 100000 : 0) + distance;
    };
    for (face_file_t* f : candidates)
        if (!best || cost(f) < cost(best)) best = f;

    // Rounded and then clamped: 12.6 gives 13, 1000 gives 400, and 0.2 gives 1.
    const int pixels = std::clamp(int(std::lround(std::min(size, float(largest_size)))), 1, largest_size);
    // One font per face and pixel size, shared by every caller that asks for that pair.
    auto& slot = engine->sized[{best, pixels}];
    if (!slot) {
        slot = std::make_unique<font_t>();
        slot->m_impl = new font_t::impl;
        slot->m_impl->file = best;
        slot->m_impl->pixel_size = pixels;
        // Metrics are read at this size in 26.6 fixed point, hence the division by 64; descent is
        // stored as a positive value.
        FT_Set_Pixel_Sizes(best->face, 0, FT_UInt(pixels));
        const FT_Size_Metrics& m = best->face->size->metrics;
        slot->ascent = float(m.ascender) / 64.0f;
        slot->descent = -float(m.descender) / 64.0f;
        slot->line_height = float(m.height) / 64.0f;
        slot->size = float(pixels);
        slot->weight = best->weight;
        slot->italic = best->italic;
    }
    return slot.get();
}

} // namespace Rml::detail
