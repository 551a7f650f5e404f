/*
 * Checks how the board decodes addresses, using only its public read and write methods and
 * comparing results with rom_word or with the arrays behind each region. Each test builds a fresh
 * board with make_board, seeds or writes memory, then reads back in program space or in I/O space.
 * The edge table pins region boundaries, open-bus holes and 24-bit wrapping. The other tests cover
 * the bank window register, byte lanes on writes, the tile dirty flag, palette-to-RGB conversion,
 * the I/O area's ports and cycle charge, the busy countdown and padding of short ROM regions.
 */
#include "board_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// One row of the edge table: io picks I/O space over program space, width picks the accessor, and
// expected is compared with the zero-extended result.
struct read_case {
    const char* what;
    bool io;
    int width;
    uint32_t address;
    uint32_t expected;
};

// Any width other than 8 or 16 goes to the 32-bit accessor.
uint32_t read(torvik& b, bool io, int width, uint32_t a) {
    switch (width) {
    case 8: return io ? b.io_read8(a) : b.read8(a);
    case 16: return io ? b.io_read16(a) : b.read16(a);
    default: return io ? b.io_read32(a) : b.read32(a);
    }
}

}  // namespace

TEST(board_memory_map, decode_table_at_region_edges) {
    auto b = make_board();
    // Different multipliers make neighbouring bytes differ, so a read at the wrong offset or with
    // swapped halves changes the value. For example, work_ram[0]=1 and work_ram[1]=8, so wram16(0)
    // is 0x0801.
    for (uint32_t i = 0; i < 0x40000; i++) b->work_ram[i] = uint8_t(i * 7 + 1);
    for (uint32_t i = 0; i < 0x10000; i++) b->backup_ram[i] = uint8_t(i * 3);
    // These sentinels sit exactly at the first or last entry of each word RAM, so an off-by-one
    // region bound reads something else.
    b->list_ram[0][0x7FFF] = 0x1111;
    b->list_ram[1][0] = 0x2222;
    b->tiles.tile_ram[0x7FFF] = 0x3333;
    b->tiles.char_ram[0x3FFFF] = 0x4444;
    b->palette_ram[0x1FFF] = 0x5555;
    b->xlat_ram[0x5FFF] = 0x6666;
    // Composes a halfword from two work RAM bytes, low byte first, the same order the board uses.
    auto wram16 = [&](uint32_t o) { return uint32_t(b->work_ram[o] | b->work_ram[o + 1] << 8); };

    // After make_board the window at 0x100000 shows ROM from 0x1000000. Unmapped holes read
    // 0xFFFF. An odd 16-bit I/O read returns the aligned word, while an odd program-space read
    // joins the high byte of one word with the low byte of the next.
    const read_case cases[] = {
        {"rom start", false, 16, 0x000000, rom_word(0)},
        {"rom end", false, 16, 0x0FFFFE, rom_word(0x0FFFFE)},
        {"bank 0 start", false, 16, 0x100000, rom_word(0x1000000)},
        {"bank 0 end", false, 16, 0x1FFFFE, rom_word(0x10FFFFE)},
        {"second rom", false, 16, 0x200000, rom_word(0x200000)},
        {"second rom end", false, 16, 0x2FFFFE, rom_word(0x2FFFFE)},
        {"hole after rom", false, 16, 0x300000, 0xFFFF},
        {"high rom", false, 16, 0xF80000, rom_word(0xF80000)},
        {"top of space", false, 16, 0xFFFFFE, rom_word(0xFFFFFE)},
        {"below high rom", false, 16, 0xF7FFFE, 0xFFFF},
        {"odd address reads aligned word", true, 16, 0x000003, rom_word(0x000002)},
        {"odd address composes two bytes", false, 16, 0x000003,
         uint32_t(rom_word(2) >> 8 | (rom_word(4) & 0xFF) << 8)},
        {"byte, even lane", false, 8, 0x000010, uint32_t(rom_word(0x10) & 0xFF)},
        {"byte, odd lane", false, 8, 0x000011, uint32_t(rom_word(0x10) >> 8)},
        {"io byte, odd lane", true, 8, 0x000011, uint32_t(rom_word(0x10) >> 8)},
        {"word, little-endian halves", false, 32, 0x000020, rom_word(0x20) | uint32_t(rom_word(0x22)) << 16},
        {"backup ram", false, 16, 0x40FFFE, uint32_t(b->backup_ram[0xFFFE] | b->backup_ram[0xFFFF] << 8)},
        {"after backup ram", false, 16, 0x410000, 0xFFFF},
        {"work ram start", false, 16, 0x500000, wram16(0)},
        {"work ram end", false, 16, 0x53FFFE, wram16(0x3FFFE)},
        {"after work ram", false, 16, 0x540000, 0xFFFF},
        {"list 0 end", false, 16, 0x60FFFE, 0x1111},
        {"list 1 start", false, 16, 0x610000, 0x2222},
        {"tile ram end", false, 16, 0x70FFFE, 0x3333},
        {"char ram end", false, 16, 0x7FFFFE, 0x4444},
        {"palette end", true, 16, 0x903FFE, 0x5555},
        {"translation end", false, 16, 0x91BFFE, 0x6666},
        {"after translation", false, 16, 0x91C000, 0xFFFF},
        {"list control adds 0x30", false, 16, 0x680000, 0x0030},
        {"irq mask starts all set", false, 16, 0xE00002, 0x00FF},
        {"latch empty reads 0", false, 16, 0xC40000, 0xFF00},
        {"latch status idle", false, 16, 0xC40002, 0xFF85},
        {"bank register reads nothing", false, 16, 0xE00004, 0xFFFF},
        {"address wraps to 24 bits", false, 16, 0x1000010, rom_word(0x10)},
    };
    // The case name goes into the failure message, so a broken row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(read(*b, c.io, c.width, c.address), c.expected) << c.what;
}

// Writing n<<4|1 to 0xE00004 maps ROM offset 0x1000000 + n*0x100000 into 0x100000–0x1FFFFF. For
// n=3 the value is 0x31 and the window starts at 0x1300000.
TEST(board_memory_map, every_bank_of_the_window) {
    auto b = make_board();
    for (uint32_t n = 0; n < 8; n++) {
        b->write16(0xE00004, uint16_t(n << 4 | 1));
        EXPECT_EQ(b->read16(0x100000), rom_word(0x1000000 + n * 0x100000)) << n;
        EXPECT_EQ(b->read16(0x1FFFFE), rom_word(0x10FFFFE + n * 0x100000)) << n;
    }
    // Bank 2 becomes the reference, so a write whose low nibble is not 1 must leave it showing.
    b->write16(0xE00004, 0x21);
    const uint16_t bank2 = b->read16(0x100000);
    EXPECT_EQ(bank2, rom_word(0x1200000));
    b->write16(0xE00004, 0x22);  // low nibble not 1: no change
    EXPECT_EQ(b->read16(0x100000), bank2);
    // reset must put the window back on bank 0 even though bank 2 was the last selection.
    b->reset();
    EXPECT_EQ(b->read16(0x100000), rom_word(0x1000000));
}

TEST(board_memory_map, write_lanes_in_both_spaces) {
    auto b = make_board();
    // 0xAA marks bytes that were never written, so a cleared lane and an untouched lane can be
    // told apart.
    std::fill(b->work_ram.begin(), b->work_ram.begin() + 16, 0xAA);
    b->write8(0x500001, 0x12);  // program space: the high byte only
    EXPECT_EQ(b->work_ram[0], 0xAA);
    EXPECT_EQ(b->work_ram[1], 0x12);
    b->io_write8(0x500001, 0x34);  // I/O space: a whole halfword, byte in the low lane
    EXPECT_EQ(b->work_ram[0], 0x34);
    EXPECT_EQ(b->work_ram[1], 0x00);
    b->write16(0x500003, 0xBEEF);  // odd: two byte writes
    EXPECT_EQ(b->work_ram[3], 0xEF);
    EXPECT_EQ(b->work_ram[4], 0xBE);
    // A 32-bit round trip in each space; the two targets do not overlap.
    b->write32(0x500008, 0x11223344);
    EXPECT_EQ(b->read32(0x500008), 0x11223344u);
    b->io_write32(0x50000C, 0x55667788);
    EXPECT_EQ(b->io_read32(0x50000C), 0x55667788u);

    b->write8(0x600003, 0x77);  // masked word RAMs keep the other lane
    b->write8(0x600002, 0x66);
    // The halfword at 0x600002 is list_ram[0][1]: 0x66 goes to its low lane and 0x77 to its high
    // lane, giving 0x7766.
    EXPECT_EQ(b->list_ram[0][1], 0x7766);
    // 0x910001 is the odd byte of the first translation RAM word, so 0x99 lands in the high lane
    // and the low lane stays 0.
    b->write8(0x910001, 0x99);
    EXPECT_EQ(b->xlat_ram[0], 0x9900);

    b->write16(0x000000, 0x1234);  // ROM ignores writes
    EXPECT_EQ(b->read16(0), rom_word(0));
}

// Writes to the first half of tile RAM (0x700000–0x707FFE) and to char RAM (from 0x780000) set the
// dirty flag; writes to the second half of tile RAM do not. Every case clears the flag first and
// checks that the data reads back.
TEST(board_memory_map, tile_dirty_rule) {
    auto b = make_board();
    struct {
        uint32_t address;
        bool dirties;
    } cases[] = {{0x700000, true}, {0x707FFE, true}, {0x708000, false}, {0x70FFFE, false},
                 {0x780000, true}, {0x7FFFFE, true}};
    for (const auto& c : cases) {
        b->tiles.dirty = false;
        b->write16(c.address, 0x1234);
        EXPECT_EQ(b->tiles.dirty, c.dirties) << std::hex << c.address;
        EXPECT_EQ(b->read16(c.address), 0x1234) << std::hex << c.address;
    }
}

// rgb_palette[i] follows the palette word at 0x900000+2*i and is recomputed from the whole word
// after each write, byte writes included.
TEST(board_memory_map, palette_write_keeps_rgb) {
    auto b = make_board();
    b->write16(0x900002, 0x801F);  // full-intensity red
    EXPECT_EQ(b->rgb_palette[1], 0xFF0000u);
    b->write16(0x900004, 0x03E0);  // green at half intensity
    EXPECT_EQ(b->rgb_palette[2], 0x007F00u);
    b->write8(0x900005, 0x83);  // the high byte alone sets full intensity
    EXPECT_EQ(b->palette_ram[2], 0x83E0);
    EXPECT_EQ(b->rgb_palette[2], 0x00FF00u);
}

// Port p sits at 0xC00000+2*p. inputs[0..2] appear in the low byte of ports 8–10 with 0xFF above,
// ports 11–14 read 0xFFFF, and port 40 returns io_ram[40]. Each of the 11 reads costs one cycle,
// so m_icount goes from 100 to 89.
TEST(board_io_area, builtin_replacement_ports_and_cycle_cost) {
    auto b = make_board();
    b->inputs[0] = 0xFE;
    b->inputs[1] = 0xFD;
    b->inputs[2] = 0xFB;
    b->io_ram[40] = 0x5A;
    struct {
        unsigned p;
        uint16_t expected;
    } ports[] = {{0, 0xFF00}, {7, 0xFF00}, {8, 0xFFFE}, {9, 0xFFFD}, {10, 0xFFFB},
                 {11, 0xFFFF}, {14, 0xFFFF}, {15, 0xFF00}, {32, 0xFF00}, {33, 0xFF40}, {40, 0xFF5A}};
    b->cpu.m_icount = 100;
    for (const auto& c : ports) EXPECT_EQ(b->read16(0xC00000 + 2 * c.p), c.expected) << c.p;
    EXPECT_EQ(b->cpu.m_icount, 100 - int(std::size(ports)));

    // The charge goes through the counter pointer, in the I/O space too,
    // and nowhere else.
    int32_t other = 50;
    // Only the I/O-space byte read inside the area charges a cycle. The work RAM read and the read
    // at 0xC01000, just past the area, charge nothing, so other goes from 50 to 49.
    b->cpu.m_icount_ptr = &other;
    b->io_read8(0xC00FFF);
    b->read16(0x500000);
    b->read16(0xC01000);
    EXPECT_EQ(other, 49);
    EXPECT_EQ(b->cpu.m_icount, 100 - int(std::size(ports)));
    // Points the counter back at the CPU's own m_icount, so later charges stop going to the local
    // other.
    b->cpu.m_icount_ptr = &b->cpu.m_icount;

    b->write8(0xC0001E, 0x42);  // port 15: the output byte
    EXPECT_EQ(b->output, 0x42);
    b->write8(0xC0001F, 0x43);  // odd byte: low lane only, ignored
    EXPECT_EQ(b->output, 0x42);
    // 0xC00200 is port 256; its low byte is stored in io_ram[256].
    b->write16(0xC00200, 0x1234);
    EXPECT_EQ(b->io_ram[256], 0x34);
}

// While a value of 3 is held, the register clears after 1,600,000 cycles. Polling in 656-cycle
// steps stops at the first multiple of 656 at or beyond that: (1600000+655)/656 = 2440 steps,
// which is 1,600,640 cycles. A value of 1 clears after 160 cycles.
TEST(board_io_area, busy_register_counts_down) {
    auto b = make_board();
    b->write8(0xC00040, 3);
    EXPECT_EQ(b->read8(0xC00040), 3);
    int cycles = 0;
    // The 2,000,000-cycle bound ends the loop if the register never clears.
    while (b->read8(0xC00040) == 3 && cycles < 2000000) {
        b->run_io_board(656);
        cycles += 656;
    }
    EXPECT_EQ(b->read8(0xC00040), 0);
    EXPECT_EQ(cycles, (1600000 + 655) / 656 * 656);

    b->write8(0xC00040, 1);
    b->run_io_board(159);
    EXPECT_EQ(b->read8(0xC00040), 1);
    b->run_io_board(1);
    EXPECT_EQ(b->read8(0xC00040), 0);
}

// A two-byte main ROM is padded up to the full space: the bytes 0x34,0x12 read as 0x1234, the top
// of the space and bank 7's window read 0xFFFF, and copro_tables gets its full size.
TEST(board_memory_map, short_regions_are_padded) {
    torvik::regions r;
    r.maincpu = {0x34, 0x12};
    torvik b(std::move(r));
    EXPECT_EQ(b.read16(0), 0x1234);
    EXPECT_EQ(b.read16(0xFFFFFE), 0xFFFF);  // padding, read safely
    b.write16(0xE00004, 0x71);
    EXPECT_EQ(b.read16(0x1FFFFE), 0xFFFF);
    EXPECT_EQ(b.rom.copro_tables.size(), torvik::copro_tables_size);
}
