#pragma once
// A synthetic ROM set for the end-to-end tests. Its V60 program sets up a
// palette and a picture of coloured bars in tilemap 0, sends a command byte
// through the sound latch to a 68000 driver that echoes it back, counts frames
// in its vblank handler (where it also marks the game as started in its wide
// picture, so the PC play style's boot skip ends after one frame), and echoes
// the three input bytes into tile RAM in its main loop (so a key press changes
// the picture). After each vblank it writes a 3-D scene into the display list
// (synth_scene.h): a floor and two figures, one turning by itself, the other
// walking and turning with player 1's directions; every round (about 10 s)
// ends with a few frames without objects. The scene stays below the tile rows
// of the echo and off the bar tile the tests read. It is test data: nothing
// of it ships with the program.
#include "regions.h"

#include <cstdint>
#include <string>

namespace synth {

// Work-RAM address of the vblank counter (32 bits).
constexpr uint32_t frame_counter_address = 0x500100;
// The command byte sent through the latch once at start.
constexpr uint8_t sound_command = 0x42;
// Where the input bytes are echoed: byte b fills the 4 x 4 tiles whose
// top-left tile is (echo_column + 5 b, echo_row) of tilemap 0.
constexpr int echo_row = 2;
constexpr int echo_column = 2;
constexpr int echo_tiles = 4;
constexpr int bar_column = 30;
constexpr int bar_row = 20;
// The scene draws from this native row down; the tile rows above it (the
// echo's among them) show the tiles alone.
constexpr int scene_top = 64;

// The tile word of the picture at tile (column, row), outside the echo blocks.
// Tile (bar_column, bar_row) is one the scene never covers.
uint16_t picture_tile(int column, int row);
// The colour that character c shows (0x00RRGGBB, as the board widens it).
uint32_t character_colour(int c);

torvik_regions make_regions();

// Writes the regions as the loose files the program's developer path reads;
// false when a file can't be written.
bool write_loose_files(const torvik_regions& r, const std::string& folder);

// Writes the set as a zip of one stored member per row of the program's member
// layout, and the member list (in the form of qn_members.txt) that names them.
bool write_zip_set(const torvik_regions& r, const std::string& zip_path, const std::string& members_path);

}  // namespace synth
