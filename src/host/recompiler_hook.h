#pragma once
// Starting the recompiled game, or the interpreter when it can't be.
#include <string>

struct host_state;

// Start-up: compiles the program ROM and runs the board on it; on failure the
// host runs the interpreter (interp set) after a warning.
void start_recompiler(host_state& host, const std::string& assets_dir);

// After every board reset, unless the interpreter runs the game.
void restart_recompiler(host_state& host);
