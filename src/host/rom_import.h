#pragma once
// The first-start dialogue that asks for the arcade set and keeps a copy of it
// in the data folder's roms/ folder.

#include <functional>
#include <string>

#include "file_dialog.h"
#include "member_table.h"
#include "regions.h"

// What a box says: a question to answer, or a problem.
enum class box_kind { information, error };

// The few system services the dialogue needs; the host binds them to SDL.
struct import_dialogue {
    std::function<void()> init_video;  // result not needed: a box that can't show ends the dialogue
    // A box of that kind titled "Quorren"; false when it cannot be shown.
    std::function<bool(box_kind kind, const std::string& text)> show;
    // Whether this system has a file picker at all (empty: taken as yes).
    std::function<bool()> picker_available;
    // The open-file dialog for one zip, waited for.
    std::function<file_pick_result()> pick_zip;
};

enum class import_outcome {
    loaded,     // the regions were filled from the archives in data_dir + "/roms"
    cancelled,  // the user cancelled the file picker
    failed,     // no set, and the user could not give one (the last box said why)
};

import_outcome import_rom_set(const std::string& data_dir, torvik_regions& out,
                              const rom_member_table& table, const import_dialogue& ui);

// Why the roms folder can't be made or written into ("" when nothing stands
// in its way): a file where it or one of its parents should be.
std::string roms_folder_problem(const std::string& roms);
