// The current page as markup: the breadcrumb, the rows and the note, and
// scrolling the selected row into view.
#include "game_menu.h"

// Gives row i the id "r" followed by its decimal index, e.g. 3 gives "r3"; game_menu::row_index
// reads those digits back when a row is clicked.
std::string menu_row_id(int index)
{
    std::string id(1, 'r');
    id += std::to_string(index);
    return id;
}

// Replaces only &, < and >; every caller here places the result between tags.
std::string escape_rml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Joins the titles of pages 1 onward with "  /  ", e.g. main, Controls, Player 1 gives "Controls
// /  Player 1"; a single page gives an empty string.
std::string menu_breadcrumb(const std::vector<menu_page>& pages)
{
    // The first page's title is never shown.
    std::string crumb;
    for (size_t i = 1; i < pages.size(); i++) {
        if (i > 1) crumb += "  /  ";
        crumb += pages[i].title;
    }
    return crumb;
}

std::string menu_rows_rml(const menu_page& page, int selected)
{
    std::string rows;
    for (size_t i = 0; i < page.items.size(); i++) {
        const menu_item& item = page.items[i];
        rows += "<div class=\"row";
        if (item.info) rows += " info";
        // The pointer listener walks up to the "row" class and ignores rows marked "info";
        // "selected" marks the row the keys act on.
        if (int(i) == selected) rows += " selected";
        rows += "\" id=\"" + menu_row_id(int(i)) + "\"><span class=\"label\">";
        rows += escape_rml(item.label) + "</span>";
        if (item.value) {
            rows += "<span class=\"value\">";
            // The arrows appear only on rows with a change callable, the ones Left and Right act
            // on; the value text is read when the rows are built.
            if (item.change) rows += "<span class=\"arrow\">&lt;&nbsp;&nbsp;</span>";
            rows += escape_rml(item.value());
            if (item.change) rows += "<span class=\"arrow\">&nbsp;&nbsp;&gt;</span>";
            rows += "</span>";
        }
        rows += "</div>";
    }
    return rows;
}

void game_menu::build_page_rml()
{
    if (pages.empty()) return;
    if (Rml::Element* e = element("crumb")) e->SetInnerRML(escape_rml(menu_breadcrumb(pages)));
    if (Rml::Element* e = element("rows")) e->SetInnerRML(menu_rows_rml(pages.back(), selected));
    scroll_to_selected();
    update_note();
}

void game_menu::scroll_to_selected()
{
    Rml::Element* rows = element("rows");
    Rml::Element* row = element(menu_row_id(selected));
    if (!rows || !row) return;
    // Lays out the rows just set so the offsets below are current. E.g. top 200, height 40, client
    // 150, scroll 0: the row's bottom lies below 150, so scroll becomes 240 - 150 = 90.
    ui->document->UpdateDocument();
    const float top = row->GetOffsetTop();
    const float height = row->GetOffsetHeight();
    const float client = rows->GetClientHeight();
    float scroll = rows->GetScrollTop();
    if (scroll > top) scroll = top;
    else if (top + height > scroll + client) scroll = top + height - client;
    rows->SetScrollTop(scroll);
}

void game_menu::update_note()
{
    Rml::Element* note = element("note");
    if (!note) return;
    if (capture_handler) {
        note->SetInnerRML("<span class=\"key\">" + escape_rml(capture_prompt) + "</span>");
        return;
    }
    const menu_item* item = selected_item();
    const std::string& text = item && !item->help.empty() ? item->help : pages.back().note;
    note->SetInnerRML(escape_rml(text));
}
