/*
 * Connects a board to the recompiler at start-up and after resets. start_recompiled binds the
 * runtime to the board's V60 core and compiles a zero-padded copy of the main ROM. Any failure
 * undoes the binding, so the interpreter runs the game. native_run being non-empty is what
 * restart_recompiled tests to decide whether to start again.
 */
#include "host_wiring.h"

#include "recompile.h"
#include "torvik.h"

#include <cstdio>

namespace rec {

bool start_recompiled(torvik& board, const std::string& assets_dir, bool pc_play_style, std::string* warning,
                      rec_stats* stats)
{
    if (pc_play_style)
        board.apply_pc_rom_patches();
    // Set before start so that every failure path below can empty it again.
    board.native_run = [](int cycles) { run(cycles); };
    bool ok = start(&board.cpu);
    rec_stats made;
    if (ok) {
        std::vector<std::uint8_t> image = board.rom.maincpu;
        image.resize(0x2000000, 0);
        code_map map;
        // && skips recompile entirely when the map file cannot be read.
        ok = read_code_map(map, assets_dir + "/qn_map.txt") && recompile(image, map, &made);
    }
    if (ok) {
        std::fprintf(stderr, "recompiled %zu functions (%zu instructions) to %zu KB of native code in %.0f ms\n",
                     std::size_t(made.functions), std::size_t(made.instructions),
                     std::size_t(made.code_bytes / 1024), made.ms);
        if (stats)
            *stats = made;
        return true;
    }
    const std::string text = "Couldn't recompile the game (" + assets_dir +
                             "/qn_map.txt missing or unusable, or no executable memory): running it on the "
                             "slower interpreter instead.";
    std::fprintf(stderr, "%s\n", text.c_str());
    if (warning)
        *warning = text;
    // stop also frees any installed native code and the fiber stack.
    stop(&board.cpu);
    board.native_run = nullptr;
    return false;
}

void restart_recompiled(torvik& board)
{
    // start zeroes the reused stack and builds a fresh context, so the fiber begins again at
    // fiber_entry.
    if (board.native_run)
        start(&board.cpu);
}

} // namespace rec
