#include "synth_program.h"

#include "synth_scene.h"
#include "v60_assembly.h"
#include "v60_encoder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <tuple>

namespace synth {

using namespace v60_asm;

namespace {

// Everything lies where the arcade set's member layout puts program ROM: code
// and its tables at 0x200000 (two interleaved members), data at 0xFC0000 and
// the reset entry at 0xFFFFF0 (one member each).
constexpr uint32_t code_start = 0x200000;
constexpr uint32_t vector_page = 0x210000;  // SBR
constexpr uint32_t vblank_vector_slot = vector_page + 4 * 65;  // vector 64 + request 1
constexpr uint32_t handler_address = 0x210200;
constexpr uint32_t list_template = 0x220000;
constexpr uint32_t positions_table = 0x22F000;
constexpr uint32_t polygon_palette_data = 0x22F800;
constexpr uint32_t shade_data = 0x230000;
constexpr uint32_t pose_tables = 0x240000;  // figure 1's, then figure 2's
constexpr uint32_t pose_table_bytes() { return figure_angles * figure_phases * pose_bytes; }
constexpr uint32_t palette_data = 0xFC0000;
constexpr uint32_t char_data = 0xFC0100;
constexpr uint32_t tilemap_data = 0xFC4000;
constexpr uint32_t command_data = 0xFC8000;

// Work RAM of the scene's program.
constexpr uint32_t seen_frame = 0x500104;  // the counter's value the last frame was made for
constexpr uint32_t back_list = 0x500108;   // the list buffer being written
constexpr uint32_t round_time = 0x50010C;  // frames into the round
constexpr uint32_t place_1 = 0x500110;     // figure 1's place along the line
constexpr uint32_t facing_1 = 0x500114;    // and its facing
constexpr uint32_t stride_1 = 0x500118;    // frames it has walked
constexpr uint32_t x_1 = 0x50011C;         // its x (float)

constexpr uint32_t list_buffer[2] = {0x600000, 0x610000};
constexpr uint32_t list_control = 0x680000, list_control2 = 0x680002;
constexpr uint32_t player_1_input = 0xC00012;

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

// Bank b's pen n is colour n - 1 + b * bank_colour_step. Any step but 7 keeps
// bit 7 of an echoed input byte in sight: it moves the character by 128 (8
// colours on) and the bank by one, and 8 + 7 colours come round to the same.
constexpr int bank_colour_step = 4;

void put16(std::vector<uint8_t>& rom, uint32_t at, uint16_t v)
{
    rom[at] = uint8_t(v);
    rom[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& rom, uint32_t at, uint32_t v)
{
    put16(rom, at, uint16_t(v));
    put16(rom, at + 2, uint16_t(v >> 16));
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

// The instructions of the scene's code, by name.
bytes mov_w(const operand& s, const operand& d) { return format2(0x2D, s, d); }
bytes mov_h(const operand& s, const operand& d) { return format2(0x1B, s, d); }
bytes movz_bw(const operand& s, const operand& d) { return format2(0x0D, s, d); }
bytes add_w(const operand& s, const operand& d) { return format2(0x84, s, d); }
bytes sub_w(const operand& s, const operand& d) { return format2(0xAC, s, d); }
bytes cmp_w(const operand& s, const operand& d) { return format2(0xBC, s, d); }
bytes and_w(const operand& s, const operand& d) { return format2(0xA4, s, d); }
bytes mulu_w(const operand& s, const operand& d) { return format2(0x95, s, d); }
// A negative count shifts right.
bytes shl_w(int count, const operand& d) { return format2(0xAD, imm(uint8_t(count), 0), d); }
bytes test1(int bit, const operand& d) { return format2(0x87, imm_quick(bit), d); }
// MOVCU.H with both lengths n (a count, or len_reg).
bytes movcu_h(const operand& from, const operand& to, uint8_t n) { return layout_a(0x5A, 0x08, from, n, to, n); }
bytes addf_s(const operand& s, const operand& d) { return two_fields(0x5C, 0x18, s, d); }
bytes mulf_s(const operand& s, const operand& d) { return two_fields(0x5C, 0x1A, s, d); }
bytes movf_s(const operand& s, const operand& d) { return two_fields(0x5C, 0x08, s, d); }
bytes cvt_ws(const operand& s, const operand& d) { return two_fields(0x5F, 0x00, s, d); }
operand word(uint32_t v) { return imm(v, 2); }
operand f32(float f) { return imm(float_bits(f), 2); }
enum : uint8_t { b_equal = 0x74, b_not_equal = 0x75, b_lower = 0x72, b_always = 0x7A };

// The start: stack, vector base, the tables the picture needs, list
// control, the scene's state, the sound command, interrupts on.
void start_up(assembly& a)
{
    a.add(format2(0x2D, imm(0x53FF00, 2), reg(31)));  // stack at the top of work RAM
    a.add(format2(0x2D, imm(vector_page, 2), reg(0)));
    a.add(format2(0x12, reg(0), imm_quick(41 - 36)));  // LDPR R0, SBR
    bytes copies;
    add_copy(copies, palette_data, 0x900000, 32);
    add_copy(copies, char_data, 0x780000, 256 * 16);
    add_copy(copies, tilemap_data, 0x700000, 48 * 64);
    add_copy(copies, polygon_palette_data, 0x902000, uint32_t(scene().polygon_palette.size()));
    a.add(copies);
    // The colour translation: the same table for red, green and blue.
    a.add(mov_w(word(0x2000), reg(3)));
    for (uint32_t c = 0; c < 3; c++) a.add(movcu_h(direct(shade_data), direct(0x910000 + 0x4000 * c), len_reg(3)));
    a.add(mov_h(imm(0x1F, 1), direct(list_control2)));  // the list is drawn
    a.add(mov_h(imm(0, 1), direct(list_control)));      // buffer 0 shown, swapped by hand
    a.add(mov_w(word(list_buffer[1]), direct(back_list)));
    a.add(mov_w(word(0), direct(round_time)));
    a.add(mov_w(word(figure_start_position), direct(place_1)));
    a.add(mov_w(word(0), direct(facing_1)));
    a.add(mov_w(word(0), direct(stride_1)));
    a.add(mov_w(direct(frame_counter_address), direct(seen_frame)));
    a.add(move(bytes_family, command_data, 0xC40000, 1));  // one command to the sound board
    a.add(mov_b(0xFD, 0xE00002));                           // unmask the vblank request
    a.add(format2(0x13, imm(1u << 18, 2), imm(1u << 18, 2)));  // interrupts on
}

// Player 1's directions: left and right walk along the line (within its
// places), up and down turn; walking or turning moves the stride on.
void read_player_1(assembly& a)
{
    a.add(movz_bw(direct(player_1_input), reg(5)));  // active low
    a.add(mov_w(word(0), reg(9)));
    // Left.
    a.add(test1(7, reg(5)));
    a.branch(b_not_equal, "no_left");
    a.add(cmp_w(word(0), direct(place_1)));
    a.branch(b_equal, "no_left");
    a.add(sub_w(word(1), direct(place_1)));
    a.add(mov_w(word(1), reg(9)));
    a.label("no_left");
    // Right.
    a.add(test1(6, reg(5)));
    a.branch(b_not_equal, "no_right");
    a.add(cmp_w(word(figure_positions - 1), direct(place_1)));
    a.branch(b_equal, "no_right");
    a.add(add_w(word(1), direct(place_1)));
    a.add(mov_w(word(1), reg(9)));
    a.label("no_right");
    // Up and down.
    for (const auto& [bit, step, skip] : {std::tuple{5, 1, "no_up"}, std::tuple{4, -1, "no_down"}}) {
        a.add(test1(bit, reg(5)));
        a.branch(b_not_equal, skip);
        a.add(add_w(word(uint32_t(step)), direct(facing_1)));
        a.add(and_w(word(figure_angles - 1), direct(facing_1)));
        a.add(mov_w(word(1), reg(9)));
        a.label(skip);
    }
    a.add(cmp_w(word(0), reg(9)));
    a.branch(b_equal, "standing");
    a.add(add_w(word(1), direct(stride_1)));
    a.label("standing");
}

// Copies a figure's part matrices from the pose table at R1 over the list
// at R10; figure 1's are moved along the line by its x.
void place_figure(assembly& a, int f)
{
    const scene_t& s = scene();
    for (int part = 0; part < figure_parts; part++) {
        const uint32_t at = s.part_matrix[size_t(f)][size_t(part)];
        a.add(movcu_h(disp_r(1, int32_t(48 * part), 32), disp_r(10, int32_t(2 * (at + matrix_floats)), 32), 24));
        if (f == 0) a.add(addf_s(direct(x_1), disp_r(10, int32_t(2 * (at + matrix_x_offset)), 32)));
    }
}

// R1 = the pose table entry for the facing in R2 and the stride step in R1.
void pose_address(assembly& a, uint32_t table)
{
    a.add(shl_w(3, reg(2)));
    a.add(add_w(reg(2), reg(1)));
    a.add(mulu_w(word(pose_bytes), reg(1)));
    a.add(add_w(word(table), reg(1)));
}

// One frame of the scene: the list copied into the back buffer, the round's
// time, the list patched, and the buffers swapped.
void make_frame(assembly& a)
{
    const scene_t& s = scene();
    read_player_1(a);
    a.add(mov_w(direct(back_list), reg(10)));
    a.add(mov_w(word(uint32_t(s.list.size())), reg(3)));
    a.add(movcu_h(direct(list_template), reg_indirect(10), len_reg(3)));
    a.add(add_w(word(1), direct(round_time)));
    a.add(cmp_w(word(round_frames), direct(round_time)));
    a.branch(b_lower, "playing");
    a.add(cmp_w(word(round_frames + break_frames), direct(round_time)));
    a.branch(b_lower, "between_rounds");
    a.add(mov_w(word(0), direct(round_time)));
    a.add(mov_w(word(figure_start_position), direct(place_1)));
    a.add(mov_w(word(0), direct(facing_1)));
    a.add(mov_w(word(0), direct(stride_1)));
    a.branch(b_always, "playing");

    // Between rounds the list ends after its set-up: no objects.
    a.label("between_rounds");
    a.add(mov_w(word(0xFF), disp_r(10, int32_t(2 * s.break_at), 32)));
    a.branch(b_always, "swap");

    a.label("playing");
    // Figure 1: facing and stride pick its pose; its place its x.
    a.add(mov_w(direct(stride_1), reg(1)));
    a.add(shl_w(-2, reg(1)));
    a.add(and_w(word(figure_phases - 1), reg(1)));
    a.add(mov_w(direct(facing_1), reg(2)));
    pose_address(a, pose_tables);
    a.add(mov_w(direct(place_1), reg(4)));
    a.add(shl_w(2, reg(4)));
    a.add(mov_w(disp_r(4, int32_t(positions_table), 32), direct(x_1)));
    place_figure(a, 0);
    a.add(addf_s(direct(x_1), disp_r(10, int32_t(2 * (s.shadow_matrix[0] + matrix_x_offset)), 32)));
    // Figure 2 turns by itself, a facing every two frames, and walks on the spot.
    a.add(mov_w(direct(frame_counter_address), reg(2)));
    a.add(mov_w(reg(2), reg(1)));
    a.add(shl_w(-1, reg(2)));
    a.add(and_w(word(figure_angles - 1), reg(2)));
    a.add(shl_w(-3, reg(1)));
    a.add(and_w(word(figure_phases - 1), reg(1)));
    pose_address(a, pose_tables + pose_table_bytes());
    place_figure(a, 1);
    // The round bar: the frames left.
    a.add(mov_w(word(round_frames), reg(7)));
    a.add(sub_w(direct(round_time), reg(7)));
    a.add(cvt_ws(reg(7), reg(6)));
    a.add(mulf_s(f32(s.bar_per_frame), reg(6)));
    a.add(addf_s(f32(s.bar_left), reg(6)));
    for (uint32_t at : s.bar_x) a.add(movf_s(reg(6), disp_r(10, int32_t(2 * at), 32)));

    // Show what was written; the other buffer is written next.
    a.label("swap");
    a.add(cmp_w(word(list_buffer[0]), reg(10)));
    a.branch(b_equal, "show_first");
    a.add(mov_h(imm(0x08, 1), direct(list_control)));
    a.add(mov_w(word(list_buffer[0]), direct(back_list)));
    a.branch(b_always, "main_loop");
    a.label("show_first");
    a.add(mov_h(imm(0x00, 1), direct(list_control)));
    a.add(mov_w(word(list_buffer[1]), direct(back_list)));
    a.branch(b_always, "main_loop");
}

bytes program()
{
    assembly a(code_start);
    start_up(a);
    // The main loop echoes each input byte into the low bytes of its block
    // of tile words, and makes the scene's frame once after each vblank.
    a.label("main_loop");
    for (int b = 0; b < 3; b++)
        for (int ty = 0; ty < echo_tiles; ty++)
            for (int tx = 0; tx < echo_tiles; tx++)
                a.add(format2(0x09, direct(0xC00010 + 2 * uint32_t(b)),
                              direct(tile_address(echo_column + 5 * b + tx, echo_row + ty))));
    a.add(cmp_w(direct(frame_counter_address), direct(seen_frame)));
    a.branch(b_equal, "main_loop");
    a.add(mov_w(direct(frame_counter_address), direct(seen_frame)));
    make_frame(a);
    return a.finish();
}

// The value of the game's mode word once it runs its wide-screen picture.
constexpr uint32_t wide_mode = 0x5020F0;

bytes vblank_handler()
{
    return join({
        format3(0xDC, direct(frame_counter_address)),  // INC.W the counter
        format2(0x2D, imm(wide_mode, 2), direct(0x5017F0)),  // the game's mode word: started, wide picture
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
    const uint16_t cell = palette_cell(nibble - 1 + bank * bank_colour_step);
    return widen(cell & 0x1F) << 16 | widen((cell >> 5) & 0x1F) << 8 | widen((cell >> 10) & 0x1F);
}

torvik_regions make_regions()
{
    torvik_regions r;
    r.maincpu.assign(0x1000000, 0xFF);
    for (int i = 0; i < 32; i++) put16(r.maincpu, palette_data + 2 * uint32_t(i), 0);
    for (int bank = 0; bank < 2; bank++)
        for (int i = 1; i < 16; i++)
            put16(r.maincpu, palette_data + 2 * uint32_t(bank * 16 + i), palette_cell(i - 1 + bank * bank_colour_step));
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
    const bytes code = program();
    if (code_start + code.size() > vector_page || pose_tables + 2 * pose_table_bytes() > 0x300000)
        throw std::logic_error("synth: the program or its tables outgrew their places");
    put(code_start, code);
    const scene_t& s = scene();
    for (size_t i = 0; i < s.list.size(); i++) put16(r.maincpu, list_template + 2 * uint32_t(i), s.list[i]);
    for (size_t i = 0; i < s.positions.size(); i++)
        put32(r.maincpu, positions_table + 4 * uint32_t(i), float_bits(s.positions[i]));
    for (size_t i = 0; i < s.polygon_palette.size(); i++)
        put16(r.maincpu, polygon_palette_data + 2 * uint32_t(i), s.polygon_palette[i]);
    for (size_t i = 0; i < s.shade_table.size(); i++) put16(r.maincpu, shade_data + 2 * uint32_t(i), s.shade_table[i]);
    uint32_t at = pose_tables;
    for (const std::vector<uint8_t>& t : s.poses) {
        put(at, t);
        at += uint32_t(t.size());
    }
    r.copro_tables.assign(0x1000, 0);
    r.polygons.resize(s.polygon_rom.size() * 4);
    for (size_t i = 0; i < s.polygon_rom.size(); i++) put32(r.polygons, 4 * uint32_t(i), s.polygon_rom[i]);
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
