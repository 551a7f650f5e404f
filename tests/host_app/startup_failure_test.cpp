// The real program, headless, with broken inputs: every failure is said on
// the error stream (and so in log.txt) and a start that can't run the game
// exits non-zero; saves that fail are said and keep the old copies; the
// command line refuses what it doesn't know.
#include "headless_run.h"
#include "synth_program_copy.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

class startup_failure : public headless_run {
protected:
    // The program's copy with the synthetic set's member list (synth_program_copy.h).
    void program_with_members(bool with_zip)
    {
        copy_program_with_synth_set(folder);
        if (!with_zip) fs::remove(folder + "/data/roms/qn.zip");
    }
    // Where a start with a data folder says what went wrong.
    std::string data_log() const { return read_file(folder + "/data/log.txt"); }
    // program with none of the caller's display, QN_ or SDL_ settings and
    // SDL's dummy audio; env names the rest (PATH and the video driver too).
    program_run& start_apart(const std::vector<std::string>& env, const std::vector<std::string>& args,
                             const std::string& program = QUORREN_PATH)
    {
        program_launch_t l = launch_in(folder, isolation_t::none, program, args, env);
        l.env_drop = {"DISPLAY=", "WAYLAND_DISPLAY=", "QN_", "SDL_", "PATH="};
        l.env.push_back("SDL_AUDIODRIVER=dummy");
        l.out = "stdout.txt";
        proc = std::make_unique<program_run>(l);
        return *proc;
    }
    void expect_nothing_written(const std::string& data)
    {
        for (const char* f : {"settings.ini", "nvram.sav", "eeprom.sav"}) EXPECT_FALSE(fs::exists(data + "/" + f)) << f;
        EXPECT_FALSE(fs::exists(folder + "/build/host_last.png"));
    }
};

}  // namespace

// The shipped member list holds placeholders: the reason is in log.txt and the
// exit code says the game did not run.
TEST_F(startup_failure, placeholder_member_list_exits_1_with_the_reason)
{
    program_run& run = start({"QN_HIDDEN=1", "QN_DATA=" + folder + "/data/"}, {});
    ASSERT_TRUE(run.exits_with(1)) << data_log();
    EXPECT_NE(data_log().find("The list of the arcade set's members ("), std::string::npos) << data_log();
    EXPECT_NE(data_log().find(") holds placeholders (\"?\") instead of the set's file names and CRC-32 values"),
              std::string::npos)
        << data_log();
    EXPECT_EQ(data_log().find("is missing"), std::string::npos) << data_log();
    expect_nothing_written(folder + "/data");
}

// A set that can't be read, and no set with no way to ask for one: the text
// the box would show is in log.txt, and the exit code is 1.
TEST_F(startup_failure, broken_or_absent_set_exits_1_with_the_box_text_in_the_log)
{
    const std::string zip = folder + "/data/roms/qn.zip";
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string said;
    } cases[] = {
        {"truncated", [&] { fs::resize_file(zip, fs::file_size(zip) / 2); },
         "Couldn't read " + zip + " as a zip file."},
        {"damaged member",
         [&] {
             std::fstream f(zip, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(std::streamoff(fs::file_size(zip) / 3));
             f.put('\x5A').put('\xA5').put('\x3C');
         },
         " is damaged."},
        // No file picker on the empty PATH: no choice is offered.
        {"absent", [&] { fs::remove(zip); },
         "There's no file picker here. Put your qn.zip in this folder, then start the game again:\n\n" + folder +
             "/data/roms"},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder + "/data");
        fs::remove_all(folder + "/assets");
        fs::remove(folder + "/quorren");
        program_with_members(true);
        c.damage();
        program_run& run = start({"QN_HIDDEN=1", "QN_DATA=" + folder + "/data"}, {"--interp"}, folder + "/quorren");
        ASSERT_TRUE(run.exits_with(1)) << c.what << ": " << data_log();
        EXPECT_NE(data_log().find(c.said), std::string::npos) << c.what << ": " << data_log();
        EXPECT_EQ(data_log().find("Choose your"), std::string::npos) << c.what << ": " << data_log();
        EXPECT_NE(data_log().find("There's no file picker here."), std::string::npos) << c.what << ": " << data_log();
        expect_nothing_written(folder + "/data");
    }
}

// The boxes of the first start as the box tool is asked for them: a stand-in
// zenity records every call and cancels the file picker. Problems come in
// error boxes and the question in an information box, each text wrapped to
// lines a box can show; the member-list box says which file to fill in and
// how to see the program run without the set.
TEST_F(startup_failure, first_start_boxes_say_what_to_do)
{
    fs::create_directories(folder + "/bin");
    const std::string calls_file = folder + "/zenity_calls";
    std::ofstream(folder + "/bin/zenity") << "#!/bin/sh\n"
                                             "for a in \"$@\"; do printf '%s\\0' \"$a\"; done >> \"$QN_FAKE_ZENITY_LOG\"\n"
                                             "printf '\\n===\\n' >> \"$QN_FAKE_ZENITY_LOG\"\n"
                                             "case \" $* \" in *\" --file-selection \"*) exit 1 ;; esac\n"
                                             "echo OK\n";
    fs::permissions(folder + "/bin/zenity", fs::perms::owner_all);
    const std::string zip = folder + "/data/roms/qn.zip";
    const struct {
        const char* what;
        bool shipped_list;  // the build's own assets folder, whose list holds placeholders
        std::function<void()> damage;
        int code;
        const char* icon;
        std::vector<std::string> said;
        bool picker;  // the box is followed by the file picker
    } cases[] = {
        {"placeholders", true, [] {}, 1, "dialog-error",
         {"holds placeholders (\"?\")", "assets/qn_members.txt", "synth_romset build/synth",
          "quorren --interp --arcade build/synth"},
         false},
        {"no set", false, [&] { fs::remove(zip); }, 0, "dialog-information",
         {"Choose your copy of Quorren: the arcade \"qn\" set (qn.zip)."}, true},
        {"unreadable set", false, [&] { fs::resize_file(zip, fs::file_size(zip) / 2); }, 0, "dialog-error",
         {"Couldn't read " + zip, "Choose your copy of Quorren"}, true},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder + "/data");
        fs::remove_all(folder + "/assets");
        fs::remove(folder + "/quorren");
        fs::remove(calls_file);
        program_with_members(true);
        c.damage();
        program_run& run = start_apart({"PATH=" + folder + "/bin", "DISPLAY=:qn_no_server", "SDL_VIDEODRIVER=dummy",
                                        "QN_DATA=" + folder + "/data", "QN_FAKE_ZENITY_LOG=" + calls_file},
                                       {"--interp"}, c.shipped_list ? std::string(QUORREN_PATH) : folder + "/quorren");
        ASSERT_TRUE(run.exits_with(c.code)) << c.what << ": " << data_log();

        // Calls end with a line "===", arguments with a NUL byte.
        std::vector<std::vector<std::string>> calls;
        const std::string all = read_file(calls_file);
        for (size_t at = 0, end; (end = all.find("\n===\n", at)) != std::string::npos; at = end + 5) {
            std::vector<std::string> args;
            for (size_t a = at, z; (z = all.find('\0', a)) != std::string::npos && z < end; a = z + 1)
                args.push_back(all.substr(a, z - a));
            calls.push_back(args);
        }
        ASSERT_EQ(calls.size(), c.picker ? 2u : 1u) << c.what << ": " << all;
        const auto value = [&](const std::string& option) {
            const auto& a = calls[0];
            for (size_t i = 0; i + 1 < a.size(); i++)
                if (a[i] == option) return a[i + 1];
            return std::string("(no ") + option + ")";
        };
        EXPECT_EQ(value("--icon-name"), c.icon) << c.what;
        EXPECT_EQ(value("--title"), "Quorren") << c.what;
        const std::string text = value("--text");
        // Read as one piece: a path goes on after a break behind its '/', words after a space.
        std::string joined;
        for (size_t i = 0; i < text.size(); i++) {
            if (text[i] != '\n') joined += text[i];
            else if (i == 0 || text[i - 1] != '/') joined += ' ';
        }
        for (const std::string& s : c.said) EXPECT_NE(joined.find(s), std::string::npos) << c.what << ": " << s << "\n" << text;
        EXPECT_EQ(text.find("is missing"), std::string::npos) << c.what << ": " << text;
        // Wrapped: a line longer than 72 columns is a command, set in by two spaces.
        size_t longest = 0;
        for (size_t at = 0, end; at <= text.size(); at = end + 1) {
            end = std::min(text.find('\n', at), text.size());
            if (text.compare(at, 2, "  ") != 0) longest = std::max(longest, end - at);
        }
        EXPECT_LE(longest, 72u) << c.what << ":\n" << text;
        if (c.picker) {
            EXPECT_NE(std::find(calls[1].begin(), calls[1].end(), "--file-selection"), calls[1].end()) << c.what;
        }
        // The error stream has the same text whole, in one piece a line.
        EXPECT_NE(data_log().find(c.said[0]), std::string::npos) << c.what << ": " << data_log();
    }
}

// With no display and no video driver named, SDL comes up on a driver that
// shows nothing: start-up ends at once, exit 1, with a line that says what to
// set, on the developer path and on the normal one. A driver named on purpose
// runs as it did.
TEST_F(startup_failure, no_display_exits_1_saying_what_to_set)
{
    ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
    program_with_members(false);
    const std::string line = "No display was found to show the game on (the video came up on SDL's \"";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string program;
        std::string log;
    } paths[] = {
        {"loose files", {"--interp", "--arcade", "--scale", "1", "set"}, QUORREN_PATH, folder + "/stderr.txt"},
        {"data folder", {"--interp"}, folder + "/quorren", folder + "/data/log.txt"},
    };
    for (const auto& p : paths) {
        program_run& run = start_apart({"PATH=", "QN_DATA=" + folder + "/data"}, p.args, p.program);
        ASSERT_TRUE(run.exits_with(1)) << p.what << " (not ending means it runs unseen)";
        const std::string said = read_file(p.log);
        EXPECT_NE(said.find(line), std::string::npos) << p.what << ": " << said;
        EXPECT_NE(said.find("set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to your display, or name a video "
                            "driver on purpose with SDL_VIDEODRIVER."),
                  std::string::npos)
            << p.what << ": " << said;
        EXPECT_EQ(said.find(line), said.rfind(line)) << p.what << ": " << said;
        EXPECT_EQ(said.find("Choose your"), std::string::npos) << p.what << ": " << said;
        expect_nothing_written(folder + "/set");
    }
    // Named on purpose, the driver that shows nothing runs the game.
    program_run& named = start_apart({"PATH=", "SDL_VIDEODRIVER=offscreen", "QN_QUIT_AFTER=20"},
                                     {"--interp", "--arcade", "--scale", "1", "set"});
    ASSERT_TRUE(named.exits_with(0)) << named.log();
    EXPECT_EQ(named.log().find("No display"), std::string::npos) << named.log();
    EXPECT_TRUE(fs::exists(folder + "/build/host_last.png"));
}

// A file where the data folder should be is said before anything promises to
// copy the set there; the error stream stays where it was.
TEST_F(startup_failure, a_data_folder_that_is_a_file_is_said_first)
{
    program_with_members(false);
    std::ofstream(folder + "/data_file") << "not a folder";
    program_run& run = start({"QN_HIDDEN=1", "QN_DATA=" + folder + "/data_file"}, {}, folder + "/quorren");
    ASSERT_TRUE(run.exits_with(1));
    EXPECT_NE(run.log().find("Quorren keeps the ROM set in " + folder + "/data_file/roms, but " + folder +
                             "/data_file is a file, not a folder."),
              std::string::npos)
        << run.log();
    EXPECT_EQ(run.log().find("Choose your"), std::string::npos) << run.log();
    EXPECT_EQ(read_file(folder + "/data_file"), "not a folder");
}

// Things in the way of every save: each failure is one line naming the file
// and the reason, and the earlier good copy stays as it was.
TEST_F(startup_failure, failed_saves_are_said_and_keep_the_old_copies)
{
    ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
    std::vector<uint8_t> old(0x10000);
    for (size_t i = 0; i < old.size(); i++) old[i] = uint8_t(i * 7 + 1);
    std::ofstream(folder + "/set/nvram.sav", std::ios::binary).write(reinterpret_cast<const char*>(old.data()),
                                                                      std::streamsize(old.size()));
    fs::create_directories(folder + "/set/nvram.sav.tmp");
    fs::create_directories(folder + "/set/eeprom.sav");
    program_run& run = start({"QN_HIDDEN=1", "QN_PERF=1"}, {"--interp", "--arcade", "--scale", "1", "set"});
    // The frame loop runs once the first timing line is out.
    ASSERT_TRUE(run.wait_for_text("pictures/s"));
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exits_with(0));
    EXPECT_NE(run.log().find("couldn't save set/nvram.sav: can't write set/nvram.sav.tmp: Is a directory"),
              std::string::npos)
        << run.log();
    EXPECT_NE(run.log().find("couldn't save set/eeprom.sav: Is a directory"), std::string::npos) << run.log();
    EXPECT_EQ(read_file(folder + "/set/nvram.sav"), std::string(old.begin(), old.end()));
    EXPECT_TRUE(fs::is_directory(folder + "/set/eeprom.sav"));
    EXPECT_FALSE(fs::exists(folder + "/set/eeprom.sav.tmp"));
}

// Unknown options and bad values end at once with exit code 2 and the usage;
// --help prints it and ends with 0. Nothing is made anywhere.
TEST_F(startup_failure, command_line_mistakes_exit_2_with_the_usage)
{
    fs::create_directories(folder + "/no_set");
    const struct {
        std::vector<std::string> args;
        int code;
        std::string said;
    } cases[] = {
        {{"--scale", "abc"}, 2, "quorren: --scale needs a number from 1 to 6, not \"abc\"\nusage: quorren"},
        {{"--aspect", "bogus"}, 2, "quorren: --aspect needs auto, 4:3, 16:10, 16:9 or 21:9, not \"bogus\"\nusage:"},
        {{"--interp", "--frob"}, 2, "quorren: unknown option --frob\nusage:"},
        {{"--scale"}, 2, "quorren: --scale needs a number from 1 to 6\nusage:"},
        {{"--aspect"}, 2, "quorren: --aspect needs a shape"},
        {{"absent"}, 2, "quorren: absent doesn't exist."},
        {{"no_set"}, 2, "quorren: no_set holds no maincpu.bin."},
        {{"--help"}, 0, ""},
    };
    for (const auto& c : cases) {
        program_run& run = start({"QN_HIDDEN=1", "QN_DATA=" + folder + "/data"}, c.args);
        ASSERT_TRUE(run.exits_with(c.code)) << c.args[0];
        if (c.code == 0) {
            EXPECT_EQ(run.log(), "");
            EXPECT_NE(run.out().find("usage: quorren [options] [FOLDER]"), std::string::npos) << run.out();
            EXPECT_NE(run.out().find("A folder holding roms/qn.zip is not a FOLDER"), std::string::npos) << run.out();
        } else {
            EXPECT_EQ(run.log().rfind(c.said, 0), 0u) << run.log();
        }
        EXPECT_FALSE(fs::exists(folder + "/data")) << c.args[0];
        EXPECT_FALSE(fs::exists(folder + "/--help"));
    }

    // The synthetic set's writer takes no options either.
    for (const auto& [arg, want] : {std::pair<std::string, int>{"--help", 0}, {"--bogus", 2}, {"-x", 2}}) {
        program_run& run = start({}, {arg}, SYNTH_ROMSET_PATH);
        ASSERT_TRUE(run.exits_with(want)) << arg;
        EXPECT_FALSE(fs::exists(folder + "/" + arg)) << arg;
        EXPECT_NE((want ? run.log() : run.out()).find("usage: synth_romset"), std::string::npos) << arg;
    }
}

// The game's EEPROM header comes from the member list; while it is unknown
// one line says so in the PC play style, the only one that applies the
// EEPROM's settings, and none in the arcade style.
TEST_F(startup_failure, unknown_eeprom_header_is_said_once_in_the_pc_play_style)
{
    ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
    const std::string line = "the game's EEPROM header is not known";
    for (const bool arcade : {false, true}) {
        std::vector<std::string> args = {"--interp", "--scale", "1", "set"};
        if (arcade) args.insert(args.begin(), "--arcade");
        program_run& run = start({"QN_HIDDEN=1", "QN_QUIT_AFTER=3"}, args);
        ASSERT_TRUE(run.exits_with(0)) << arcade;
        const std::string said = run.log();
        if (arcade) {
            EXPECT_EQ(said.find(line), std::string::npos) << said;
            continue;
        }
        ASSERT_NE(said.find(line), std::string::npos) << said;
        EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    }
}
