/*
 * Tests how settings are built, read from settings.ini and saved back. read_from writes a text
 * into a scratch settings.ini and reads it over the defaults for four cores and no Steam Deck, so
 * a field that keeps its default shows the line was ignored. The read tests pin clamping, key and
 * pad names, long lines and the warnings on stderr. The write tests check the saved layout line by
 * line, read it back, and check that a failed save leaves the old file.
 */
#include "settings.h"

#include <sstream>

#include "host_test_files.h"

namespace {

// Each call overwrites the same settings.ini, so the rows of a loop that share one scratch_dir
// can't see each other's lines; starting from these defaults is why an ignored scale line reads
// back as 2.
settings read_from(const scratch_dir& dir, const std::string& text)
{
    write_text(dir / "settings.ini", text);
    settings s = default_settings(4, false);
    read_settings(s, dir / "settings.ini");
    return s;
}

TEST(settings_defaults, scale_follows_cores_and_steam_deck_picks_its_screen)
{
    struct row { int cores; bool deck; int scale; int shape; bool fullscreen; };
    // The rows sit on both sides of each step, 4 to 5 and 8 to 9 cores, so a shifted bound changes
    // the scale of one row; the Deck row has 16 cores yet expects scale 2.
    const row rows[] = {
        {1, false, 2, 0, false}, {4, false, 2, 0, false}, {5, false, 3, 0, false},
        {8, false, 3, 0, false}, {9, false, 4, 0, false}, {16, true, 2, 2, true},
    };
    for (const row& r : rows) {
        const settings s = default_settings(r.cores, r.deck);
        EXPECT_EQ(s.scale, r.scale) << r.cores;
        EXPECT_EQ(s.picture_shape, r.shape) << r.cores;
        EXPECT_EQ(s.fullscreen, r.fullscreen) << r.cores;
        EXPECT_EQ(s.volume, 100);
        EXPECT_EQ(s.antialiasing, 1);
    }
}

TEST(settings_defaults, steam_deck_variable_is_read_from_the_environment)
{
    ::setenv("SteamDeck", "1", 1);
    // The variable is removed right after this call, so the later default_settings() call in the
    // same process sees none and must give windowed mode.
    const settings deck = default_settings();
    ::unsetenv("SteamDeck");
    EXPECT_EQ(deck.picture_shape, 2);
    EXPECT_TRUE(deck.fullscreen);
    EXPECT_FALSE(default_settings().fullscreen);
}

TEST(settings_defaults, bindings)
{
    const settings s = default_settings(4, false);
    using keys = std::array<int, player_action_count>;
    // Entries follow action order, the same indices the read tests use (4 guard, 5 punch, 6 kick,
    // 11 start); 0 here and -1 in pad are what "none" reads as.
    EXPECT_EQ(s.players[0].keys, (keys{82, 81, 80, 79, 29, 27, 6, 0, 0, 0, 0, 30}));
    EXPECT_EQ(s.players[1].keys, (keys{12, 14, 13, 15, 5, 17, 16, 0, 0, 0, 0, 31}));
    for (const player_bindings& p : s.players) {
        EXPECT_EQ(p.pad, (keys{-1, -1, -1, -1, 2, 0, 1, 3, 10, 9, 101, 6}));
        EXPECT_EQ(p.pad_choice, "auto");
    }
}

TEST(settings_read, integer_lines)
{
    // A pointer to member lets one loop check different int fields; a scale of 2 in a row means
    // the line was not taken.
    struct row { const char* text; int settings::*field; int expected; };
    // The rows show the ranges: scale 1 to 6, volumes 0 to 100, antialiasing at least 1,
    // picture_shape at most 4. 4294967346 is 2^32 + 50, so a value that wrapped in 32 bits would
    // read 50 and stay under the cap; expecting 100 shows overflow saturates.
    const row rows[] = {
        {"scale = 9\n", &settings::scale, 6},
        {"volume = -5\n", &settings::volume, 0},
        {"scale = abc\n", &settings::scale, 1},  // no digits reads as 0, clamped up
        {"scale=4\n", &settings::scale, 4},
        {"  scale    =     3\r\n", &settings::scale, 3},
        {"scale = 2\nscale = 5\n", &settings::scale, 5},  // the last line wins
        {"Scale = 5\n", &settings::scale, 2},             // upper case: not a key
        {"# scale = 5\n", &settings::scale, 2},
        {"scale =\n", &settings::scale, 2},  // no value
        {"scale = 99999999999999999999\n", &settings::scale, 6},
        {"volume = -99999999999999999999\n", &settings::volume, 0},
        {"music_volume = 4294967346\n", &settings::music_volume, 100},
        {"effects_volume = 42abc\n", &settings::effects_volume, 42},
        {"antialiasing = 0\n", &settings::antialiasing, 1},
        {"picture_shape = 7\n", &settings::picture_shape, 4},
    };
    scratch_dir dir;
    for (const row& r : rows)
        EXPECT_EQ(read_from(dir, r.text).*r.field, r.expected) << r.text;
}

TEST(settings_read, flags_are_clamped_to_one_bit)
{
    scratch_dir dir;
    // Flags are clamped to 0..1 like the integers, so 7 becomes set and -3 becomes clear rather
    // than being tested as non-zero.
    const settings s = read_from(dir, "fullscreen = 7\nframe_timings = -3\narcade_mode = 1\n"
                                      "background_filter = 0\n");
    EXPECT_TRUE(s.fullscreen);
    EXPECT_FALSE(s.frame_timings);
    EXPECT_TRUE(s.arcade_mode);
    EXPECT_FALSE(s.background_filter);
}

TEST(settings_read, bindings)
{
    scratch_dir dir;
    const settings s = read_from(dir,
                                 "p1_key_punch = none\n"
                                 "p1_key_kick = NoSuchKey\n"
                                 "p1_key_guard = Space\n"
                                 "p1_pad_kick = lefttrigger\n"
                                 "p1_pad_punch = righttrigger\n"
                                 "p1_pad_guard = none\n"
                                 "p1_pad_start = start\n"
                                 "p1_pad_up = a\n"  // read, though directions never use it
                                 "p2_pad = 03000000de280000ff11000001000000\n"
                                 "p2_key_start = 9\n");
    // An unknown key name leaves 0, the same as "none", so the kick key and the punch key both end
    // up unbound.
    EXPECT_EQ(s.players[0].keys[5], 0);
    EXPECT_EQ(s.players[0].keys[6], 0);
    EXPECT_EQ(s.players[0].keys[4], 44);
    // Trigger names read as 100 (left) and 101 (right), above the button numbers.
    EXPECT_EQ(s.players[0].pad[6], 100);
    EXPECT_EQ(s.players[0].pad[5], 101);
    EXPECT_EQ(s.players[0].pad[4], -1);
    EXPECT_EQ(s.players[0].pad[11], 6);
    EXPECT_EQ(s.players[0].pad[0], 0);
    EXPECT_EQ(s.players[0].pad_choice, "auto");
    EXPECT_EQ(s.players[1].pad_choice, "03000000de280000ff11000001000000");
    EXPECT_EQ(s.players[1].keys[11], 38);
    EXPECT_EQ(s.players[1].keys[0], 12);  // absent keys keep the defaults
}

// A value that names nothing, or a key the program keeps for itself, is said
// in one line naming the setting and the value; the binding is taken as read.
TEST(settings_read, bindings_that_name_nothing_or_a_kept_key_are_said)
{
    // "Esc" names no key while "Escape" does and is kept; lower-case "tab" still matches. A kept
    // key is warned about but stays bound, as the rows with non-zero bound values show.
    const std::string kept = " is a key the program keeps for itself (Esc, P, Tab, F2, F3, F5, F6, F9, F11, F12, "
                             "5, 6 and 9); pick another in the menu's Controls\n";
    const struct {
        std::string line;
        bool pad;
        int action;
        int bound;
        std::string said;
    } cases[] = {
        {"p1_key_kick = NoSuchKey", false, 6, 0,
         "settings.ini: p1_key_kick = NoSuchKey names no key; that control has none now\n"},
        {"p1_key_guard = Esc", false, 4, 0, "settings.ini: p1_key_guard = Esc names no key; that control has none now\n"},
        {"p1_key_guard = Escape", false, 4, 41, "settings.ini: p1_key_guard = Escape" + kept},
        {"p2_key_punch = F12", false, 5, 69, "settings.ini: p2_key_punch = F12" + kept},
        {"p2_key_start = 9", false, 11, 38, "settings.ini: p2_key_start = 9" + kept},
        {"p1_key_kick = tab", false, 6, 43, "settings.ini: p1_key_kick = tab" + kept},
        {"p1_key_kick = none", false, 6, 0, ""},
        {"p1_key_kick = Space", false, 6, 44, ""},
        {"p2_pad_kick = bogus", true, 6, -1,
         "settings.ini: p2_pad_kick = bogus names no pad button; that control has none now\n"},
        {"p2_pad_kick = none", true, 6, -1, ""},
        {"p2_pad_kick = lefttrigger", true, 6, 100, ""},
        {"p2_pad_kick = a", true, 6, 0, ""},
    };
    // A fresh scratch_dir for each case stops the previous case's file from being read again.
    for (const auto& c : cases) {
        scratch_dir dir;
        ::testing::internal::CaptureStderr();
        const settings s = read_from(dir, c.line + "\n");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.line;
        // The character after 'p' picks the player.
        const player_bindings& b = s.players[c.line[1] == '1' ? 0 : 1];
        EXPECT_EQ(c.pad ? b.pad[c.action] : b.keys[c.action], c.bound) << c.line;
    }
}

TEST(settings_read, long_values_and_long_lines)
{
    scratch_dir dir;
    // A value is cut at 159 characters; the rest of a line under 256 is not read again.
    settings s = read_from(dir, "p1_pad = " + std::string(200, 'x') + "scale=5\n");
    EXPECT_EQ(s.players[0].pad_choice, std::string(159, 'x'));
    EXPECT_EQ(s.scale, 2);
    // Past 255 characters the line arrives in pieces, and the second piece is a line of its own.
    s = read_from(dir, "p1_pad = " + std::string(255 - 9, 'y') + "scale=5\n");
    EXPECT_EQ(s.players[0].pad_choice, std::string(159, 'y'));
    EXPECT_EQ(s.scale, 5);
}

TEST(settings_read, missing_file_keeps_everything)
{
    scratch_dir dir;
    // Sixteen cores give scale 4, so the unchanged 4 and the default second-player key show that
    // nothing was read.
    settings s = default_settings(16, false);
    read_settings(s, dir / "settings.ini");
    EXPECT_EQ(s.scale, 4);
    EXPECT_EQ(s.players[1].keys[5], 17);
}

TEST(settings_write, fifty_three_lines_that_read_back_the_same)
{
    scratch_dir dir;
    settings s = default_settings(4, false);
    s.scale = 5;
    s.picture_shape = 4;
    s.volume = 33;
    s.music_volume = 0;
    s.effects_volume = 71;
    s.antialiasing = 3;
    s.fullscreen = true;
    s.background_filter = true;
    s.players[0].keys[5] = 0;
    s.players[0].pad[4] = -1;
    s.players[0].pad[6] = 100;
    s.players[1].pad_choice = "none";
    s.players[1].keys[0] = 44;
    const std::string path = dir / "settings.ini";
    save_settings(s, path);
    EXPECT_FALSE(exists(path + ".tmp"));

    std::istringstream text(read_text(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // The 53 lines are the header, ten global settings, then for each player a pad line, twelve
    // key lines and eight pad lines for the non-direction actions: 1 + 10 + 2 × 21.
    ASSERT_EQ(lines.size(), 53u);
    // Indices follow from that layout: p1 keys at 12 to 23 put punch (action 5) at 17, p1 pad
    // lines at 24 to 31 put guard (action 4) at 24, and p2 starts at 32.
    const std::pair<std::size_t, const char*> expected[] = {
        {0, "# Quorren settings (the in-game menu writes these)"},
        {1, "scale = 5"},
        {3, "fullscreen = 1"},
        {10, "antialiasing = 3"},
        {11, "p1_pad = auto"},
        {12, "p1_key_up = Up"},
        {17, "p1_key_punch = none"},
        {24, "p1_pad_guard = none"},
        {25, "p1_pad_punch = a"},
        {26, "p1_pad_kick = lefttrigger"},
        {30, "p1_pad_all_three = righttrigger"},
        {32, "p2_pad = none"},
        {33, "p2_key_up = Space"},
        {52, "p2_pad_start = start"},
    };
    for (const auto& [index, line] : expected)
        EXPECT_EQ(lines[index], line) << index;

    // Reading back onto sixteen-core defaults (scale 4) means an unwritten scale would show as 4,
    // not 5.
    settings back = default_settings(16, false);
    read_settings(back, path);
    EXPECT_EQ(back.scale, s.scale);
    EXPECT_EQ(back.picture_shape, s.picture_shape);
    EXPECT_EQ(back.volume, s.volume);
    EXPECT_EQ(back.music_volume, s.music_volume);
    EXPECT_EQ(back.effects_volume, s.effects_volume);
    EXPECT_EQ(back.antialiasing, s.antialiasing);
    EXPECT_EQ(back.fullscreen, s.fullscreen);
    EXPECT_EQ(back.frame_timings, s.frame_timings);
    EXPECT_EQ(back.arcade_mode, s.arcade_mode);
    EXPECT_EQ(back.background_filter, s.background_filter);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(back.players[p].keys, s.players[p].keys);
        EXPECT_EQ(back.players[p].pad, s.players[p].pad);
        EXPECT_EQ(back.players[p].pad_choice, s.players[p].pad_choice);
    }
}

TEST(settings_write, failure_leaves_the_old_file)
{
    scratch_dir dir;
    const std::string path = dir / "settings.ini";
    write_text(path, "scale = 3\n");
    // The temporary name is taken by a folder, so the file can't be opened.
    std::filesystem::create_directory(path + ".tmp");
    ::testing::internal::CaptureStderr();
    // The folder named .tmp can't be opened as a file, so the error names the temporary path, and
    // the existing settings.ini adds the previous-copy note.
    save_settings(default_settings(4, false), path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "couldn't save " + path + ": can't write " + path + ".tmp: Is a directory (the previous copy is kept)\n");
    EXPECT_EQ(read_text(path), "scale = 3\n");
    // A folder that doesn't exist: nothing is written anywhere, and that is said too.
    ::testing::internal::CaptureStderr();
    save_settings(default_settings(4, false), dir / "absent/settings.ini");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("absent/settings.ini: can't write"), std::string::npos);
    EXPECT_FALSE(exists(dir / "absent"));
    // A folder where the file itself should be: the rename fails, and with no
    // earlier settings file there is no previous copy to speak of.
    std::filesystem::create_directory(dir / "taken.ini");
    ::testing::internal::CaptureStderr();
    // Writing the temporary file succeeds here, but it can't be renamed onto a folder; with no
    // earlier settings file the line ends at the reason.
    save_settings(default_settings(4, false), dir / "taken.ini");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "couldn't save " + (dir / "taken.ini") + ": Is a directory\n");
    // The temporary file from the failed rename is removed, not left beside the folder.
    EXPECT_FALSE(exists(dir / "taken.ini.tmp"));
}

}  // namespace
