// Pointer events: hover and click with capture, target and bubble phases, and
// listeners that rebuild the document while the event is still travelling.
#include "ui_fixture.h"

#include <functional>

namespace {

using ui_test::ui_context;

struct seen_t {
    std::string type;
    std::string target; // id of the nearest element with one
    std::string current;
    bool operator==(const seen_t&) const = default;
};

std::string nearest_id(Rml::Element* e)
{
    for (; e; e = e->GetParentNode())
        if (!e->GetId().empty()) return e->GetId();
    return e ? e->GetTagName() : "";
}

struct recorder : Rml::EventListener {
    std::vector<seen_t>* log;
    std::function<void(Rml::Event&)> then;
    int attached = 0, detached = 0;
    explicit recorder(std::vector<seen_t>* l) : log(l) {}
    void ProcessEvent(Rml::Event& event) override
    {
        log->push_back({event.GetType(), nearest_id(event.GetTargetElement()), nearest_id(event.GetCurrentElement())});
        if (then) then(event);
    }
    void OnAttach(Rml::Element*) override { ++attached; }
    void OnDetach(Rml::Element*) override { ++detached; }
};

// Unloads the document before the listeners it calls go out of scope.
struct unload_at_end {
    Rml::Context* context;
    Rml::ElementDocument* document;
    ~unload_at_end() { context->UnloadDocument(document); }
};

// The row index the way the menu reads it: from the nearest ".row" ancestor's id.
int row_of(Rml::Element* e)
{
    while (e && !e->IsClassSet("row")) e = e->GetParentNode();
    if (!e || e->IsClassSet("info")) return -1;
    return std::atoi(e->GetId().c_str() + 1);
}

TEST_F(ui_context, hover_and_click_travel_down_and_back_up)
{
    Rml::ElementDocument* d = load_menu(0);
    std::vector<seen_t> log;
    recorder bubbling(&log), capturing(&log), on_row(&log);
    const unload_at_end guard{context, d};
    d->AddEventListener("mouseover", &bubbling);
    d->AddEventListener("click", &bubbling);
    d->AddEventListener("click", &capturing, true);
    d->GetElementById("r2")->AddEventListener("click", &on_row);
    EXPECT_EQ(bubbling.attached, 2);

    // Over r2's empty middle: the row is the target.
    context->ProcessMouseMove(300, 145, 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (seen_t{"mouseover", "r2", ""}));
    // Moving within the same element sends nothing more.
    context->ProcessMouseMove(301, 146, 0);
    EXPECT_EQ(log.size(), 1u);

    log.clear();
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    const std::vector<seen_t> click = {
        {"click", "r2", ""},   // the document's capture listener, first
        {"click", "r2", "r2"}, // the row's own
        {"click", "r2", ""},   // bubbling up to the document
    };
    EXPECT_EQ(log, click);

    // Down on one row and up on another is no click; the right button never clicks.
    log.clear();
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(300, 175, 0);
    context->ProcessMouseButtonUp(0, 0);
    context->ProcessMouseButtonDown(1, 0);
    context->ProcessMouseButtonUp(1, 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].type, "mouseover");
    EXPECT_EQ(log[0].target, "r3");

    // Over the label's text the span is the target; the menu walks up to the row.
    log.clear();
    Rml::Element* target = nullptr;
    bubbling.then = [&](Rml::Event& e) { target = e.GetTargetElement(); };
    context->ProcessMouseMove(120, 85, 0);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsClassSet("label"));
    EXPECT_EQ(row_of(target), 0);

    // A hidden document hears nothing.
    log.clear();
    d->Hide();
    context->ProcessMouseMove(300, 115, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_TRUE(log.empty());
}

// What the menu does on a click: select the row, run its action, rebuild
// every row, all while the clicked row's elements are on the event's path.
TEST_F(ui_context, a_click_listener_may_rebuild_the_rows_it_was_called_for)
{
    Rml::ElementDocument* d = load_menu(0);
    Rml::Element* rows = d->GetElementById("rows");
    std::vector<seen_t> log;
    recorder menu(&log), on_row(&log);
    const unload_at_end guard{context, d};
    int selected = 0, clicks = 0;
    menu.then = [&](Rml::Event& e) {
        const int index = row_of(e.GetTargetElement());
        if (index < 0) return;
        selected = index;
        if (e.GetId() == Rml::EventId::Click) {
            ++clicks;
            rows->SetInnerRML(ui_test::rows_rml(ui_test::seven_rows(), selected));
            // The old target is off the tree but still readable until the event ends.
            EXPECT_EQ(e.GetTargetElement()->GetParentNode()->GetParentNode(), nullptr);
            d->UpdateDocument();
        }
    };
    d->AddEventListener("mouseover", &menu);
    d->AddEventListener("click", &menu);
    // A listener on the row itself also rebuilds, before the event reaches the document.
    on_row.then = [&](Rml::Event&) { rows->SetInnerRML(ui_test::rows_rml(ui_test::seven_rows(), 5)); };
    d->GetElementById("r2")->AddEventListener("click", &on_row);

    for (int round = 0; round < 3; ++round) {
        context->ProcessMouseMove(120, 145, 0); // r2's label
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
        context->ProcessMouseMove(300, 175, 0); // r3
        context->ProcessMouseMove(120, 145, 0);
    }
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(on_row.detached, 1); // its row went with the first rebuild
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(d->GetElementById("r2")->IsClassSet("selected"));
    context->Update();
    // The hover follows the new elements.
    context->ProcessMouseMove(300, 85, 0);
    EXPECT_EQ(row_of(context->GetHoverElement()), 0);
}

TEST_F(ui_context, a_hover_listener_may_replace_the_hovered_element)
{
    Rml::ElementDocument* d = load_menu(0);
    Rml::Element* rows = d->GetElementById("rows");
    std::vector<seen_t> log;
    recorder menu(&log);
    const unload_at_end guard{context, d};
    menu.then = [&](Rml::Event& e) {
        if (e.GetId() == Rml::EventId::Mouseout) rows->SetInnerRML(ui_test::rows_rml(ui_test::seven_rows(), 0));
        if (e.GetId() == Rml::EventId::Mouseover)
            rows->SetInnerRML(ui_test::rows_rml(ui_test::seven_rows(), row_of(e.GetTargetElement())));
    };
    d->AddEventListener("mouseover", &menu);
    d->AddEventListener("mouseout", &menu);
    for (int y = 60; y < 300; y += 7) context->ProcessMouseMove(300, y, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_GT(log.size(), 5u);
    // From the panel back onto r2: the mouseout rebuild, then the mouseover one.
    context->ProcessMouseMove(300, 150, 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(d->GetElementById(ui_test::row_id(i))->IsClassSet("selected"), i == 2) << i;
}

} // namespace
