// The synthetic set on the board itself: its program draws its picture,
// counts vblanks, echoes the inputs and reaches the sound board.
#include "rom_set.h"
#include "synth_program.h"
#include "torvik.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

uint32_t counter(torvik& b)
{
    return b.read32(synth::frame_counter_address);
}

uint16_t echo_tile(torvik& b, int byte)
{
    return b.tiles.tile_ram[size_t(synth::echo_row * 64 + synth::echo_column + 5 * byte)];
}

}  // namespace

TEST(e2e_synthetic_board, program_counts_frames_and_echoes_the_inputs)
{
    torvik b(synth::make_regions());
    b.create_sound_board();
    b.reset();
    for (int i = 0; i < 5; i++) b.run_frame();
    EXPECT_EQ(counter(b), 5u);
    EXPECT_EQ(echo_tile(b, 0), 0xFF);
    EXPECT_EQ(echo_tile(b, 1), 0xFF);
    b.inputs[1] = uint8_t(~0x40);
    b.inputs[2] = uint8_t(~0x01);
    b.run_frame();
    EXPECT_EQ(counter(b), 6u);
    EXPECT_EQ(echo_tile(b, 1), 0xBF);
    EXPECT_EQ(echo_tile(b, 2), 0xFE);
    // The picture's tiles are where the program put them.
    EXPECT_EQ(b.tiles.tile_ram[size_t(20 * 64 + 30)], synth::picture_tile(30, 20));
}

TEST(e2e_synthetic_board, the_picture_shows_the_echo_and_the_tiles)
{
    torvik b(synth::make_regions());
    b.create_sound_board();
    b.set_render_factor(1);
    b.reset();
    for (int i = 0; i < 3; i++) b.run_frame();
    const int margin = (b.screen.width - 496) / 2;
    // The centre of player 1's echo block, and a tile of the bars.
    auto pixel = [&](int x, int y) { return b.screen.pixels[size_t(y) * size_t(b.screen.width) + size_t(x + margin)] & 0xFFFFFF; };
    const int ex = (synth::echo_column + 5) * 8 + 16, ey = synth::echo_row * 8 + 16;
    EXPECT_EQ(pixel(ex, ey), synth::character_colour(0xFF));
    EXPECT_EQ(pixel(30 * 8 + 4, 20 * 8 + 4), synth::character_colour(synth::picture_tile(30, 20)));
    // Every key shows: each bit of player 1's byte held alone changes the
    // echo block's colour.
    const uint32_t at_rest = pixel(ex, ey);
    for (int bit = 0; bit < 8; bit++) {
        const uint8_t held = uint8_t(~(1 << bit));
        b.inputs[1] = held;
        b.run_frame();
        b.run_frame();
        EXPECT_EQ(pixel(ex, ey), synth::character_colour(held)) << "bit " << bit;
        EXPECT_NE(pixel(ex, ey), at_rest) << "bit " << bit;
    }
}

TEST(e2e_synthetic_board, the_sound_command_comes_back_from_the_driver)
{
    torvik b(synth::make_regions());
    b.create_sound_board();
    b.reset();
    int echoed = -1;
    for (int i = 0; i < 10 && echoed < 0; i++) {
        b.run_frame();
        if (b.latch_status() & 0x02) echoed = b.read_latch_data();
    }
    EXPECT_EQ(echoed, synth::sound_command);

    // The driver keyed its tone: the board's sound is no longer silent.
    b.samples.clear();
    b.run_frame();
    double energy = 0;
    for (int16_t s : b.samples) energy += double(s) * s;
    EXPECT_GT(b.samples.size(), 1600u);
    EXPECT_GT(energy / double(b.samples.size()), 1e4) << "a tone, not rounding noise";
}

TEST(e2e_synthetic_board, the_zip_set_loads_through_the_member_table_and_runs)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/qn_synth_zip_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const torvik_regions loose = synth::make_regions();
    ASSERT_TRUE(synth::write_zip_set(loose, dir + "/qn.zip", dir + "/qn_members.txt"));
    const rom_member_table table = read_member_table(dir + "/qn_members.txt");
    ASSERT_EQ(table.problem, "");
    EXPECT_TRUE(is_expected_set(dir + "/qn.zip", table));
    rom_set_result set = load_rom_set({dir + "/qn.zip"}, table);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(set.ok) << set.error;
    // Program, its tables, data and reset entry as in the loose image; the
    // sound program and the scene's meshes too.
    for (uint32_t a = 0x200000; a < 0x300000; a++)
        ASSERT_EQ(set.regions.maincpu[a], loose.maincpu[a]) << std::hex << a;
    for (uint32_t a : {0xFC0000u, 0xFC4000u, 0xFFFFF0u, 0xFFFFF5u})
        EXPECT_EQ(set.regions.maincpu[a], loose.maincpu[a]) << std::hex << a;
    EXPECT_TRUE(std::equal(loose.sndcpu.begin(), loose.sndcpu.end(), set.regions.sndcpu.begin()));
    ASSERT_GE(set.regions.polygons.size(), loose.polygons.size());
    EXPECT_TRUE(std::equal(loose.polygons.begin(), loose.polygons.end(), set.regions.polygons.begin()));
    torvik b(std::move(set.regions));
    b.create_sound_board();
    b.reset();
    for (int i = 0; i < 4; i++) b.run_frame();
    EXPECT_EQ(counter(b), 4u);
    EXPECT_EQ(echo_tile(b, 0), 0xFF);
    EXPECT_GT(b.quads_drawn, 1000) << "the scene, from the zip's program tables and meshes";
}
