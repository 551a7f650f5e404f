// The PC play style's EEPROM settings on the emulated I/O board: the change
// goes into the 93C46's own words (what the Z80 reads and the host saves),
// never into the shared RAM where the built-in replacement keeps its image.
#include "io_board.h"
#include "torvik.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// CRC-16/XMODEM, bit by bit, over the words high byte first.
uint16_t settings_crc(const uint16_t* words, int first, int last)
{
    uint16_t crc = 0;
    for (int i = first; i <= last; i++)
        for (int shift : {8, 0}) {
            for (int bit = 7; bit >= 0; bit--) {
                const bool in = (words[i] >> (shift + bit)) & 1;
                const bool top = crc & 0x8000;
                crc = uint16_t(crc << 1);
                if (in != top) crc ^= 0x1021;
            }
        }
    return crc;
}

constexpr std::array<uint16_t, 2> test_header{0x4142, 0x4344};

std::unique_ptr<torvik> board_with_io_program()
{
    unsetenv("QN_IO_STANDIN");
    std::ifstream in(QN_IO_SETTINGS_PROGRAM, std::ios::binary);
    torvik::regions r;
    r.ioboard.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_FALSE(r.ioboard.empty()) << QN_IO_SETTINGS_PROGRAM;
    auto b = std::make_unique<torvik>(std::move(r));
    // The header comes from the member list at start-up; any known one will do.
    b->eeprom_header = test_header;
    b->eeprom_header_known = true;
    b->reset();
    return b;
}

// A settings image with the game's header: word 8 0x0742, word 10 0x0399.
void game_image(uint16_t* words)
{
    for (int i = 0; i < 64; i++) words[i] = uint16_t(0x1111 * (i % 15) + i);
    words[0] = test_header[0];
    words[1] = test_header[1];
    words[8] = 0x0742;
    words[10] = 0x0399;
}

}  // namespace

TEST(io_board_pc_settings, the_change_goes_into_the_eeprom_words)
{
    auto b = board_with_io_program();
    ASSERT_NE(b->z80_board, nullptr);
    uint16_t* words = b->z80_board->eeprom.words;
    game_image(words);
    uint16_t before[64];
    std::memcpy(before, words, sizeof before);
    // The shared RAM holds something that is not the image and must stay.
    for (int i = 0; i < 128; i++) b->io_ram[256 + i] = uint8_t(0xA5 ^ i);
    uint8_t shared[io_ram_size];
    std::memcpy(shared, b->io_ram, sizeof shared);

    ASSERT_TRUE(b->apply_pc_eeprom_settings());
    EXPECT_EQ(words[8], 0x1942);
    EXPECT_EQ(words[10], 0x0199);
    const uint16_t crc = settings_crc(words, 8, 63);
    EXPECT_EQ(words[4], uint16_t(crc << 8 | crc >> 8)) << "the CRC's bytes exchanged";
    for (int i = 0; i < 64; i++)
        if (i != 4 && i != 8 && i != 10) {
            EXPECT_EQ(words[i], before[i]) << "word " << i;
        }
    EXPECT_EQ(std::memcmp(shared, b->io_ram, sizeof shared), 0) << "the shared RAM is not the EEPROM here";

    // The saved image carries the change (its words low byte first).
    const auto image = b->z80_board->eeprom_image_bytes();
    EXPECT_EQ(image[16], 0x42);
    EXPECT_EQ(image[17], 0x19);
    EXPECT_EQ(image[20], 0x99);
    EXPECT_EQ(image[21], 0x01);

    // Set already: nothing more changes.
    uint16_t after[64];
    std::memcpy(after, words, sizeof after);
    EXPECT_FALSE(b->apply_pc_eeprom_settings());
    EXPECT_EQ(std::memcmp(after, words, sizeof after), 0);
}

// After the change the host resets the board; the I/O board's program then
// reads the new settings out of the EEPROM through its serial lines.
TEST(io_board_pc_settings, the_io_program_reads_the_new_settings_after_a_reset)
{
    auto b = board_with_io_program();
    ASSERT_NE(b->z80_board, nullptr);
    game_image(b->z80_board->eeprom.words);
    ASSERT_TRUE(b->apply_pc_eeprom_settings());
    const uint16_t w4 = b->z80_board->eeprom.words[4];
    b->reset();
    for (int line = 0; line < 4 * 424 && b->output != 0x5A; line++) b->run_io_board(656);
    ASSERT_EQ(b->output, 0x5A) << "the program finished";
    auto shared_word = [&](int at) { return uint16_t(b->io_ram[at] | b->io_ram[at + 1] << 8); };
    EXPECT_EQ(shared_word(0x130), w4);
    EXPECT_EQ(shared_word(0x132), 0x1942);
    EXPECT_EQ(shared_word(0x134), 0x0199);
}

// Only the EEPROM's own words decide: a header in the shared RAM does not
// count, and without the header in the EEPROM nothing is written anywhere.
TEST(io_board_pc_settings, the_header_is_looked_for_in_the_eeprom)
{
    auto b = board_with_io_program();
    ASSERT_NE(b->z80_board, nullptr);
    uint16_t image[64];
    game_image(image);
    for (int i = 0; i < 64; i++) {
        b->io_ram[256 + 2 * i] = uint8_t(image[i] >> 8);
        b->io_ram[257 + 2 * i] = uint8_t(image[i]);
    }
    uint8_t shared[io_ram_size];
    std::memcpy(shared, b->io_ram, sizeof shared);
    uint16_t words[64];
    std::memcpy(words, b->z80_board->eeprom.words, sizeof words);  // a blank part: all ones
    EXPECT_FALSE(b->apply_pc_eeprom_settings());
    EXPECT_EQ(std::memcmp(words, b->z80_board->eeprom.words, sizeof words), 0);
    EXPECT_EQ(std::memcmp(shared, b->io_ram, sizeof shared), 0);
}
