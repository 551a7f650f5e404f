// The frame loop's hand-off to the menu: Esc opens it, no frames run while it
// is open and they run again once it closes, and closing writes settings.ini
// only when a row changed a setting.
#include "host_fixture.h"

#include "display.h"
#include "frame_loop.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void push_event(Uint32 type, int scancode = 0)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_EVENT_KEY_DOWN) {
        e.key.scancode = SDL_Scancode(scancode);
        e.key.down = true;
    }
    SDL_PushEvent(&e);
}

class menu_loop : public menu_host {
protected:
    void SetUp() override
    {
        menu_host::SetUp();
        folder = fs::temp_directory_path().string() + "/qn_menu_loop_" + std::to_string(getpid());
        fs::remove_all(folder);
        fs::create_directories(folder + "/build");
        old_dir = fs::current_path();
        fs::current_path(folder);  // QN_QUIT_AFTER's picture goes to build/
        host.data_dir = folder;
        create_picture_texture(host);
        options.hidden = true;
        options.clock_anchor = SDL_GetTicksNS();
        // Drain what the window's creation queued.
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    void TearDown() override
    {
        fs::current_path(old_dir);
        fs::remove_all(folder);
        menu_host::TearDown();
    }

    std::string folder;
    fs::path old_dir;
    loop_options_t options;
};

}  // namespace

TEST_F(menu_loop, no_frames_run_while_the_menu_is_open)
{
    menu->open(build_main_page(host));
    const uint64_t before = host.board->frame_count;
    options.quit_after = 40;
    run_frame_loop(host, options);
    EXPECT_TRUE(menu->is_open);
    EXPECT_EQ(host.board->frame_count, before);
    EXPECT_TRUE(host.picture_changed);  // the picture under the menu is uploaded on every pass
    EXPECT_TRUE(fs::exists("build/host_last.png"));
}

TEST_F(menu_loop, an_injected_esc_closes_the_menu_and_frames_resume)
{
    menu->open(build_main_page(host));
    host.settings_dirty = true;
    const uint64_t before = host.board->frame_count;
    options.quit_after = 70;
    options.menu_keys = {"esc"};  // pass 30
    run_frame_loop(host, options);
    EXPECT_FALSE(menu->is_open);
    EXPECT_GT(host.board->frame_count, before);
    // An automated run writes nothing.
    EXPECT_FALSE(fs::exists(folder + "/settings.ini"));
}

TEST_F(menu_loop, esc_opens_the_menu_on_the_main_page)
{
    push_event(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE);
    push_event(SDL_EVENT_QUIT);
    run_frame_loop(host, options);
    ASSERT_TRUE(menu->is_open);
    EXPECT_EQ(menu->pages.size(), 1u);
    EXPECT_EQ(menu->pages[0].items[0].label, "Resume");
}

TEST_F(menu_loop, closing_writes_settings_only_after_a_change)
{
    for (bool changed : {false, true}) {
        menu->open(build_main_page(host));
        host.running = true;
        host.settings_dirty = changed;
        host.config.volume = 40;
        push_event(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE);  // back on the only page: closes
        push_event(SDL_EVENT_QUIT);
        run_frame_loop(host, options);
        EXPECT_FALSE(menu->is_open);
        EXPECT_EQ(fs::exists(folder + "/settings.ini"), changed);
        EXPECT_FALSE(host.settings_dirty);
    }
    settings read = default_settings(4, false);
    read_settings(read, folder + "/settings.ini");
    EXPECT_EQ(read.volume, 40);
}

TEST_F(menu_loop, buttons_still_down_when_the_menu_closes_start_nothing)
{
    menu->open(build_main_page(host));
    host.paused = true;  // no frame runs after the close to read the pads again
    host.pad_states[1].coin_frames = 3;
    host.pad_states[1].start_delay = 2;
    push_event(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE);
    push_event(SDL_EVENT_QUIT);
    run_frame_loop(host, options);
    ASSERT_FALSE(menu->is_open);
    for (const pad_state_t& st : host.pad_states) {
        EXPECT_TRUE(st.view_held && st.view_used && st.start_prev);
        EXPECT_EQ(st.coin_frames, 0);
        EXPECT_EQ(st.start_delay, -1);
        EXPECT_EQ(st.start_frames, 0);
    }
}
