/*
 * Drives import_rom_set through a scripted import_dialogue. show records every text and box kind
 * and returns boxes_work, and pick_zip hands out the queued answers in order. Each test then
 * checks the boxes, the picker calls and what ends up under data/roms. The fixture writes
 * pattern-filled members and an unrelated file into downloads, and describes two of them plus an
 * optional io program in a small member table. Two further tests cover run_file_dialog, which
 * waits for an asynchronous picker callback while calling a drain function.
 */
#include "rom_import.h"

#include <deque>
#include <thread>
#include <zlib.h>

#include "host_test_files.h"
#include "zip_tool.h"

namespace {

using bytes = std::vector<std::uint8_t>;

std::uint32_t crc_of(const bytes& b)
{
    return static_cast<std::uint32_t>(crc32(0L, b.data(), static_cast<uInt>(b.size())));
}

// Boxes and picker replaced by a script: the texts shown are recorded and the
// picker hands out the prepared answers in turn.
class import_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        sig = pattern_bytes(100, 1);
        rest = pattern_bytes(200, 2);
        io = pattern_bytes(50, 3);
        table.signature_row = 0;
        // Row 0 is the signature member, placed in buffer 0 at 0xFC0000; rest.bin goes to buffer 5
        // at offset 0. The tests read these back as maincpu and pcm1.
        table.rows = {{"sig.bin", crc_of(sig), 0, 0xFC0000, 0, ""},
                      {"rest.bin", crc_of(rest), 5, 0, 0, ""}};
        table.io = {"io.bin", crc_of(io), true};
        std::filesystem::create_directories(downloads());
        write_bytes(downloads() + "/sig.bin", sig);
        write_bytes(downloads() + "/rest.bin", rest);
        write_bytes(downloads() + "/io.bin", io);
        write_bytes(downloads() + "/other.bin", pattern_bytes(10, 4));

        ui.init_video = [this] { ++video_inits; };
        ui.show = [this](box_kind kind, const std::string& text) {
            shown.push_back(text);
            kinds.push_back(kind);
            return boxes_work;
        };
        ui.picker_available = [this] { return has_picker; };
        ui.pick_zip = [this] {
            ++picks;
            // An empty queue yields a default result, which import_rom_set reports as a cancel
            // (see cancel_on_first_start_writes_nothing).
            if (answers.empty())
                return file_pick_result{};
            file_pick_result r = answers.front();
            answers.pop_front();
            return r;
        };
    }

    std::string data() const { return dir / "data"; }
    std::string roms() const { return data() + "/roms"; }
    std::string downloads() const { return dir / "downloads"; }
    // Shared ending of the first box and of the re-ask after a wrong set; the re-ask after an
    // incomplete set leaves it out.
    std::string note() const { return "It's copied into " + roms() + ", so you only do this once."; }
    std::string first_text() const
    {
        return "Choose your copy of Quorren: the arcade \"qn\" set (qn.zip).\n\n" + note();
    }

    std::string zip_in(const std::string& folder, const std::string& name, const std::string& files)
    {
        // Members are stored without compression. The file list may carry zip options: with -j,
        // ../../downloads/sig.bin is stored under its bare name.
        run_zip(folder, "-0", name, files);
        return folder + "/" + name;
    }
    void pick(const std::string& path) { answers.push_back({false, {path}}); }

    bool run()
    {
        // outcome is kept so tests can tell a cancel from a failure, since both make run() return
        // false.
        outcome = import_rom_set(data(), regions, table, ui);
        return outcome == import_outcome::loaded;
    }

    scratch_dir dir;
    bytes sig, rest, io;
    rom_member_table table;
    import_dialogue ui;
    bool boxes_work = true;
    bool has_picker = true;
    std::vector<std::string> shown;
    std::vector<box_kind> kinds;
    std::deque<file_pick_result> answers;
    int picks = 0;
    int video_inits = 0;
    torvik_regions regions;
    import_outcome outcome = import_outcome::failed;
};

TEST_F(import_fixture, existing_copy_loads_without_a_dialogue)
{
    std::filesystem::create_directories(roms());
    std::filesystem::copy_file(zip_in(downloads(), "qn.zip", "sig.bin rest.bin"), roms() + "/qn.zip");
    EXPECT_TRUE(run());
    // No box is shown and video is never initialised, so the kept copy is used directly; pcm1[0]
    // shows that rest.bin was placed.
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(video_inits, 0);
    EXPECT_EQ(regions.pcm1[0], rest[0]);
}

TEST_F(import_fixture, cancel_on_first_start_writes_nothing)
{
    // With no answers queued, the single pick is a cancel: one information box, one picker call,
    // one video init, and no data folder created.
    EXPECT_FALSE(run());
    EXPECT_EQ(outcome, import_outcome::cancelled);
    EXPECT_EQ(shown, std::vector<std::string>{first_text()});
    EXPECT_EQ(kinds, std::vector<box_kind>{box_kind::information}) << "a question, not a problem";
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(video_inits, 1);
    EXPECT_FALSE(exists(data()));
}

TEST_F(import_fixture, a_box_that_cannot_be_shown_ends_it)
{
    boxes_work = false;
    EXPECT_FALSE(run());
    EXPECT_EQ(outcome, import_outcome::failed);
    // A failing first box ends the import before the picker is ever opened.
    EXPECT_EQ(picks, 0);
}

TEST_F(import_fixture, no_picker_names_the_folder_and_makes_it)
{
    answers.push_back({true, {}});
    EXPECT_FALSE(run());
    // The user could not give a set: not a cancel, so the program ends with a failure.
    EXPECT_EQ(outcome, import_outcome::failed);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "There's no file picker here. Put your qn.zip in this folder, then start "
                        "the game again:\n\n" + roms());
    EXPECT_EQ(kinds[1], box_kind::error);
    // The folder that the box names is created even though no set was given.
    EXPECT_TRUE(std::filesystem::is_directory(roms()));
}

// Known before any box: no choice is promised, only the folder to put the set
// in is named (after what was wrong with the copy there, if anything).
TEST_F(import_fixture, without_a_picker_no_choice_is_offered)
{
    has_picker = false;
    EXPECT_FALSE(run());
    EXPECT_EQ(outcome, import_outcome::failed);
    const std::string said =
        "There's no file picker here. Put your qn.zip in this folder, then start the game again:\n\n" + roms();
    EXPECT_EQ(shown, std::vector<std::string>{said});
    EXPECT_EQ(kinds, std::vector<box_kind>{box_kind::error});
    EXPECT_EQ(picks, 0);
    EXPECT_TRUE(std::filesystem::is_directory(roms()));

    // The recorded boxes are cleared so that the second run's checks see only its own boxes.
    shown.clear();
    kinds.clear();
    // A copy holding only sig.bin is put in roms, so the no-picker text starts with what that copy
    // is missing.
    zip_in(roms(), "qn.zip", "-j ../../downloads/sig.bin");
    EXPECT_FALSE(run());
    EXPECT_EQ(shown, std::vector<std::string>{
                         "This isn't a complete Quorren set (the arcade \"qn\" set). Missing: rest.bin.\n\n" + said});
    EXPECT_EQ(picks, 0);
}

TEST_F(import_fixture, wrong_set_then_the_right_one_with_torvikio_along)
{
    // The first pick is a zip of an unrelated file and the second is the real set. torvikio.zip
    // sits beside the chosen qn.zip in downloads and is expected to be copied along with it.
    pick(zip_in(downloads(), "holiday.zip", "other.bin"));
    pick(zip_in(downloads(), "qn.zip", "sig.bin rest.bin"));
    zip_in(downloads(), "torvikio.zip", "io.bin");
    EXPECT_TRUE(run());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "holiday.zip isn't the Quorren arcade set.\n\nChoose your qn.zip.\n\n" + note());
    // There are only two boxes, the opening question and the wrong-set error; the successful load
    // adds none.
    EXPECT_EQ(kinds, (std::vector<box_kind>{box_kind::information, box_kind::error}));
    EXPECT_EQ(read_bytes(roms() + "/qn.zip"), read_bytes(downloads() + "/qn.zip"));
    EXPECT_EQ(read_bytes(roms() + "/torvikio.zip"), read_bytes(downloads() + "/torvikio.zip"));
    EXPECT_FALSE(exists(roms() + "/qn.zip.tmp"));
    EXPECT_EQ(regions.ioboard, io);
    EXPECT_EQ(regions.maincpu[0xFC0000], sig[0]);
}

// A file where the data folder or its roms/ folder should be is said before
// the first box promises to copy the set there, and no picker opens.
TEST_F(import_fixture, a_file_in_the_way_of_the_roms_folder_is_said_first)
{
    const std::string data_file = dir / "data_file";
    const std::string roms_file = roms();
    // Each case pairs a roms path with the path reported as in the way. For data_file/deeper/roms,
    // the file named is the nearest existing ancestor, data_file.
    const std::string cases[][2] = {
        {data_file + "/roms", data_file},
        {roms_file, roms_file},
        {data_file + "/deeper/roms", data_file},
    };
    std::filesystem::create_directories(data());
    write_text(roms_file, "a file where the folder should be");
    write_text(data_file, "a file where the data folder should be");
    for (const auto& [folder, in_the_way] : cases) {
        EXPECT_EQ(roms_folder_problem(folder),
                  "Quorren keeps the ROM set in " + folder + ", but " + in_the_way +
                      " is a file, not a folder. Move it away, or name another data folder with QN_DATA.");
    }
    // A path with nothing existing along it yet is no problem: missing folders give an empty text.
    EXPECT_EQ(roms_folder_problem(dir / "not/yet/made/roms"), "");

    pick(zip_in(downloads(), "qn.zip", "sig.bin rest.bin"));
    EXPECT_FALSE(run());
    EXPECT_EQ(outcome, import_outcome::failed);
    // The run shows only that text as its box, opens no picker and leaves the file at roms
    // untouched.
    EXPECT_EQ(shown, std::vector<std::string>{roms_folder_problem(roms())});
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(read_text(roms()), "a file where the folder should be");
}

TEST_F(import_fixture, incomplete_set_is_copied_then_explained)
{
    pick(zip_in(downloads(), "qn.zip", "sig.bin"));
    EXPECT_FALSE(run());
    ASSERT_EQ(shown.size(), 2u);
    // After an incomplete set, the re-ask asks for the set again without the once-only note, yet
    // the chosen zip has already been copied into roms.
    EXPECT_EQ(shown[1], "This isn't a complete Quorren set (the arcade \"qn\" set). Missing: "
                        "rest.bin.\n\nChoose the arcade \"qn\" set (qn.zip).");
    EXPECT_TRUE(exists(roms() + "/qn.zip"));
}

// The first box tells the user where the copy lives; choosing that very file
// must not wipe it by copying it onto itself.
TEST_F(import_fixture, choosing_the_kept_copy_leaves_it_whole)
{
    std::filesystem::create_directories(roms());
    // The kept copy holds only sig.bin, so the very first box already starts with what is missing
    // and is an error, not information.
    const std::string kept = zip_in(roms(), "qn.zip", "-j ../../downloads/sig.bin");
    const bytes before = read_bytes(kept);
    pick(kept);
    EXPECT_FALSE(run());
    const std::string missing =
        "This isn't a complete Quorren set (the arcade \"qn\" set). Missing: rest.bin.";
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], missing + "\n\n" + first_text());
    EXPECT_EQ(shown[1], missing + "\n\nChoose the arcade \"qn\" set (qn.zip).");
    EXPECT_EQ(kinds, (std::vector<box_kind>{box_kind::error, box_kind::error}));
    // The chosen file and the destination are the same path, and the copy still matches its bytes
    // from before the pick.
    EXPECT_EQ(read_bytes(kept), before);
}

TEST_F(import_fixture, unusable_member_list_is_said_once)
{
    table.problem = "The list of the arcade set's members is missing.";
    EXPECT_FALSE(run());
    EXPECT_EQ(outcome, import_outcome::failed);
    EXPECT_EQ(shown, std::vector<std::string>{table.problem});
    EXPECT_EQ(kinds, std::vector<box_kind>{box_kind::error});
    EXPECT_EQ(picks, 0);
}

TEST(import_file_dialog, waits_for_a_callback_from_another_thread)
{
    std::thread worker;
    const file_pick_result picked = run_file_dialog(
        [&](file_dialog_callback_fn callback, void* state) {
            // The callback arrives from another thread after 30 ms while the drain does nothing,
            // so run_file_dialog can only return the two names if it waits. files lives on the
            // worker's stack, so names that still match show they were copied out during the
            // callback.
            worker = std::thread([callback, state] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                const char* files[] = {"/a/qn.zip", "/b/x.zip", nullptr};
                callback(state, files, 0);
            });
        },
        [] {});
    worker.join();
    EXPECT_FALSE(picked.failed);
    EXPECT_EQ(picked.files, (std::vector<std::string>{"/a/qn.zip", "/b/x.zip"}));
}

TEST(import_file_dialog, failure_and_cancel_reported_inside_the_event_drain)
{
    file_dialog_callback_fn saved = nullptr;
    void* saved_state = nullptr;
    int drains = 0;
    const file_pick_result failed = run_file_dialog(
        [&](file_dialog_callback_fn callback, void* state) {
            saved = callback;
            saved_state = state;
        },
        [&] {
            // The failure, a null file list, arrives from inside the second drain call; drains
            // staying at 2 shows the wait ends right after it.
            if (++drains == 2)
                saved(saved_state, nullptr, -1);
        });
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(drains, 2);

    const file_pick_result cancelled = run_file_dialog(
        [](file_dialog_callback_fn callback, void* state) {
            // A list whose first entry is null counts as a cancel: not failed, and no files.
            const char* none[] = {nullptr};
            callback(state, none, -1);
        },
        [] {});
    EXPECT_FALSE(cancelled.failed);
    EXPECT_TRUE(cancelled.files.empty());
}

}  // namespace
