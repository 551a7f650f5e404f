// The menu core: the markup it generates, the page stack and the selection,
// the rows' callables, pointer hover and click at row centres, and start-up
// with a document that lacks what the menu writes into.
#include "menu_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace menu_test;
namespace fs = std::filesystem;

namespace {

// The text a subtree shows, its text nodes joined.
std::string shown_text(const Rml::Element* e)
{
    std::string out = e->GetText();
    for (const auto& c : e->children()) out += shown_text(c.get());
    return out;
}

}  // namespace

TEST(menu_markup, escaping_touches_only_ampersand_and_angle_brackets)
{
    EXPECT_EQ(escape_rml("A < B & C"), "A &lt; B &amp; C");
    EXPECT_EQ(escape_rml("\"x\" > 'y'"), "\"x\" &gt; 'y'");
    EXPECT_EQ(escape_rml(""), "");
    EXPECT_EQ(escape_rml("&amp;"), "&amp;amp;");
}

TEST(menu_markup, rows_are_generated_piece_by_piece)
{
    menu_page sound;
    menu_item volume;
    volume.label = "Volume";
    volume.value = [] { return std::string("100%"); };
    volume.change = [](int) {};
    sound.items.push_back(volume);
    EXPECT_EQ(menu_rows_rml(sound, 0),
              "<div class=\"row selected\" id=\"r0\"><span class=\"label\">Volume</span><span class=\"value\">"
              "<span class=\"arrow\">&lt;&nbsp;&nbsp;</span>100%<span class=\"arrow\">&nbsp;&nbsp;&gt;</span>"
              "</span></div>");

    // A value without arrows, an information-only row, a bare row, escaping.
    menu_page page;
    menu_item shown;
    shown.label = "Player 1";
    shown.value = [] { return std::string("Any pad: <\"Pad\"> & co"); };
    menu_item info;
    info.label = "A < B & C";
    info.info = true;
    menu_item bare;
    bare.label = "Back";
    page.items = {shown, info, bare};
    EXPECT_EQ(menu_rows_rml(page, 2),
              "<div class=\"row\" id=\"r0\"><span class=\"label\">Player 1</span><span class=\"value\">"
              "Any pad: &lt;\"Pad\"&gt; &amp; co</span></div>"
              "<div class=\"row info\" id=\"r1\"><span class=\"label\">A &lt; B &amp; C</span></div>"
              "<div class=\"row selected\" id=\"r2\"><span class=\"label\">Back</span></div>");
    EXPECT_EQ(menu_rows_rml(menu_page{}, 0), "");
}

TEST(menu_markup, row_ids_run_past_nine_and_parse_back_bounded)
{
    tally_t tally;
    const std::string rows = menu_rows_rml(counting_page("ppppppppppppp", tally), 11);
    EXPECT_NE(rows.find("<div class=\"row\" id=\"r10\"><span class=\"label\">Row 10</span></div>"),
              std::string::npos);
    EXPECT_NE(rows.find("<div class=\"row selected\" id=\"r11\">"), std::string::npos);
    const struct {
        const char* id;
        int index;
    } cases[] = {{"r0", 0}, {"r10", 10}, {"r12x", 12}, {"r", 0}, {"rx5", 0}, {"r99999999999999999999", -1}};
    for (const auto& c : cases) EXPECT_EQ(game_menu::row_index(c.id), c.index) << c.id;
}

TEST(menu_markup, breadcrumb_leaves_out_the_first_page)
{
    std::vector<menu_page> pages(1);
    pages[0].title = "Main";
    EXPECT_EQ(menu_breadcrumb(pages), "");
    for (const char* t : {"Controls", "Player 2", "Player 2 pad buttons"}) {
        pages.emplace_back();
        pages.back().title = t;
    }
    EXPECT_EQ(menu_breadcrumb(pages), "Controls  /  Player 2  /  Player 2 pad buttons");
}

TEST_F(started_menu, open_builds_the_page_into_the_document)
{
    EXPECT_TRUE(menu->available());
    EXPECT_FALSE(menu->ui->document->IsVisible());
    menu->open(counting_page("iaci", tally));
    EXPECT_TRUE(menu->is_open);
    EXPECT_TRUE(menu->ui->document->IsVisible());
    EXPECT_EQ(menu->selected, 1);
    EXPECT_EQ(menu->ui->document->GetElementById("rows")->GetNumChildren(), 4);
    EXPECT_TRUE(row(1)->IsClassSet("selected"));
    EXPECT_TRUE(row(0)->IsClassSet("info"));
    EXPECT_EQ(shown_text(menu->ui->document->GetElementById("note")), "help 1");
    EXPECT_EQ(shown_text(menu->ui->document->GetElementById("crumb")), "");

    menu->close();
    EXPECT_FALSE(menu->is_open);
    EXPECT_TRUE(menu->pages.empty());
    EXPECT_FALSE(menu->ui->document->IsVisible());
}

TEST_F(started_menu, moving_wraps_and_skips_information_rows)
{
    menu->open(counting_page("aiaai", tally));
    const struct {
        int delta;
        int selected;
    } steps[] = {{+1, 2}, {+1, 3}, {+1, 0}, {-1, 3}, {-1, 2}, {-1, 0}, {-1, 3}};
    for (const auto& s : steps) {
        menu->move(s.delta);
        EXPECT_EQ(menu->selected, s.selected);
        EXPECT_TRUE(row(s.selected)->IsClassSet("selected"));
    }
    EXPECT_EQ(shown_text(menu->ui->document->GetElementById("note")), "help 3");
    // select ignores information rows, rows off the page and negative indexes.
    for (int bad : {1, 4, 5, -1}) {
        menu->select(bad);
        EXPECT_EQ(menu->selected, 3);
    }
    EXPECT_FALSE(row(0)->IsClassSet("selected"));
}

TEST_F(started_menu, pages_of_information_rows_or_none_keep_row_zero)
{
    menu->open(counting_page("iii", tally));
    EXPECT_EQ(menu->selected, 0);
    menu->move(+1);
    menu->move(-1);
    EXPECT_EQ(menu->selected, 0);
    // Row 0 is selected, so its help shows.
    EXPECT_EQ(shown_text(menu->ui->document->GetElementById("note")), "help 0");

    menu_page empty;
    empty.note = "nothing here";
    menu->open(empty);
    EXPECT_EQ(shown_text(menu->ui->document->GetElementById("note")), "nothing here");
    EXPECT_EQ(menu->selected, 0);
    EXPECT_EQ(menu->ui->document->GetElementById("rows")->GetNumChildren(), 0);
    menu->move(+1);
    menu->change(+1);
    menu->activate();
    EXPECT_TRUE(menu->is_open);
    EXPECT_EQ(menu->selected, 0);
}

TEST_F(started_menu, back_restores_the_row_below_and_closes_on_the_last_page)
{
    menu->open(counting_page("aaaa", tally, "Main"));
    menu->move(+1);
    menu->move(+1);
    menu->push(counting_page("iaa", tally, "Controls"));
    EXPECT_EQ(menu->selected, 1);
    menu->push(counting_page("a", tally, "Player 2"));
    EXPECT_EQ(menu->saved_selections, (std::vector<int>{2, 1}));
    EXPECT_EQ(shown_text(menu->ui->document->GetElementById("crumb")), "Controls  /  Player 2");
    menu->back();
    EXPECT_EQ(menu->selected, 1);
    EXPECT_EQ(shown_text(menu->ui->document->GetElementById("crumb")), "Controls");
    menu->back();
    EXPECT_EQ(menu->selected, 2);
    EXPECT_TRUE(row(2)->IsClassSet("selected"));
    menu->back();
    EXPECT_FALSE(menu->is_open);
}

TEST_F(started_menu, rows_act_on_copies_and_rebuild_only_while_open)
{
    int value = 5;
    menu_page page;
    menu_item resume;
    resume.label = "Resume";
    resume.activate = [this] { menu->close(); };
    menu_item counter;
    counter.label = "Count";
    counter.value = [&value] { return std::to_string(value); };
    counter.change = [&value](int step) { value += step; };
    menu_item replace;
    replace.label = "Replace";
    replace.activate = [this] {
        tally_t unused;
        menu->open(counting_page("p", unused, "fresh"));
    };
    page.items = {resume, counter, replace};

    menu->open(page);
    menu->select(1);
    menu->change(-1);
    EXPECT_EQ(value, 4);
    EXPECT_NE(menu->ui->document->GetElementById("rows")->GetInnerRML().find(">4<"), std::string::npos);
    menu->activate();  // no activate callable: change by +1
    EXPECT_EQ(value, 5);

    // The running callable replaces the page that holds it.
    menu->select(2);
    menu->activate();
    ASSERT_EQ(menu->pages.size(), 1u);
    EXPECT_EQ(menu->pages[0].title, "fresh");

    menu->open(page);
    menu->activate();  // Resume
    EXPECT_FALSE(menu->is_open);
    EXPECT_TRUE(menu->pages.empty());
}

TEST_F(started_menu, stick_latches_clear_on_open)
{
    menu->stick_x = 1;
    menu->stick_y = -1;
    menu->open(counting_page("cc", tally));
    EXPECT_EQ(menu->stick_x, 0);
    EXPECT_EQ(menu->stick_y, 0);
}

TEST_F(started_menu, the_selected_row_scrolls_into_view)
{
    menu->open(counting_page(std::string(30, 'a'), tally));
    Rml::Element* rows = menu->ui->document->GetElementById("rows");
    EXPECT_EQ(rows->GetScrollTop(), 0.0f);
    menu->move(-1);  // wraps to the last row
    EXPECT_EQ(menu->selected, 29);
    const float bottom = row(29)->GetOffsetTop() + row(29)->GetOffsetHeight();
    EXPECT_GT(rows->GetScrollTop(), 0.0f);
    EXPECT_FLOAT_EQ(rows->GetScrollTop() + rows->GetClientHeight(), bottom);
    menu->move(+1);
    EXPECT_EQ(rows->GetScrollTop(), 0.0f);
}

namespace {

struct box_t {
    float left, top, right, bottom;
    bool holds(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A row's box in window coordinates, from the last layout.
box_t row_box(Rml::Element* row)
{
    float left = 0, top = 0;
    for (Rml::Element* e = row; e; e = e->GetOffsetParent()) {
        left += e->GetOffsetLeft();
        top += e->GetOffsetTop();
        // Scrolled containers move what they hold.
        for (Rml::Element* p = e->GetParentNode(); p && p != e->GetOffsetParent(); p = p->GetParentNode())
            top -= p->GetScrollTop();
        if (Rml::Element* op = e->GetOffsetParent()) top -= op->GetScrollTop();
    }
    return {left, top, left + row->GetOffsetWidth(), top + row->GetOffsetHeight()};
}

// The centre of a row in window coordinates, from the last layout.
void row_centre(Rml::Element* row, int* x, int* y)
{
    const box_t b = row_box(row);
    *x = int((b.left + b.right) / 2);
    *y = int((b.top + b.bottom) / 2);
}

}  // namespace

// The shipped document in outputs of every shape: the ratio keeps the page
// 720dp tall and at least 680dp wide, so the panel and everything in it stay
// inside the output, centred, in narrow and portrait windows too.
TEST_F(started_menu, the_panel_stays_whole_in_outputs_of_any_shape)
{
    EXPECT_FLOAT_EQ(menu_dp_ratio(1280, 720), 1.0f);
    EXPECT_FLOAT_EQ(menu_dp_ratio(3840, 2160), 3.0f);
    EXPECT_FLOAT_EQ(menu_dp_ratio(700, 900), 700.0f / 680.0f);
    EXPECT_FLOAT_EQ(menu_dp_ratio(640, 480), 480.0f / 720.0f);

    const struct {
        int w, h;
    } sizes[] = {{640, 480}, {700, 900}, {480, 900}, {1280, 720}, {2560, 600}, {3840, 2160}};
    for (const auto& size : sizes) {
        menu.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        window = SDL_CreateWindow("menu test", size.w, size.h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, nullptr);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        menu = std::make_unique<game_menu>();
        ASSERT_TRUE(menu->start_ui(window, renderer, QN_MENU_TEST_ASSETS));
        menu->open(counting_page("acacac", tally, "A page"));
        menu->render();
        const std::string what = std::to_string(size.w) + "x" + std::to_string(size.h);
        EXPECT_FLOAT_EQ(menu->ui->context->GetDensityIndependentPixelRatio(), menu_dp_ratio(size.w, size.h)) << what;

        // Each box in output pixels, through its offset parents.
        const auto box = [](Rml::Element* e, float* left, float* top, float* right, float* bottom) {
            float x = 0, y = 0;
            for (Rml::Element* p = e; p; p = p->GetOffsetParent()) {
                x += p->GetOffsetLeft();
                y += p->GetOffsetTop();
            }
            *left = x;
            *top = y;
            *right = x + e->GetOffsetWidth();
            *bottom = y + e->GetOffsetHeight();
        };
        float pl, pt, pr, pb;
        box(menu->ui->document->GetElementById("panel"), &pl, &pt, &pr, &pb);
        EXPECT_GT(pl, 0.0f) << what;
        EXPECT_GT(pt, 0.0f) << what;
        EXPECT_LT(pr, float(size.w)) << what;
        EXPECT_LT(pb, float(size.h)) << what;
        // Centred both ways, to the pixel.
        EXPECT_NEAR(pl, float(size.w) - pr, 1.0f) << what;
        EXPECT_NEAR(pt, float(size.h) - pb, 1.0f) << what;
        for (const char* id : {"crumb", "rows", "note", "r0", "r5"}) {
            float l, t, r, b;
            box(menu->ui->document->GetElementById(id), &l, &t, &r, &b);
            EXPECT_GE(l, pl) << what << " " << id;
            EXPECT_GE(t, pt) << what << " " << id;
            EXPECT_LE(r, pr + 0.5f) << what << " " << id;
            EXPECT_LE(b, pb + 0.5f) << what << " " << id;
        }
    }
}

TEST_F(started_menu, pointer_hover_selects_and_click_acts_at_row_centres)
{
    menu->open(counting_page("acaia", tally));
    menu->render();  // the output's size and density take effect
    int x = 0, y = 0;
    row_centre(row(2), &x, &y);
    EXPECT_TRUE(menu->handle_event(mouse_motion(float(x), float(y))));
    EXPECT_EQ(menu->selected, 2);

    // An information row under the pointer leaves the selection alone, and a click does nothing.
    row_centre(row(3), &x, &y);
    menu->handle_event(mouse_motion(float(x), float(y)));
    menu->handle_event(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, float(x), float(y)));
    menu->handle_event(mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, float(x), float(y)));
    EXPECT_EQ(menu->selected, 2);
    EXPECT_TRUE(tally.activated.empty());
    EXPECT_TRUE(tally.changes.empty());

    // A click on a row with a change and no action changes it by +1.
    row_centre(row(1), &x, &y);
    menu->handle_event(mouse_motion(float(x), float(y)));
    menu->handle_event(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, float(x), float(y)));
    menu->handle_event(mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, float(x), float(y)));
    EXPECT_EQ(menu->selected, 1);
    EXPECT_EQ(tally.changes, (std::vector<int>{11}));

    // The click rebuilt the rows; the pointer still finds the new ones.
    row_centre(row(4), &x, &y);
    menu->handle_event(mouse_motion(float(x), float(y)));
    menu->handle_event(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, float(x), float(y)));
    menu->handle_event(mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, float(x), float(y)));
    EXPECT_EQ(menu->selected, 4);
    EXPECT_EQ(tally.activated, (std::vector<int>{4}));
}

// The window changes under a still pointer: fullscreen comes (from 1280 x 720
// to the dummy driver's 1024 x 768 screen), and the motion SDL2 makes by
// warping the pointer to its old window position (no relative movement)
// arrives before a frame is drawn. It names where the pointer was before the
// window moved, and until a frame is drawn the rows still lie where the old
// output had them. Only a real move or a click picks a row, at its own
// position, from the layout of the output as it is now.
TEST_F(started_menu, a_window_change_under_a_still_pointer_keeps_the_selection)
{
    const auto start = [&] {
        menu.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        window = SDL_CreateWindow("menu test", 1280, 720, 0);  // SDL2 takes a hidden window fullscreen only once shown
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, nullptr);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        menu = std::make_unique<game_menu>();
        ASSERT_TRUE(menu->start_ui(window, renderer, QN_MENU_TEST_ASSETS));
        tally = {};
        // As the Display page: Fullscreen (4), a toggle, below Background filter (3).
        menu->open(counting_page("accttc", tally));
        menu->select(4);
    };
    const auto go_fullscreen = [&] {
        ASSERT_TRUE(SDL_SetWindowFullscreen(window, true)) << SDL_GetError();
        ASSERT_TRUE(SDL_SyncWindow(window));
        int w = 0, h = 0;
        SDL_GetRenderOutputSize(renderer, &w, &h);
        ASSERT_NE(w, 1280) << "fullscreen kept the window's size";
        menu->refresh();  // as the frame loop does on entering
    };
    const auto drawn_rows = [&] {
        menu->render();
        std::vector<box_t> b;
        for (int i = 0; i < 6; i++) b.push_back(row_box(row(i)));
        return b;
    };
    // A point of the row's box that lies in no row of the other layout.
    const auto only_in = [](const box_t& b, const std::vector<box_t>& other, float* x, float* y) {
        *y = (b.top + b.bottom) / 2;
        for (*x = b.left + 2; *x < b.right - 2; *x += 4)
            if (std::none_of(other.begin(), other.end(), [&](const box_t& o) { return o.holds(*x, *y); }))
                return true;
        return false;
    };
    start();
    go_fullscreen();
    const std::vector<box_t> full = drawn_rows();
    start();
    const std::vector<box_t> windowed = drawn_rows();
    float old_x = 0, old_y = 0, new_x = 0, new_y = 0;
    ASSERT_TRUE(only_in(windowed[1], full, &old_x, &old_y));  // Antialiasing in the window only
    ASSERT_TRUE(only_in(full[0], windowed, &new_x, &new_y));  // the first row in fullscreen only

    const struct {
        const char* what;
        std::vector<SDL_Event> events;  // after the change
        int selected;
        std::vector<int> activated;
        std::vector<int> changes;  // after a Right then
    } cases[] = {
        {"warped onto a row of the old layout", {mouse_motion(old_x, old_y, 0, 0)}, 4, {}, {41}},
        {"warped onto a row of the new layout", {mouse_motion(new_x, new_y, 0, 0)}, 4, {}, {41}},
        {"a real move onto a row of the new layout", {mouse_motion(new_x, new_y)}, 0, {}, {}},
        {"a click on a row of the new layout",
         {mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, new_x, new_y),
          mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, new_x, new_y)},
         0,
         {0},
         {}},
    };
    for (const auto& c : cases) {
        start();
        drawn_rows();
        go_fullscreen();
        for (const SDL_Event& e : c.events) EXPECT_TRUE(menu->handle_event(e)) << c.what;
        EXPECT_EQ(menu->selected, c.selected) << c.what;
        EXPECT_EQ(tally.activated, c.activated) << c.what;
        // Right then acts on the row that shows selected.
        menu->handle_event(key_down(SDL_SCANCODE_RIGHT));
        EXPECT_EQ(tally.changes, c.changes) << c.what;
    }
}

TEST_F(started_menu, pointer_on_a_row_off_the_page_does_nothing)
{
    menu->open(counting_page("aa", tally));
    // A row element whose index names no row of the page, below the real ones.
    Rml::Element* rows = menu->ui->document->GetElementById("rows");
    rows->SetInnerRML(menu_rows_rml(menu->pages.back(), 0) +
                      "<div class=\"row\" id=\"r7\"><span class=\"label\">stray</span></div>");
    menu->render();
    int x = 0, y = 0;
    row_centre(menu->ui->document->GetElementById("r7"), &x, &y);
    menu->handle_event(mouse_motion(float(x), float(y)));
    menu->handle_event(mouse_button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, float(x), float(y)));
    menu->handle_event(mouse_button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, float(x), float(y)));
    EXPECT_EQ(menu->selected, 0);
    EXPECT_TRUE(tally.activated.empty());
}

TEST_F(started_menu, drawing_leaves_the_picture_around_the_panel_and_the_presentation)
{
    SDL_SetRenderLogicalPresentation(renderer, 512, 384, SDL_LOGICAL_PRESENTATION_LETTERBOX);
    SDL_SetRenderDrawColor(renderer, 10, 200, 30, 255);
    SDL_RenderClear(renderer);
    menu->render();  // closed: nothing
    menu->open(counting_page("ac", tally));
    menu->render();
    int lw = 0, lh = 0;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
    SDL_GetRenderLogicalPresentation(renderer, &lw, &lh, &mode);
    EXPECT_EQ(lw, 512);
    EXPECT_EQ(lh, 384);
    EXPECT_EQ(mode, SDL_LOGICAL_PRESENTATION_LETTERBOX);
    SDL_SetRenderLogicalPresentation(renderer, 0, 0, SDL_LOGICAL_PRESENTATION_DISABLED);
    SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
    ASSERT_NE(read, nullptr);
    SDL_Surface* rgb = SDL_ConvertSurface(read, SDL_PIXELFORMAT_XRGB8888);
    SDL_DestroySurface(read);
    ASSERT_NE(rgb, nullptr);
    auto pixel = [&](int x, int y) {
        return static_cast<const uint32_t*>(rgb->pixels)[size_t(y) * size_t(rgb->pitch / 4) + size_t(x)] & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(5, 5), 0x0AC81Eu);  // not cleared
    EXPECT_NE(pixel(640, 360), 0x0AC81Eu);  // the panel
    SDL_DestroySurface(rgb);
}

namespace {

// An assets folder with the build's fonts and a document of our own.
std::string assets_with(const std::string& document)
{
    const std::string folder =
        fs::temp_directory_path().string() + "/qn_menu_assets_" + std::to_string(::getpid());
    fs::remove_all(folder);
    fs::create_directories(folder + "/ui");
    fs::copy(std::string(QN_MENU_TEST_ASSETS) + "/fonts", folder + "/fonts");
    std::ofstream(folder + "/ui/menu.rml") << document;
    return folder;
}

}  // namespace

class menu_start : public started_menu {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("menu test", 640, 360, SDL_WINDOW_HIDDEN);
        renderer = SDL_CreateRenderer(window, nullptr);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        menu = std::make_unique<game_menu>();
    }
};

TEST_F(menu_start, a_document_without_rows_note_or_crumb_is_refused)
{
    for (const char* missing : {"rows", "note", "crumb"}) {
        std::string body;
        for (const char* id : {"rows", "note", "crumb"})
            if (std::string(id) != missing) body += std::string("<div id=\"") + id + "\"></div>";
        const std::string folder = assets_with("<rml><head></head><body>" + body + "</body></rml>");
        menu = std::make_unique<game_menu>();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(menu->start_ui(window, renderer, folder)) << missing;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("\"") + missing + "\""), std::string::npos) << err;
        EXPECT_FALSE(menu->available());
        // Unavailable: it never opens and leaves every event to the host.
        menu->open(menu_page{});
        EXPECT_FALSE(menu->is_open);
        EXPECT_FALSE(menu->handle_event(key_down(SDL_SCANCODE_ESCAPE)));
        menu->render();
        fs::remove_all(folder);
    }
}

TEST_F(menu_start, a_missing_document_fails)
{
    const std::string document = "<rml><body><div id=\"rows\"/><div id=\"note\"/><div id=\"crumb\"/></body></rml>";
    const std::string folder = assets_with(document);
    EXPECT_TRUE(menu->start_ui(window, renderer, folder));
    menu = std::make_unique<game_menu>();
    fs::remove(folder + "/ui/menu.rml");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(menu->start_ui(window, renderer, folder));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(menu->available());
    fs::remove_all(folder);
}

// Faces missing from the assets folder: DejaVu's condensed faces stand in,
// said in one line, and the menu works.
TEST_F(menu_start, missing_faces_are_stood_in_for)
{
    if (!fs::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"))
        GTEST_SKIP() << "DejaVu is not installed";
    const std::string document = "<rml><body><div id=\"rows\"/><div id=\"note\"/><div id=\"crumb\"/></body></rml>";
    const std::string folder = assets_with(document);
    fs::remove(folder + "/fonts/BarlowCondensed-SemiBold.ttf");
    fs::remove(folder + "/fonts/BarlowCondensed-BoldItalic.ttf");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(menu->start_ui(window, renderer, folder));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "menu: " + folder + "/fonts lacks BarlowCondensed-SemiBold.ttf, BarlowCondensed-BoldItalic.ttf; "
              "DejaVu Sans Condensed stands in\n");
    EXPECT_TRUE(menu->available());
    menu->open(menu_page{});
    EXPECT_TRUE(menu->is_open);

    // The whole fonts folder gone.
    menu = std::make_unique<game_menu>();
    fs::remove_all(folder + "/fonts");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(menu->start_ui(window, renderer, folder));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("DejaVu Sans Condensed stands in"), std::string::npos);
    EXPECT_TRUE(menu->available());
    fs::remove_all(folder);
}
