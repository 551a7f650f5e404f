// tools/run.sh started from another folder: the build happens in the
// repository, the program runs in the caller's folder, so a relative FOLDER or
// QN_DATA means what the caller typed. The script runs from a copy of the
// repository's layout whose set-up does nothing, whose cmake (first on PATH)
// only notes where it ran, and whose build folder already holds the program
// beside an assets folder with the synthetic set's member list.
#include "headless_run.h"
#include "synth_program.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class run_script : public headless_run {
protected:
    void SetUp() override
    {
        headless_run::SetUp();
        repo = folder + "/repo";
        caller = folder + "/caller";
        fs::create_directories(repo + "/tools");
        fs::copy_file(std::string(QN_SOURCE_DIR) + "/tools/run.sh", repo + "/tools/run.sh");
        std::ofstream(repo + "/tools/setup.sh") << "exit 0\n";
        fs::create_directories(folder + "/bin");
        std::ofstream(folder + "/bin/cmake") << "#!/bin/sh\necho \"$PWD: $*\" >> \"$QN_FAKE_CMAKE_LOG\"\n";
        fs::permissions(folder + "/bin/cmake", fs::perms::owner_all);

        const std::string build = repo + "/build/release";
        fs::create_directories(build + "/assets/ui");
        fs::copy_file(std::string(QN_ASSETS_DIR) + "/ui/menu.rml", build + "/assets/ui/menu.rml");
        fs::copy_file(QUORREN_PATH, build + "/quorren");
        fs::create_directories(caller + "/build");
        fs::create_directories(caller + "/data/roms");
        ASSERT_TRUE(synth::write_zip_set(synth::make_regions(), caller + "/data/roms/qn.zip",
                                         build + "/assets/qn_members.txt"));
        ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), caller + "/set"));
    }

    std::string repo, caller;
};

}  // namespace

TEST_F(run_script, relative_folders_mean_what_the_caller_typed)
{
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string env;
    } cases[] = {
        {"FOLDER", {"--interp", "--arcade", "--scale", "1", "set"}, "QN_PERF=1"},
        {"QN_DATA", {"--interp", "--arcade", "--scale", "1"}, "QN_DATA=data"},
    };
    for (const auto& c : cases) {
        const std::string cmake_log = folder + "/cmake_calls";
        fs::remove(cmake_log);
        fs::remove(caller + "/build/host_last.png");
        program_launch_t l = launch_in(caller, isolation_t::none, repo + "/tools/run.sh", c.args,
                                       {"PATH=" + folder + "/bin:/usr/bin:/bin", "SDL_VIDEODRIVER=dummy",
                                        "SDL_AUDIODRIVER=dummy", "QN_HIDDEN=1", "QN_QUIT_AFTER=5",
                                        "QN_FAKE_CMAKE_LOG=" + cmake_log, c.env});
        l.env_drop = {"DISPLAY=", "WAYLAND_DISPLAY=", "QN_", "SDL_", "PATH="};
        proc = std::make_unique<program_run>(l);
        ASSERT_TRUE(proc->exits_with(0)) << c.what << ": " << proc->log();

        // Built in the repository, into its own build folder.
        std::istringstream calls(read_file(cmake_log));
        int n = 0;
        for (std::string line; std::getline(calls, line); n++)
            EXPECT_EQ(line.rfind(repo + ": ", 0), 0u) << c.what << ": " << line;
        EXPECT_EQ(n, 2) << c.what;
        EXPECT_NE(read_file(cmake_log).find(repo + ": -S . -B build/release"), std::string::npos) << c.what;
        // Run in the caller's folder: its dumps are there, its data folder is the caller's.
        EXPECT_TRUE(fs::exists(caller + "/build/host_last.png")) << c.what << ": " << proc->log();
        EXPECT_FALSE(fs::exists(repo + "/build/host_last.png")) << c.what;
        // The data folder on the normal path is the caller's data/: its log is there.
        EXPECT_EQ(fs::exists(caller + "/data/log.txt"), c.env == "QN_DATA=data") << c.what;
    }
}
