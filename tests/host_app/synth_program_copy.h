// A copy of the program in a test's folder, with an assets folder of its own
// (the menu document marks it) holding the synthetic set's member list, and
// that set as data/roms/qn.zip: the program finds its assets beside itself.
#pragma once

#include "synth_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline void copy_program_with_synth_set(const std::string& folder)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder + "/assets/ui");
    fs::copy_file(std::string(QN_ASSETS_DIR) + "/ui/menu.rml", folder + "/assets/ui/menu.rml");
    fs::copy_file(QUORREN_PATH, folder + "/quorren");
    fs::create_directories(folder + "/data/roms");
    ASSERT_TRUE(synth::write_zip_set(synth::make_regions(), folder + "/data/roms/qn.zip",
                                     folder + "/assets/qn_members.txt"));
}
