/*
 * Tests the PC-style ROM patches, the EEPROM settings edit and the game-start check. The patch
 * test forges CRC-32 values so that apply_pc_rom_patches finds matching or non-matching bytes,
 * then checks the written bytes and that a second call finds nothing. The EEPROM test fills the
 * built-in image at io_ram[256], supplies a header, and checks the edited words and a stored
 * CRC-16 against an independent implementation.
 */
#include "board_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace {

// CRC-32 is linear: four chosen bytes at the end of a block reach any CRC.
void forge_crc(uint8_t* block, size_t n, uint32_t target) {
    // The standard reflected CRC-32 table with polynomial 0xEDB88320, the same CRC that zlib's
    // crc32 computes. It is rebuilt on every call.
    static uint32_t table[256];
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ c >> 1 : c >> 1;
        table[i] = c;
    }
    uint8_t index[4];
    // Works backwards from the inverted target. The top byte of each table entry is unique, so the
    // search finds exactly one index per step. index[] ends up holding the table entries that the
    // last four byte steps must select.
    uint32_t reg = ~target;
    for (int k = 3; k >= 0; k--) {
        int i = 0;
        while ((table[i] >> 24) != (reg >> 24)) i++;
        index[k] = uint8_t(i);
        reg = (reg ^ table[i]) << 8;
    }
    // Runs forward from the CRC of the first n-4 bytes and picks each new byte so that its XOR
    // with the register's low byte equals the required index. n must be at least 4.
    reg = ~uint32_t(crc32(0, block, uInt(n - 4)));
    for (int k = 0; k < 4; k++) {
        block[n - 4 + k] = uint8_t((reg ^ index[k]) & 0xFF);
        reg = table[index[k]] ^ reg >> 8;
    }
    ASSERT_EQ(crc32(0, block, uInt(n)), target);
}

// The last byte is cast first, so shifting it by 24 cannot reach the sign bit of an int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Independent reference: table-driven CRC-16/XMODEM.
uint16_t reference_crc16(const uint8_t* p, size_t n) {
    // CRC-16/XMODEM: polynomial 0x1021, initial value 0, not reflected, MSB first.
    uint16_t table[256];
    for (int i = 0; i < 256; i++) {
        uint16_t c = uint16_t(i << 8);
        for (int k = 0; k < 8; k++) c = uint16_t(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
        table[i] = c;
    }
    uint16_t crc = 0;
    for (size_t i = 0; i < n; i++) crc = uint16_t(crc << 8 ^ table[(crc >> 8 ^ p[i]) & 0xFF]);
    return crc;
}

}  // namespace

// Bits 0 and 1 of variant choose which of the two target ranges gets its expected CRC, so the four
// variants cover neither, first, second and both. apply_pc_rom_patches must return how many
// patches it applied.
TEST(board_pc_style, rom_patches_apply_only_over_the_expected_bytes) {
    for (int variant = 0; variant < 4; variant++) {
        torvik::regions r = synthetic_regions();
        const bool first_ok = variant & 1, second_ok = variant & 2;
        if (first_ok) forge_crc(&r.maincpu[0x13C01C2], 40, 0x71D41CDA);
        if (second_ok) forge_crc(&r.maincpu[0xFD080F], 9, 0x9DBD988F);
        // Copied before the move, because the board takes ownership of r.
        std::vector<uint8_t> before = r.maincpu;
        torvik b(std::move(r));
        EXPECT_EQ(b.apply_pc_rom_patches(), int(first_ok) + int(second_ok)) << variant;
        const uint8_t* p = &b.rom.maincpu[0x13C01C2];
        if (first_ok) {
            EXPECT_EQ(le32(p), 0x20u);
            EXPECT_EQ(le32(p + 4), 0x2u);
            EXPECT_EQ(le32(p + 8), 0xEu);
            for (int i = 12; i < 40; i++) EXPECT_EQ(p[i], 0);
            // ROM offset 0x13C01C2 is bank 3's base 0x1300000 plus 0xC01C2, so it appears at
            // 0x100000+0xC01C2 = 0x1C01C2.
            b.write16(0xE00004, 0x31);  // the patch shows through the bank-3 window
            EXPECT_EQ(b.read32(0x1C01C2), 0x20u);
        } else {
            EXPECT_EQ(std::memcmp(p, &before[0x13C01C2], 40), 0);
        }
        const uint8_t* q = &b.rom.maincpu[0xFD080F];
        EXPECT_EQ(std::memcmp(q, second_ok ? (const uint8_t*)"         " : &before[0xFD080F], 9), 0);
        // After patching, the bytes no longer hash to the forged targets, so a second call applies
        // nothing.
        EXPECT_EQ(b.apply_pc_rom_patches(), 0) << "patched bytes no longer match";
    }
}

// The image is 128 bytes of big-endian words. Word 8 changes from 0x0742 to 0x1942 and word 10
// from 0x0399 to 0x0199. The CRC over bytes 16–127 is stored in word 4 with its bytes swapped. A
// third call must return false and leave the image unchanged.
TEST(board_pc_style, eeprom_settings_in_the_builtin_image) {
    auto b = make_board();
    uint8_t* img = &b->io_ram[256];
    // The fill pattern stands in for image data; the header words are then set explicitly.
    for (int i = 0; i < 128; i++) img[i] = uint8_t(i * 5 + 3);
    auto set_word = [&](int i, uint16_t w) {
        img[2 * i] = uint8_t(w >> 8);
        img[2 * i + 1] = uint8_t(w);
    };
    auto word = [&](int i) { return uint16_t(img[2 * i] << 8 | img[2 * i + 1]); };

    EXPECT_FALSE(b->apply_pc_eeprom_settings()) << "no header";
    // The header comes from the set's member list; while it is unknown even
    // an image starting with the words it would have is left alone.
    b->eeprom_header = {0x4142, 0x4344};
    set_word(0, 0x4142);
    set_word(1, 0x4344);
    set_word(8, 0x0742);
    set_word(10, 0x0399);
    EXPECT_FALSE(b->apply_pc_eeprom_settings()) << "header unknown";
    EXPECT_EQ(word(8), 0x0742);
    b->eeprom_header_known = true;
    EXPECT_TRUE(b->apply_pc_eeprom_settings());
    EXPECT_EQ(word(8), 0x1942);
    EXPECT_EQ(word(10), 0x0199);
    const uint16_t crc = reference_crc16(&img[16], 112);
    EXPECT_EQ(word(4), uint16_t(crc << 8 | crc >> 8));
    uint8_t after[128];
    std::memcpy(after, img, 128);
    EXPECT_FALSE(b->apply_pc_eeprom_settings()) << "already set";
    EXPECT_EQ(std::memcmp(after, img, 128), 0);
}

TEST(board_pc_style, game_started_reads_the_mode_word) {
    auto b = make_board();
    // The check passes once the work RAM byte at 0x5017F3 is set to 1.
    EXPECT_FALSE(b->game_started());
    b->write8(0x5017F3, 0x01);
    EXPECT_TRUE(b->game_started());
}
