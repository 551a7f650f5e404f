#pragma once

// How the host application starts the recompiler for the board. The host
// calls start_recompiled once at start-up (in place of its own recompiler
// steps) and restart_recompiled after every board reset.

#include <string>

class torvik;

namespace rec {

struct rec_stats;

// Installs the board's native-run callable, starts the runtime on its V60
// core and compiles the program ROM with assets_dir + "/qn_map.txt". In the
// PC play style the ROM patches are applied first, so the code is made from
// the patched program (a later apply_pc_rom_patches finds nothing to do).
// On success prints the statistics line. On failure prints the fallback
// warning, fills *warning with it for the host's box, stops the runtime and
// empties native_run; the interpreter then runs the game.
bool start_recompiled(torvik& board, const std::string& assets_dir, bool pc_play_style, std::string* warning,
                      rec_stats* stats = nullptr);

// After a board reset: starts the runtime again unless the board runs on the
// interpreter (native_run empty).
void restart_recompiled(torvik& board);

} // namespace rec
