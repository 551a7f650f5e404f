// The real program, headless, with odd things where the user's files go: a
// FIFO (whose opening would wait for a writer for ever) where a file is read
// is said in one line and never opened, and start-up carries on without it
// or ends; settings.ini bindings that name nothing or a kept key are said.
#include "headless_run.h"
#include "synth_program_copy.h"

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class user_files : public headless_run {
protected:
    void fifo_at(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        fs::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }
};

}  // namespace

// Each file the program reads, one at a time a FIFO: the program ends or runs
// on within the deadline (a kill otherwise), with the line naming the file.
TEST_F(user_files, a_fifo_where_a_file_is_read_is_said_and_never_opened)
{
    const std::string data = folder + "/data";
    const std::vector<std::string> loose_args = {"--interp", "--arcade", "--scale", "1", "set"};
    const struct {
        const char* what;
        std::function<void()> setup;  // on top of a loose set in set/
        std::vector<std::string> env;
        std::vector<std::string> args;
        std::string program;
        int code;
        std::string said;
        bool in_data_log;  // the normal path says it in data/log.txt (when it can)
    } cases[] = {
        {"settings.ini", [&] { fifo_at(folder + "/set/settings.ini"); }, {"QN_QUIT_AFTER=3"}, loose_args, QUORREN_PATH,
         0, "couldn't read set/settings.ini: it is a FIFO, not a file; the settings stay at their defaults\n", false},
        {"nvram.sav", [&] { fifo_at(folder + "/set/nvram.sav"); }, {"QN_QUIT_AFTER=3"}, loose_args, QUORREN_PATH, 0,
         "couldn't read set/nvram.sav: it is a FIFO, not a file; the game starts without it\n", false},
        {"maincpu.bin", [&] { fifo_at(folder + "/set/maincpu.bin"); }, {}, loose_args, QUORREN_PATH, 1,
         "couldn't read set/maincpu.bin: it is a FIFO, not a file (run tools/romset.py on your qn.zip)\n", false},
        {"tgp_program.bin", [&] { fifo_at(folder + "/set/tgp_program.bin"); }, {"QN_QUIT_AFTER=3"}, loose_args,
         QUORREN_PATH, 0, "couldn't read set/tgp_program.bin: it is a FIFO, not a file; the board does without it\n",
         false},
        {"replacement art", [&] { fifo_at(folder + "/set/backgrounds/title.png"); }, {"QN_QUIT_AFTER=3"}, loose_args,
         QUORREN_PATH, 0, "background: set/backgrounds/title.png skipped: it is a FIFO, not a file\n", false},
        {"code map",
         [&] {
             copy_program_with_synth_set(folder);
             fifo_at(folder + "/assets/qn_map.txt");
         },
         {"QN_QUIT_AFTER=3"}, {"--arcade", "--scale", "1", "set"}, folder + "/quorren", 0,
         "Couldn't recompile the game (" + folder + "/assets/qn_map.txt missing or unusable", false},
        {"roms/qn.zip",
         [&] {
             copy_program_with_synth_set(folder);
             fifo_at(data + "/roms/qn.zip");
         },
         {"QN_DATA=" + data}, {"--interp"}, folder + "/quorren", 1,
         "couldn't read " + data + "/roms/qn.zip: it is a FIFO, not a file; skipped\n", true},
        {"log.txt",
         [&] {
             copy_program_with_synth_set(folder);
             fifo_at(data + "/log.txt");
         },
         {"QN_DATA=" + data, "QN_QUIT_AFTER=3"}, {"--interp"}, folder + "/quorren", 0,
         "couldn't write " + data + "/log.txt: it is not a regular file; the messages stay here\n", false},
        {"member list",
         [&] {
             copy_program_with_synth_set(folder);
             fifo_at(folder + "/assets/qn_members.txt");
         },
         {"QN_DATA=" + data}, {"--interp"}, folder + "/quorren", 1,
         "The list of the arcade set's members (" + folder + "/assets/qn_members.txt) can't be read: it is a FIFO, "
         "not a file",
         true},
    };
    for (const auto& c : cases) {
        for (const char* made : {"set", "data", "assets", "quorren"}) fs::remove_all(folder + "/" + made);
        ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
        c.setup();
        std::vector<std::string> env = {"QN_HIDDEN=1"};
        env.insert(env.end(), c.env.begin(), c.env.end());
        program_run& run = start(env, c.args, c.program);
        ASSERT_TRUE(run.exits_with(c.code)) << c.what;
        const std::string said = c.in_data_log ? read_file(data + "/log.txt") : run.log();
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ":\n" << said;
    }
}

// A hand-edited binding that names no key, or a key the program keeps for
// itself, is said once at start-up, naming the setting and its value.
TEST_F(user_files, odd_bindings_in_settings_ini_are_said)
{
    ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
    std::ofstream(folder + "/set/settings.ini") << "p1_key_guard = F12\np2_key_kick = Kick\np1_pad_punch = Z\n"
                                                    "p1_key_punch = X\n";
    program_run& run = start({"QN_HIDDEN=1", "QN_QUIT_AFTER=3"}, {"--interp", "--arcade", "--scale", "1", "set"});
    ASSERT_TRUE(run.exits_with(0));
    for (const std::string line : {
             "settings.ini: p1_key_guard = F12 is a key the program keeps for itself",
             "settings.ini: p2_key_kick = Kick names no key; that control has none now\n",
             "settings.ini: p1_pad_punch = Z names no pad button; that control has none now\n",
         })
        EXPECT_EQ(run.count(line), 1u) << line << "\n" << run.log();
    EXPECT_EQ(run.count("settings.ini: "), 3u) << run.log();
}
