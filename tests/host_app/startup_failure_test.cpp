// The real program, headless, with broken inputs: every failure is said on
// the error stream (and so in log.txt) and a start that can't run the game
// exits non-zero; saves that fail are said and keep the old copies; the
// command line refuses what it doesn't know.
#include "headless_run.h"
#include "synth_program_copy.h"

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
    EXPECT_NE(data_log().find("The list of the arcade set's members is missing: "), std::string::npos) << data_log();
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
        {"absent", [&] { fs::remove(zip); }, "Choose your copy of Quorren: the arcade \"qn\" set (qn.zip)."},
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
        expect_nothing_written(folder + "/data");
    }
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
// one line says so.
TEST_F(startup_failure, unknown_eeprom_header_is_said_once)
{
    ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
    program_run& run = start({"QN_HIDDEN=1", "QN_QUIT_AFTER=3"}, {"--interp", "--scale", "1", "set"});
    ASSERT_TRUE(run.exits_with(0));
    const std::string said = run.log();
    const std::string line = "the game's EEPROM header is not known";
    ASSERT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
}
