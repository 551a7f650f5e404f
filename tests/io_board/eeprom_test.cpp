// The 93C46 driven through the I/O chip's port 0 and read back through port 6,
// with the board's clock set by hand so that busy times show exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "io_board.h"

namespace {

using words_t = uint16_t[64];

// Bit-bangs the EEPROM through the chip registers, one T-state a line change.
struct ee_driver {
    io_board& io;
    uint64_t last_edge = 0;  // time of the last rising clock

    explicit ee_driver(io_board& board) : io(board) {}
    void lines(int cs, int clk, int di) {
        io.chip_write(0, static_cast<uint8_t>(clk << 7 | cs << 6 | di << 5));
        io.now++;
    }
    void select() {
        lines(0, 0, 0);
        lines(1, 0, 0);
    }
    void deselect() { lines(0, 0, 0); }
    void clock(int di) {
        lines(1, 0, di);
        last_edge = io.now;
        lines(1, 1, di);
    }
    void send(uint32_t bits, int count) {
        for (int n = count - 1; n >= 0; n--) clock((bits >> n) & 1);
    }
    // Start bit, two opcode bits and six address bits.
    void command(int opcode, int field) {
        select();
        send(1u << 8 | static_cast<uint32_t>(opcode) << 6 | static_cast<uint32_t>(field), 9);
    }
    int data_out() const { return io.chip_read(6) >> 7; }
};

struct eeprom_fixture : testing::Test {
    std::vector<uint8_t> rom{0x18, 0xFE};  // JR $
    uint8_t io_ram[io_ram_size] = {};
    io_board io{rom, io_ram};
    ee_driver ee{io};

    void SetUp() override {
        io.reset();
        io.chip_write(8, 0x4E);  // ports 1, 2, 3 and 6 read their inputs
        for (int i = 0; i < 64; i++) io.eeprom.words[i] = static_cast<uint16_t>(0xA5F0 ^ i * 0x0101);
    }
};

struct command_case {
    const char* name;
    int opcode, field;
    bool has_data;
    uint16_t data;
    uint64_t busy;                             // T-states when enabled
    std::function<void(words_t&)> effect;      // on the image when enabled
};

const command_case command_cases[] = {
    {"WRITE", 1, 3, true, 0x1234, 7000, [](words_t& w) { w[3] = 0x1234; }},
    {"ERASE", 3, 5, false, 0, 4000, [](words_t& w) { w[5] = 0xFFFF; }},
    {"ERAL", 0, 0x20, false, 0, 32000, [](words_t& w) { for (auto& x : w) x = 0xFFFF; }},
    {"WRAL", 0, 0x10, true, 0x00FF, 32000, [](words_t& w) { for (auto& x : w) x &= 0x00FF; }},
};

TEST_F(eeprom_fixture, write_commands_by_enable_state) {
    for (const command_case& c : command_cases) {
        for (bool enabled : {false, true}) {
            SetUp();
            words_t want;
            for (int i = 0; i < 64; i++) want[i] = io.eeprom.words[i];
            if (enabled) {
                ee.command(0, 0x30);  // EWEN
                ee.deselect();
                c.effect(want);
            }
            ee.command(c.opcode, c.field);
            if (c.has_data) ee.send(c.data, 16);
            const uint64_t edge = ee.last_edge;
            ee.deselect();
            ee.select();
            for (int i = 0; i < 64; i++)
                ASSERT_EQ(io.eeprom.words[i], want[i]) << c.name << (enabled ? " enabled" : " disabled") << " word " << i;
            if (!enabled) {
                EXPECT_EQ(ee.data_out(), 1) << c.name << " disabled: never busy";
                continue;
            }
            io.now = edge + c.busy - 1;
            EXPECT_EQ(ee.data_out(), 0) << c.name << " still busy";
            io.now = edge + c.busy;
            EXPECT_EQ(ee.data_out(), 1) << c.name << " ready";
        }
    }
}

TEST_F(eeprom_fixture, read_gives_a_zero_then_the_word_then_ones) {
    io.eeprom.words[5] = 0x8C31;
    ee.command(2, 5);
    std::vector<int> bits{ee.data_out()};
    for (int n = 0; n < 20; n++) {
        ee.clock(0);
        bits.push_back(ee.data_out());
    }
    std::vector<int> want{0};
    for (int b = 15; b >= 0; b--) want.push_back((0x8C31 >> b) & 1);
    want.insert(want.end(), 4, 1);
    EXPECT_EQ(bits, want);
    int zeros = 0;  // however long the read goes on, only 1s follow
    for (int n = 0; n < 600; n++) {
        ee.clock(0);
        zeros += ee.data_out() == 0;
    }
    EXPECT_EQ(zeros, 0);
    EXPECT_EQ(io.eeprom.state, eeprom_93c46::reading);  // until CS drops
    ee.deselect();
    EXPECT_EQ(io.eeprom.state, eeprom_93c46::idle);
}

TEST_F(eeprom_fixture, ewds_disables_writes_again) {
    ee.command(0, 0x30);  // EWEN
    ee.command(0, 0x00);  // EWDS
    ee.command(1, 9);
    ee.send(0x0000, 16);
    EXPECT_EQ(io.eeprom.words[9], 0xA5F0 ^ 9 * 0x0101);
}

TEST_F(eeprom_fixture, start_bit_is_ignored_while_busy_and_at_the_cs_rise) {
    ee.command(0, 0x30);
    ee.command(3, 1);  // ERASE: busy for 4000
    ee.deselect();
    ee.select();
    ee.send(0b110000010, 9);  // READ 2 while busy: ignored
    EXPECT_EQ(io.eeprom.state, eeprom_93c46::selected);

    io.now += 4000;
    ee.deselect();
    // CS and CLK rise in one write: the start bit comes at the instant of selection.
    io.chip_write(0, 0xE0);
    EXPECT_EQ(io.eeprom.state, eeprom_93c46::selected);
    io.now++;
    ee.clock(1);
    EXPECT_EQ(io.eeprom.state, eeprom_93c46::command);
}

TEST_F(eeprom_fixture, busy_period_ends_across_the_z80_counter_wrap) {
    // As if the board had been running for nearly 2^32 T-states.
    io.z80.m_cycles = 0xFFFFF000u;
    io.last_cycles = io.z80.m_cycles;
    io.now = 0xFFFFF000u;
    ee.command(0, 0x30);
    ee.command(0, 0x20);  // ERAL: busy for 32000
    ee.deselect();
    ee.select();
    io.run_tstates(16000);
    EXPECT_LT(io.z80.m_cycles, 0x10000u);  // the core's counter wrapped
    EXPECT_EQ(ee.data_out(), 0);
    io.run_tstates(16100);
    EXPECT_EQ(ee.data_out(), 1);
    EXPECT_GT(io.now, 0x100000000u);
}

TEST(io_board_eeprom_image, both_save_forms_hold_the_same_words_in_opposite_byte_order) {
    eeprom_93c46 chip;
    uint8_t io_ram[io_ram_size] = {};
    for (int i = 0; i < 64; i++) {
        chip.words[i] = static_cast<uint16_t>(0x1200 + i * 3);
        io_ram[256 + 2 * i] = chip.words[i] >> 8;  // the stand-in keeps them high byte first
        io_ram[256 + 2 * i + 1] = chip.words[i] & 0xFF;
    }
    eeprom_image emulated = eeprom_image_of_words(chip.words);
    eeprom_image standin = standin_eeprom_image(io_ram);
    for (size_t n = 0; n < eeprom_image_size; n += 2) {
        EXPECT_EQ(emulated[n], standin[n + 1]);
        EXPECT_EQ(emulated[n + 1], standin[n]);
    }
    EXPECT_EQ(emulated[0], 0x00);
    EXPECT_EQ(emulated[1], 0x12);

    uint16_t loaded[64] = {};
    EXPECT_TRUE(load_eeprom_image(emulated, loaded));
    for (int i = 0; i < 64; i++) EXPECT_EQ(loaded[i], chip.words[i]);
    uint8_t ram2[io_ram_size] = {};
    EXPECT_TRUE(load_standin_eeprom_image(standin, ram2));
    EXPECT_EQ(standin_eeprom_image(ram2), standin);
    EXPECT_EQ(ram2[255], 0);
    EXPECT_EQ(ram2[384], 0);
}

TEST(io_board_eeprom_image, images_of_the_wrong_size_are_refused) {
    uint16_t words[64];
    for (auto& w : words) w = 0x4444;
    std::vector<uint8_t> short_image(127, 0), long_image(129, 0);
    EXPECT_FALSE(load_eeprom_image(short_image, words));
    EXPECT_FALSE(load_eeprom_image(long_image, words));
    EXPECT_EQ(words[0], 0x4444);
    uint8_t io_ram[io_ram_size] = {};
    EXPECT_FALSE(load_standin_eeprom_image(long_image, io_ram));
}

}  // namespace
