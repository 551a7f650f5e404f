// The I/O board's address map, its I/O chip, its pacing, and a small Z80
// program that talks to the EEPROM and the shared RAM as the board's own would.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "io_board.h"

namespace {

struct board_fixture : testing::Test {
    // Jumps to itself, so run() spends time without the program touching anything else on the
    // board.
    std::vector<uint8_t> rom = std::vector<uint8_t>{0x18, 0xFE};  // JR $
    // Declared before io so that it exists when io is built from it; the tests then look at this
    // caller-owned array to see what the chip's shared-RAM commands wrote.
    uint8_t io_ram[io_ram_size] = {};
    io_board io{rom, io_ram};
    // Each test starts from a reset board, so chip registers and the cycle counters begin at zero.
    void SetUp() override { io.reset(); }
};

// A ROM shorter than 64 KB is padded with 0xFF, so the three bytes {1, 2, 3} keep their places and
// rom[3] onward reads 0xFF. A ROM longer than 64 KB keeps only its first 0x10000 bytes, which is
// why the 0x22 placed at 0xFFFF survives. Inputs start at 0xFF, the EEPROM words start blank at
// 0xFFFF, and the EEPROM starts write-disabled.
TEST(io_board_setup, construction_pads_or_cuts_the_rom_and_starts_write_disabled) {
    uint8_t io_ram[io_ram_size] = {};
    io_board small({1, 2, 3}, io_ram);
    ASSERT_EQ(small.rom.size(), 0x10000u);
    EXPECT_EQ(small.rom[2], 3);
    EXPECT_EQ(small.rom[3], 0xFF);
    EXPECT_EQ(small.rom[0xFFFF], 0xFF);
    std::vector<uint8_t> big(0x18000, 0x11);
    big[0xFFFF] = 0x22;
    io_board large(big, io_ram);
    EXPECT_EQ(large.rom.size(), 0x10000u);
    EXPECT_EQ(large.rom[0xFFFF], 0x22);
    EXPECT_EQ(small.inputs[0], 0xFF);
    EXPECT_EQ(small.inputs[2], 0xFF);
    EXPECT_EQ(small.eeprom.words[63], 0xFFFF);
    EXPECT_TRUE(small.eeprom.write_disabled);
}

// The expected map: ROM reads from 0x0000 to 0x3FFF and ignores writes; RAM occupies 0x4000 to
// 0x5FFF (ram[0] to ram[0x1FFF]); 0x6000, 0x8010 and 0xFFFF read 0; and 0x800D reads the 0x08 that
// chip register 13 gives.
TEST_F(board_fixture, address_map) {
    io.rom[0x1234] = 0x56;
    io.rom[0x7000] = 0x99;  // beyond the visible 16 KB
    EXPECT_EQ(io_board::read_byte(&io, 0x1234), 0x56);
    EXPECT_EQ(io_board::read_byte(&io, 0x7000), 0);
    io_board::write_byte(&io, 0x1234, 0);
    EXPECT_EQ(io.rom[0x1234], 0x56);
    io_board::write_byte(&io, 0x4000, 0x12);
    io_board::write_byte(&io, 0x5FFF, 0x34);
    // Checked through ram[0] below: a write to 0x6000 must not wrap round onto the first RAM byte.
    io_board::write_byte(&io, 0x6000, 0x56);
    EXPECT_EQ(io.ram[0], 0x12);
    EXPECT_EQ(io.ram[0x1FFF], 0x34);
    EXPECT_EQ(io_board::read_byte(&io, 0x5FFF), 0x34);
    EXPECT_EQ(io_board::read_byte(&io, 0x6000), 0);
    EXPECT_EQ(io_board::read_byte(&io, 0x800D), 0x08);
    EXPECT_EQ(io_board::read_byte(&io, 0x8010), 0);
    EXPECT_EQ(io_board::read_byte(&io, 0xFFFF), 0);
    // An unmapped Z80 I/O port reads all ones.
    EXPECT_EQ(io_board::port_in(&io.z80, 0x12), 0xFF);
}

// Registers 8 and 10 read back what was written. After command 0x42, register 9 reads 0xFF and
// register 11 holds the command byte. Registers 7, 14 and 15 read 0xFF.
TEST_F(board_fixture, chip_registers_read) {
    io.chip_write(8, 0x0A);
    io.chip_write(10, 0x3C);
    io.chip_write(9, 0x42);  // a command that does nothing more
    struct { int reg; uint8_t want; } cases[] = {
        {7, 0xFF}, {8, 0x0A}, {9, 0xFF}, {10, 0x3C}, {11, 0x42}, {13, 0x08}, {14, 0xFF}, {15, 0xFF},
    };
    for (auto c : cases) EXPECT_EQ(io.chip_read(c.reg), c.want) << "register " << c.reg;
}

TEST_F(board_fixture, ports_read_inputs_or_latches_by_direction) {
    io.inputs[0] = 0xFE;
    io.inputs[1] = 0xFD;
    io.inputs[2] = 0xFB;
    // Each latch gets its own value (port 3 gets 0x13), so a read that returns a latch can be told
    // apart from a read that returns an input.
    for (int port = 0; port < 7; port++) io.chip_write(port, static_cast<uint8_t>(0x10 + port));
    io.chip_write(0, 0x00);
    io.chip_write(8, 0x7F);  // every port reads its input
    // With direction 0x7F, ports 1 to 3 return inputs[0] to inputs[2]. Ports 0, 4 and 5 read 0xFF.
    EXPECT_EQ(io.chip_read(0), 0xFF);
    EXPECT_EQ(io.chip_read(1), 0xFE);
    EXPECT_EQ(io.chip_read(2), 0xFD);
    EXPECT_EQ(io.chip_read(3), 0xFB);
    EXPECT_EQ(io.chip_read(4), 0xFF);
    EXPECT_EQ(io.chip_read(5), 0xFF);
    EXPECT_EQ(io.chip_read(6), 0xFF);  // DO idles high, bits 0-6 set

    io.chip_write(0, 0x01);  // port 0 bit 0 gates the inputs off
    EXPECT_EQ(io.chip_read(1), 0xFF);
    EXPECT_EQ(io.chip_read(3), 0xFF);
    io.chip_write(0, 0x00);
    EXPECT_EQ(io.chip_read(1), 0xFE);

    // Direction 0 makes every port read back its latch, so port 3 now reads 0x13.
    io.chip_write(8, 0x00);
    for (int port = 1; port < 7; port++) EXPECT_EQ(io.chip_read(port), 0x10 + port);
}

TEST_F(board_fixture, port_outputs_and_direction_changes) {
    io.chip_write(5, 0x77);
    EXPECT_EQ(io.output, 0x77);
    // The output effect applies whatever the direction.
    io.chip_write(8, 0x21);
    io.chip_write(5, 0x66);
    EXPECT_EQ(io.output, 0x66);
    io.output = 0;
    // Port 5 turning to output drives its latch again; port 0 stays as it was.
    io.chip_write(8, 0x01);
    EXPECT_EQ(io.output, 0x66);
    // Port 0 turning to output drives the gate again.
    io.chip_write(0, 0x01);
    // The flag is cleared by hand, so the check below shows that the direction change on its own
    // sets the gate again from port 0's latch bit 0.
    io.inputs_off = false;
    io.chip_write(8, 0x00);
    EXPECT_TRUE(io.inputs_off);
}

// Register 10 holds the data byte and register 9 takes a command. With 0x99 in register 10,
// command 0x75 stores it at io_ram[5]. Commands 0x00 and 0x01 load the low and high bytes of the
// address. Command 0x07 stores the data at that address.
TEST_F(board_fixture, shared_ram_commands) {
    io.chip_write(10, 0x99);
    io.chip_write(9, 0x75);
    EXPECT_EQ(io_ram[5], 0x99);

    io.chip_write(10, 0x34);
    io.chip_write(9, 0x00);
    io.chip_write(10, 0x0F);  // address 0xF34: wraps to 0x734
    io.chip_write(9, 0x01);
    EXPECT_EQ(io.address, 0x0F34);
    io.chip_write(10, 0xAB);
    io.chip_write(9, 0x07);
    EXPECT_EQ(io_ram[0x734], 0xAB);
    // The RAM is changed behind the chip's back, and register 12 still returns the new byte, so
    // register 12 reads the shared RAM at the held address on each read.
    io_ram[0x734] = 0xCD;
    EXPECT_EQ(io.chip_read(12), 0xCD);
}

TEST_F(board_fixture, run_paces_by_microseconds_and_carries_the_overshoot) {
    // One line of 656 V60 cycles: 41 us, 164 T-states. JR $ takes 12.
    io.run(41.0);
    // 41 us is 164 T-states, 4 per microsecond. JR $ runs whole: 13 loops make 156, which is
    // short, so 14 run for 168 and 4 are owed back as carry.
    EXPECT_EQ(io.z80.m_cycles, 168u);
    EXPECT_DOUBLE_EQ(io.carry, -4.0);
    io.run(41.0);
    // The second call owes 164 minus the 4 already run, which is 160. Another 14 loops make 168,
    // leaving the carry at -8.
    EXPECT_EQ(io.z80.m_cycles, 336u);  // 160 owed, 168 ran
    EXPECT_DOUBLE_EQ(io.carry, -8.0);
    // now counts T-states run, the same 336 as the Z80's own counter here.
    EXPECT_EQ(io.now, 336u);
    io.run(0.5);  // 2 T-states owed against 8 already run: nothing
    EXPECT_EQ(io.z80.m_cycles, 336u);
    EXPECT_DOUBLE_EQ(io.carry, -6.0);
}

TEST_F(board_fixture, reset_keeps_eeprom_and_ram_and_clears_the_chip) {
    io.eeprom.words[3] = 0x1234;
    io.ram[7] = 0x55;
    io.chip_write(8, 0x42);
    io.chip_write(10, 0x42);
    io.chip_write(0, 0x41);
    // Makes now and m_cycles nonzero, so the zero checks after the reset show that reset cleared
    // them.
    io.run(100);
    io.reset();
    EXPECT_EQ(io.eeprom.words[3], 0x1234);
    EXPECT_EQ(io.ram[7], 0x55);
    EXPECT_EQ(io.direction, 0);
    EXPECT_EQ(io.data_reg, 0);
    EXPECT_EQ(io.port_latch[0], 0);
    EXPECT_FALSE(io.inputs_off);
    EXPECT_EQ(io.eeprom.state, eeprom_93c46::idle);
    EXPECT_EQ(io.eeprom.cs, 0);
    EXPECT_EQ(io.now, 0u);
    EXPECT_EQ(io.z80.m_cycles, 0u);
    // After reset the Z80's user pointer points back at the board.
    EXPECT_EQ(io.z80.m_user, &io);
}

// An unopened file gives an empty vector, which the caller's ASSERT_FALSE reports along with the
// path.
std::vector<uint8_t> read_program(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(io_board_program, writes_and_reads_the_eeprom_and_copies_inputs) {
    std::vector<uint8_t> program = read_program(QN_IO_TEST_PROGRAM);
    ASSERT_FALSE(program.empty()) << QN_IO_TEST_PROGRAM;
    uint8_t io_ram[io_ram_size] = {};
    io_board io(program, io_ram);
    io.reset();
    io.inputs[0] = 0xFE;
    io.inputs[1] = 0xDF;
    io.inputs[2] = 0x7B;
    // Each step is one line of 656 cycles at 16 MHz, which is 41 us. The run stops at 424 lines or
    // when the program writes 0x5A to the output.
    for (int line = 0; line < 424 && io.output != 0x5A; line++) io.run(656 * 1e6 / 16e6);
    EXPECT_EQ(io.output, 0x5A);
    EXPECT_EQ(io_ram[0], 0xFE);
    EXPECT_EQ(io_ram[1], 0xDF);
    EXPECT_EQ(io_ram[2], 0x7B);
    EXPECT_EQ(io.eeprom.words[7], 0xBEEF);
    EXPECT_EQ(io.eeprom.words[6], 0xFFFF);
    // The shared RAM holds word 7 as read back through the serial lines, low byte at 0x123 and
    // high byte at 0x124.
    EXPECT_EQ(io_ram[0x123], 0xEF);
    EXPECT_EQ(io_ram[0x124], 0xBE);
    // The image lays out the words low byte first, so word 7 takes bytes 14 and 15.
    eeprom_image image = io.eeprom_image_bytes();
    EXPECT_EQ(image[14], 0xEF);
    EXPECT_EQ(image[15], 0xBE);
    // The program waited out the write: at least 7000 T-states went by.
    EXPECT_GT(io.now, 7000u);
}

}  // namespace
