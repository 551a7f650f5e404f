// The whole program, headless: SDL's dummy video and audio, QN_HIDDEN and
// QN_QUIT_AFTER, on the synthetic set's loose files; a normal end by a quit
// signal; and a start with no ROM set at all.
#include "headless_run.h"
#include "png_read.h"
#include "synth_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class e2e_headless : public headless_run {
protected:
    void write_set()
    {
        ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
    }
};

// The share of the scene's rows (those below the tile strip) where the
// picture does not show the tiles: the floor and the figures drawn over them.
double scene_cover(const picture_t& p)
{
    const int margin = (p.width - 496) / 2;
    int covered = 0, all = 0;
    for (int y = synth::scene_top; y < p.height; y += 2)
        for (int x = 0; x < 496; x += 2, all++)
            covered += p.at(margin + x, y) != synth::character_colour(synth::picture_tile(x / 8, y / 8));
    return double(covered) / all;
}

}  // namespace

TEST_F(e2e_headless, synthetic_set_runs_and_dumps_its_pictures)
{
    write_set();
    program_run& run = start({"QN_HIDDEN=1", "QN_QUIT_AFTER=120"},
                                    {"--interp", "--arcade", "--scale", "1", "set"});
    ASSERT_TRUE(run.exits_with(0));

    picture_t last, window;
    ASSERT_TRUE(decode_png(folder + "/build/host_last.png", last));
    ASSERT_TRUE(decode_png(folder + "/build/host_window.png", window));
    // Scale 1 without supersampling: the board's output at factor 1, native
    // height, the side margins the 16:9 start-up shape adds.
    EXPECT_EQ(last.height, 384);
    ASSERT_GE(last.width, 496);
    const int margin = (last.width - 496) / 2;
    // The tile picture: a bar tile, and player 1's echo block showing 0xFF
    // (no key down, the active-low idle value).
    EXPECT_EQ(last.at(margin + 30 * 8 + 4, 20 * 8 + 4), synth::character_colour(synth::picture_tile(30, 20)));
    EXPECT_EQ(last.at(margin + (synth::echo_column + 5) * 8 + 16, synth::echo_row * 8 + 16),
              synth::character_colour(0xFF));
    // The 3-D scene over them: the floor alone takes half of its rows.
    EXPECT_GT(scene_cover(last), 0.5);
    // The window shows it too: not black once the start-up hold ended.
    int lit = 0;
    for (int y = 0; y < window.height; y += 7)
        for (int x = 0; x < window.width; x += 7) lit += window.at(x, y) != 0;
    EXPECT_GT(lit, 100);

    // An automated run saves nothing.
    EXPECT_FALSE(fs::exists(folder + "/set/settings.ini"));
    EXPECT_FALSE(fs::exists(folder + "/set/nvram.sav"));
    EXPECT_FALSE(fs::exists(folder + "/set/eeprom.sav"));
}

TEST_F(e2e_headless, synthetic_set_runs_on_the_recompiler)
{
    write_set();
    // The shipped code map, found through the assets folder beside the working folder.
    fs::create_directories(folder + "/assets");
    fs::copy_file(std::string(QN_ASSETS_DIR) + "/qn_map.txt", folder + "/assets/qn_map.txt");
    program_run& run = start({"QN_HIDDEN=1", "QN_QUIT_AFTER=60"}, {"--arcade", "--scale", "1", "set"});
    ASSERT_TRUE(run.exits_with(0));
    EXPECT_NE(run.log().find("recompiled "), std::string::npos) << run.log();
    picture_t last;
    ASSERT_TRUE(decode_png(folder + "/build/host_last.png", last));
    const int margin = (last.width - 496) / 2;
    EXPECT_EQ(last.at(margin + 30 * 8 + 4, 20 * 8 + 4), synth::character_colour(synth::picture_tile(30, 20)));
    EXPECT_GT(scene_cover(last), 0.5);
}

TEST_F(e2e_headless, zip_set_in_the_data_folder_starts_without_a_dialogue)
{
    fs::create_directories(folder + "/data/roms");
    // A copy of the program with an assets folder of its own beside it (the
    // menu document marks the folder), holding the set's member list.
    fs::create_directories(folder + "/assets/ui");
    fs::copy_file(std::string(QN_ASSETS_DIR) + "/ui/menu.rml", folder + "/assets/ui/menu.rml");
    fs::copy_file(QUORREN_PATH, folder + "/quorren");
    ASSERT_TRUE(synth::write_zip_set(synth::make_regions(), folder + "/data/roms/qn.zip",
                                     folder + "/assets/qn_members.txt"));
    program_run& run = start({"QN_HIDDEN=1", "QN_QUIT_AFTER=60", "QN_DATA=" + folder + "/data"},
                                    {"--interp", "--arcade", "--scale", "1"}, folder + "/quorren");
    ASSERT_TRUE(run.exits_with(0));
    EXPECT_TRUE(fs::exists(folder + "/data/log.txt"));
    picture_t last;
    ASSERT_TRUE(decode_png(folder + "/build/host_last.png", last));
    const int margin = (last.width - 496) / 2;
    EXPECT_EQ(last.at(margin + 30 * 8 + 4, 20 * 8 + 4), synth::character_colour(synth::picture_tile(30, 20)));
    EXPECT_FALSE(fs::exists(folder + "/data/settings.ini"));
}

TEST_F(e2e_headless, quit_after_zero_ends_before_the_first_present)
{
    write_set();
    program_run& run = start({"QN_HIDDEN=1", "QN_QUIT_AFTER=0"}, {"--interp", "--arcade", "set"});
    ASSERT_TRUE(run.exits_with(0));
    picture_t last;
    EXPECT_TRUE(decode_png(folder + "/build/host_last.png", last));
    EXPECT_FALSE(fs::exists(folder + "/build/host_window.png"));
}

TEST_F(e2e_headless, injected_f12_takes_the_next_free_screenshot)
{
    write_set();
    fs::create_directories(folder + "/set/Screenshots");
    for (const char* name : {"qn_0001.png", "qn_0002.png"}) std::ofstream(folder + "/set/Screenshots/" + name);
    // Keys arrive on passes 30 and 36: two screenshots.
    program_run& run = start({"QN_HIDDEN=1", "QN_QUIT_AFTER=40", "QN_MENU_KEYS=F12,,F12"},
                                    {"--interp", "--scale", "1", "set"});
    ASSERT_TRUE(run.exits_with(0));
    picture_t shot;
    ASSERT_TRUE(decode_png(folder + "/set/Screenshots/qn_0003.png", shot));
    EXPECT_EQ(shot.height, 384);
    EXPECT_TRUE(fs::exists(folder + "/set/Screenshots/qn_0004.png"));
    EXPECT_FALSE(fs::exists(folder + "/set/Screenshots/qn_0005.png"));
    EXPECT_EQ(fs::file_size(folder + "/set/Screenshots/qn_0001.png"), 0u);
}

TEST_F(e2e_headless, quit_saves_the_images_and_leaves_unchanged_settings_alone)
{
    write_set();
    // QN_PERF's line comes from the frame loop, where SDL already turns the
    // signal into a quit event; the first comes after 120 passes.
    program_run& run = start({"QN_HIDDEN=1", "QN_PERF=1"}, {"--interp", "--arcade", "--scale", "1", "set"});
    ASSERT_TRUE(run.wait_for_text("pictures/s"));
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exits_with(0));
    EXPECT_EQ(fs::file_size(folder + "/set/nvram.sav"), 0x10000u);
    EXPECT_EQ(fs::file_size(folder + "/set/eeprom.sav"), 128u);
    EXPECT_FALSE(fs::exists(folder + "/set/settings.ini"));
    EXPECT_FALSE(fs::exists(folder + "/set/log.txt"));  // loose files: the stream stays
}

TEST_F(e2e_headless, no_rom_set_ends_with_code_1_and_a_log)
{
    program_run& run = start({"QN_HIDDEN=1", "QN_DATA=" + folder + "/data/"}, {});
    ASSERT_TRUE(run.exits_with(1));
    EXPECT_TRUE(fs::exists(folder + "/data/log.txt"));
    EXPECT_FALSE(fs::exists(folder + "/data/settings.ini"));
    EXPECT_FALSE(fs::exists(folder + "/data/nvram.sav"));
    EXPECT_FALSE(fs::exists(folder + "/data/eeprom.sav"));
    EXPECT_FALSE(fs::exists(folder + "/build/host_last.png"));
}
