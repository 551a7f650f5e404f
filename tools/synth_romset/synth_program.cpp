#include "synth_program.h"

#include "v60_encoder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace synth {

using namespace v60_asm;

namespace {

// Everything lies where the arcade set's member layout puts program ROM: code
// at 0x200000 (two interleaved members), data at 0xFC0000 and the reset entry
// at 0xFFFFF0 (one member each).
constexpr uint32_t code_start = 0x200000;
constexpr uint32_t vector_page = 0x201000;  // SBR
constexpr uint32_t vblank_vector_slot = vector_page + 4 * 65;  // vector 64 + request 1
constexpr uint32_t handler_address = 0x201200;
constexpr uint32_t palette_data = 0xFC0000;
constexpr uint32_t char_data = 0xFC0100;
constexpr uint32_t tilemap_data = 0xFC4000;
constexpr uint32_t command_data = 0xFC8000;

// 15 distinct colours as 15-bit palette cells (bit 15: full intensity).
uint16_t palette_cell(int i)
{
    static const uint8_t rgb[15][3] = {
        {31, 0, 0},  {0, 31, 0},  {0, 0, 31},  {31, 31, 0}, {0, 31, 31}, {31, 0, 31}, {31, 31, 31}, {16, 8, 0},
        {8, 16, 31}, {31, 16, 8}, {16, 31, 16}, {24, 0, 12}, {0, 12, 24}, {20, 20, 4}, {4, 20, 20},
    };
    const uint8_t* c = rgb[i % 15];
    return uint16_t(0x8000 | c[2] << 10 | c[1] << 5 | c[0]);
}

uint32_t widen(uint32_t c) { return c << 3 | c >> 2; }

enum : uint8_t { bytes_family = 0x58, halves_family = 0x5A, move_up = 0x08 };

// MOVCU of n elements (at most 127) from one direct address to another.
bytes move(uint8_t family, uint32_t from, uint32_t to, uint8_t n)
{
    return layout_a(family, move_up, direct(from), n, direct(to), n);
}

uint32_t tile_address(int column, int row) { return 0x700000 + 2 * uint32_t(row * 64 + column); }

// Character c: every pixel nibble 1 + c % 15, in palette bank (c >> 3) & 0xFF0.
uint16_t character_nibble(int c) { return uint16_t(1 + c % 15); }

void put16(std::vector<uint8_t>& rom, uint32_t at, uint16_t v)
{
    rom[at] = uint8_t(v);
    rom[at + 1] = uint8_t(v >> 8);
}

// Halfword tables copied in pieces of 127.
void add_copy(bytes& p, uint32_t from, uint32_t to, uint32_t halfwords)
{
    for (uint32_t done = 0; done < halfwords; done += 127) {
        const uint32_t n = std::min<uint32_t>(127, halfwords - done);
        const bytes b = move(halves_family, from + 2 * done, to + 2 * done, uint8_t(n));
        p.insert(p.end(), b.begin(), b.end());
    }
}

bytes mov_b(uint8_t value, uint32_t address) { return format2(0x09, imm(value, 0), direct(address)); }

bytes program()
{
    bytes p;
    auto add = [&](const bytes& b) { p.insert(p.end(), b.begin(), b.end()); };
    add(format2(0x2D, imm(0x53FF00, 2), reg(31)));  // stack at the top of work RAM
    add(format2(0x2D, imm(vector_page, 2), reg(0)));
    add(format2(0x12, reg(0), imm_quick(41 - 36)));   // LDPR R0, SBR
    add_copy(p, palette_data, 0x900000, 32);
    add_copy(p, char_data, 0x780000, 256 * 16);
    add_copy(p, tilemap_data, 0x700000, 48 * 64);
    add(move(bytes_family, command_data, 0xC40000, 1));  // one command to the sound board
    add(mov_b(0xFD, 0xE00002));                           // unmask the vblank request
    add(format2(0x13, imm(1u << 18, 2), imm(1u << 18, 2)));  // interrupts on
    // The echo loop: each input byte into the low bytes of its block of tile words.
    const size_t loop = p.size();
    for (int b = 0; b < 3; b++)
        for (int ty = 0; ty < echo_tiles; ty++)
            for (int tx = 0; tx < echo_tiles; tx++)
                add(format2(0x09, direct(0xC00010 + 2 * uint32_t(b)),
                            direct(tile_address(echo_column + 5 * b + tx, echo_row + ty))));
    add(branch16(0x7A, int16_t(long(loop) - long(p.size()))));
    return p;
}

bytes vblank_handler()
{
    return join({
        format3(0xDC, direct(frame_counter_address)),  // INC.W the counter
        format2(0x2D, imm(1, 2), direct(0x5017F0)),    // the game's mode word: started
        mov_b(0x10, 0xE00000),                         // acknowledge
        format3(0xFA, imm_quick(0)),                   // RETIS
    });
}

// The 68000 sound driver: idles, echoes every command from its level 2
// handler and keys a tone on FM channel 1 (hand-assembled; big-endian words).
std::vector<uint8_t> sound_program()
{
    std::vector<uint8_t> rom(0x1000, 0);
    auto word = [&](uint32_t at, uint16_t w) {
        rom[at] = uint8_t(w >> 8);
        rom[at + 1] = uint8_t(w);
    };
    auto longword = [&](uint32_t at, uint32_t v) {
        word(at, uint16_t(v >> 16));
        word(at + 2, uint16_t(v));
    };
    longword(0, 0x00F10000);  // stack
    longword(4, 0x100);       // start
    longword(0x68, 0x200);    // level 2 autovector
    const uint16_t start[] = {0x46FC, 0x2000, 0x60FE};  // move.w #$2000,sr; bra.s *
    std::vector<uint16_t> level2 = {0x1039, 0x00C2, 0x0001,   // move.b $C20001,d0
                                    0x13C0, 0x00C2, 0x0001};  // move.b d0,$C20001
    // Algorithm 7 with one loud operator at about 440 Hz, keyed: each pair is
    // move.b #register,$D00001 then move.b #value,$D00003.
    const uint8_t fm_tone[][2] = {{0x30, 0x01}, {0x40, 0x00}, {0x50, 0x1F}, {0x80, 0x0F}, {0xB0, 0x07},
                                  {0xB4, 0xC0}, {0xA4, 0x22}, {0xA0, 0x69}, {0x28, 0xF0}};
    for (const auto& r : fm_tone) {
        level2.insert(level2.end(), {0x13FC, r[0], 0x00D0, 0x0001});
        level2.insert(level2.end(), {0x13FC, r[1], 0x00D0, 0x0003});
    }
    level2.push_back(0x4E73);  // rte
    for (size_t i = 0; i < std::size(start); i++) word(0x100 + 2 * uint32_t(i), start[i]);
    for (size_t i = 0; i < level2.size(); i++) word(0x200 + 2 * uint32_t(i), level2[i]);
    return rom;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

uint16_t picture_tile(int column, int row) { return uint16_t(((column / 4 + row / 4) % 15)); }

uint32_t character_colour(int c)
{
    const int nibble = character_nibble(c);
    const int bank = ((c >> 3) & 0xFF0) >> 4;
    const uint16_t cell = palette_cell(nibble - 1 + bank * 7);
    return widen(cell & 0x1F) << 16 | widen((cell >> 5) & 0x1F) << 8 | widen((cell >> 10) & 0x1F);
}

torvik_regions make_regions()
{
    torvik_regions r;
    r.maincpu.assign(0x1000000, 0xFF);
    for (int i = 0; i < 32; i++) put16(r.maincpu, palette_data + 2 * uint32_t(i), 0);
    for (int bank = 0; bank < 2; bank++)
        for (int i = 1; i < 16; i++)
            put16(r.maincpu, palette_data + 2 * uint32_t(bank * 16 + i), palette_cell(i - 1 + bank * 7));
    for (int c = 0; c < 256; c++)
        for (int w = 0; w < 16; w++)
            put16(r.maincpu, char_data + 2 * uint32_t(c * 16 + w), uint16_t(character_nibble(c) * 0x1111));
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            put16(r.maincpu, tilemap_data + 2 * uint32_t(y * 64 + x), x < 62 ? picture_tile(x, y) : 0);
    r.maincpu[command_data] = sound_command;
    const auto put = [&](uint32_t at, const bytes& b) { std::copy(b.begin(), b.end(), r.maincpu.begin() + at); };
    put(0xFFFFF0, format3(0xD6, direct(code_start)));  // reset: JMP to the program
    for (int i = 0; i < 4; i++) r.maincpu[vblank_vector_slot + uint32_t(i)] = uint8_t(handler_address >> (8 * i));
    put(handler_address, vblank_handler());
    put(code_start, program());
    r.copro_tables.assign(0x1000, 0);
    r.polygons.assign(0x1000, 0);
    r.sndcpu = sound_program();
    r.pcm1.assign(0x1000, 0);
    r.pcm2.assign(0x1000, 0);
    return r;
}

bool write_loose_files(const torvik_regions& r, const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return write_file(folder + "/maincpu.bin", r.maincpu) && write_file(folder + "/copro_tables.bin", r.copro_tables) &&
           write_file(folder + "/polygons.bin", r.polygons) && write_file(folder + "/sndcpu.bin", r.sndcpu) &&
           write_file(folder + "/pcm1.bin", r.pcm1) && write_file(folder + "/pcm2.bin", r.pcm2);
}

}  // namespace synth
