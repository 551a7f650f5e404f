// The menu's document layer: markup and style sheet parsed, styles computed,
// the result laid out and drawn through a render interface that only counts.
#include "ui/rml.h"

#include <cstdlib>
#include <string>

namespace {

// Counts fill and quad calls and hands out texture handles 1, 2, 3 and so on; the pictures
// themselves are never kept.
class counting_render : public Rml::RenderInterface {
public:
    void FillRectangle(const Rml::Rectanglef&, Rml::Colourb) override { ++m_calls; }
    TextureHandle GenerateTexture(const std::uint8_t*, Rml::Vector2i) override { return ++m_textures; }
    void ReleaseTexture(TextureHandle) override {}
    void RenderQuads(TextureHandle, const quad_t*, int count, Rml::Colourb) override {
        // A negative quad count from the layout aborts, which the fuzzer records as a crash.
        if (count < 0) std::abort();
        ++m_calls;
    }
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(Rml::Rectanglei) override {}

private:
    long m_calls = 0;
    TextureHandle m_textures = 0;
};

Rml::Context* context() {
    // Built once per process on the first input: the library, the render interface, three font
    // faces and a 640×400 context. Any failure aborts, because no input could be tested without
    // them.
    static Rml::Context* const c = [] {
        // Static, so the interface handed to the library outlives every input.
        static counting_render render;
        if (!Rml::Initialise()) std::abort();
        Rml::SetRenderInterface(&render);
        for (const char* face : {"BarlowCondensed-Medium.ttf", "BarlowCondensed-SemiBold.ttf",
                                 "BarlowCondensed-BoldItalic.ttf"})
            if (!Rml::LoadFontFace(std::string(QN_FUZZ_FONTS) + "/" + face)) std::abort();
        Rml::Context* made = Rml::CreateContext("fuzz", {640, 400});
        if (!made) std::abort();
        return made;
    }();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rml::Context* c = context();
    const std::string rml(reinterpret_cast<const char*>(data), size);
    // Markup the library cannot load gives no document, and the input ends here.
    Rml::ElementDocument* document = c->LoadDocumentFromMemory(rml);
    if (!document) return 0;
    document->Show();
    document->UpdateDocument();
    c->Update();
    c->Render();
    // The mouse sits at the middle of the 640×400 context, so hover styles run as well.
    c->ProcessMouseMove(320, 200, 0);
    c->UnloadDocument(document);
    // The library removes unloaded documents during an update, so this call finishes the teardown
    // before the next input.
    c->Update();
    return 0;
}
