#include "rom_import.h"

#include <filesystem>
#include <system_error>

#include "rom_set.h"

namespace fs = std::filesystem;

namespace {

// Copies through dest + ".tmp" and a rename, so a failed copy never leaves a
// damaged set; a source that already is dest is left alone.
bool copy_archive(const std::string& source, const std::string& dest, std::error_code& ec)
{
    std::error_code same_ec;
    if (fs::equivalent(source, dest, same_ec))
        return true;
    const std::string tmp = dest + ".tmp";
    if (!fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec)) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return false;
    }
    fs::rename(tmp, dest, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return false;
    }
    return true;
}

bool take_set(const std::string& roms, torvik_regions& out, const rom_member_table& table,
              std::string& error)
{
    const std::vector<std::string> archives = find_rom_archives(roms);
    if (archives.empty())
        return false;
    rom_set_result r = load_rom_set(archives, table);
    if (!r.ok) {
        error = r.error;
        return false;
    }
    out = std::move(r.regions);
    return true;
}

}  // namespace

std::string roms_folder_problem(const std::string& roms)
{
    // The nearest part of the path that exists must be a folder.
    std::error_code ec;
    for (fs::path p = roms; !p.empty(); p = p.parent_path()) {
        const fs::file_status st = fs::status(p, ec);
        if (st.type() == fs::file_type::not_found) {
            if (p == p.parent_path())
                break;
            continue;
        }
        if (st.type() == fs::file_type::directory)
            return "";
        if (ec)
            return "Quorren keeps the ROM set in " + roms + ", but " + p.string() +
                   " can't be read: " + ec.message() + ".";
        return "Quorren keeps the ROM set in " + roms + ", but " + p.string() +
               " is a file, not a folder. Move it away, or name another data folder with QN_DATA.";
    }
    return "";
}

import_outcome import_rom_set(const std::string& data_dir, torvik_regions& out,
                              const rom_member_table& table, const import_dialogue& ui)
{
    const std::string roms = data_dir + "/roms";
    std::string error;
    if (take_set(roms, out, table, error))
        return import_outcome::loaded;

    ui.init_video();
    // Without the member list no archive can ever be recognised: say so once.
    if (!table.problem.empty()) {
        ui.show(box_kind::error, table.problem);
        return import_outcome::failed;
    }
    // Before promising to copy the set there.
    const std::string folder_problem = roms_folder_problem(roms);
    if (!folder_problem.empty()) {
        ui.show(box_kind::error, folder_problem);
        return import_outcome::failed;
    }

    const std::string prefix = error.empty() ? "" : error + "\n\n";
    // The folder to put the set in by hand, made so that it is there to find.
    const auto no_picker = [&](const std::string& before) {
        std::error_code ignored;
        fs::create_directories(roms, ignored);
        ui.show(box_kind::error, before +
                                     "There's no file picker here. Put your qn.zip in this folder, then start "
                                     "the game again:\n\n" +
                                     roms);
        return import_outcome::failed;
    };
    // No choice is offered where nothing could make it.
    if (ui.picker_available && !ui.picker_available())
        return no_picker(prefix);

    const std::string copy_note = "It's copied into " + roms + ", so you only do this once.";
    std::string text = prefix + "Choose your copy of Quorren: the arcade \"qn\" set (qn.zip).\n\n" + copy_note;
    // Every later text says what went wrong with the last choice.
    box_kind kind = error.empty() ? box_kind::information : box_kind::error;
    for (;; kind = box_kind::error) {
        if (!ui.show(kind, text))
            return import_outcome::failed;
        const file_pick_result picked = ui.pick_zip();
        if (picked.failed)
            return no_picker("");
        if (picked.files.empty())
            return import_outcome::cancelled;

        const std::string chosen = picked.files.front();
        if (!is_expected_set(chosen, table)) {
            text = fs::path(chosen).filename().string() +
                   " isn't the Quorren arcade set.\n\nChoose your qn.zip.\n\n" + copy_note;
            continue;
        }
        std::error_code ec;
        fs::create_directories(roms, ec);
        if (!copy_archive(chosen, roms + "/qn.zip", ec)) {
            text = "Couldn't copy it into " + roms + ": " + ec.message() + "\n\nChoose your qn.zip.";
            continue;
        }
        const fs::path io = fs::path(chosen).parent_path() / "torvikio.zip";
        std::error_code io_ec;
        if (fs::is_regular_file(io, io_ec))
            copy_archive(io.string(), roms + "/torvikio.zip", io_ec);

        error.clear();
        if (take_set(roms, out, table, error))
            return import_outcome::loaded;
        text = error + "\n\nChoose the arcade \"qn\" set (qn.zip).";
    }
}
