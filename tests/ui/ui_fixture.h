// A context with the menu's three faces, and a document shaped like the menu's.
#pragma once

#include "ui/rml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_test {

// The rows the menu generates, in its own markup.
struct row_spec {
    std::string label;
    std::string value; // empty: no value cell
    bool arrows = false;
    bool info = false;
};

// "r" and the index, as the menu names its rows.
inline std::string row_id(int index)
{
    std::string id(1, 'r');
    id += std::to_string(index);
    return id;
}

inline std::string row_rml(int index, bool selected, const row_spec& r)
{
    std::string out = "<div class=\"row";
    if (r.info) out += " info";
    if (selected) out += " selected";
    out += "\" id=\"" + row_id(index) + "\"><span class=\"label\">" + r.label + "</span>";
    if (!r.value.empty()) {
        out += "<span class=\"value\">";
        if (r.arrows) out += "<span class=\"arrow\">&lt;&nbsp;&nbsp;</span>";
        out += r.value;
        if (r.arrows) out += "<span class=\"arrow\">&nbsp;&nbsp;&gt;</span>";
        out += "</span>";
    }
    return out + "</div>";
}

inline std::string rows_rml(const std::vector<row_spec>& rows, int selected)
{
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) out += row_rml(int(i), int(i) == selected, rows[i]);
    return out;
}

inline const std::vector<row_spec>& seven_rows()
{
    static const std::vector<row_spec> rows = {
        {"Volume", "100%", true},  {"Music", "70%", true},         {"Effects and voices", "80%", true},
        {"Picture shape", "4:3", true}, {"Player 1", "Any free pad"}, {"Keyboard", ""},
        {"Back", ""},
    };
    return rows;
}

// At a ratio of 1 the panel spans x 100..500, y 50..350; "rows" starts at y 70,
// is 120 high and holds rows 30 high; the note's bottom is at y 340.
inline const char* menu_document = R"(<rml><head><title>Menu</title><style>
body { font-family: "Barlow Condensed"; font-size: 20dp; color: #ffffff; }
#panel { position: absolute; left: 100dp; top: 50dp; width: 400dp; height: 300dp; background-color: #101010; }
#crumb { height: 20dp; white-space: nowrap; overflow: hidden; }
#rows { position: relative; height: 120dp; overflow: auto; }
.row { position: relative; padding: 0dp 10dp; line-height: 30dp; }
.row.selected { background-color: #e0a040; }
.value { position: absolute; right: 10dp; top: 0dp; }
.arrow { color: #8090a0; }
.row.selected .arrow { color: #202020; }
#note { position: absolute; left: 10dp; right: 10dp; bottom: 10dp; line-height: 20dp; }
.key { font-style: italic; font-weight: bold; }
</style></head>
<body><div id="panel"><div id="crumb"></div><div id="rows"></div><div id="note"></div></div></body></rml>)";

class ui_context : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Rml::Initialise());
        for (const char* face : {"BarlowCondensed-Medium.ttf", "BarlowCondensed-SemiBold.ttf",
                                 "BarlowCondensed-BoldItalic.ttf"})
            ASSERT_TRUE(Rml::LoadFontFace(std::string(QN_UI_TEST_FONTS) + "/" + face)) << face;
        context = Rml::CreateContext("test", {600, 400});
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override
    {
        Rml::RemoveContext("test");
        Rml::Shutdown();
    }

    Rml::ElementDocument* load(const std::string& rml)
    {
        Rml::ElementDocument* d = context->LoadDocumentFromMemory(rml);
        d->Show();
        return d;
    }

    // The menu document with rows, one of them selected, laid out.
    Rml::ElementDocument* load_menu(int selected, const std::vector<row_spec>& rows = seven_rows())
    {
        Rml::ElementDocument* d = load(menu_document);
        d->GetElementById("rows")->SetInnerRML(rows_rml(rows, selected));
        d->UpdateDocument();
        return d;
    }

    Rml::Context* context = nullptr;
};

} // namespace ui_test
