// The PC play style's start-up support: a program-ROM patch, the EEPROM
// settings, and the probe that tells when the game has booted.
#include "torvik.h"

#include "io/io_board.h"

#include <zlib.h>

#include <cstring>

namespace {

// A patch applies only when maincpu covers offset + length and the CRC-32 of the bytes there
// matches. A different or already-patched ROM is left alone. Replacement bytes past the listed
// ones are zero.
struct rom_patch_t {
    size_t offset;
    size_t length;
    uint32_t expected_crc;
    uint8_t replacement[40];
};

const rom_patch_t pc_patches[] = {
    {0x13C01C2, 40, 0x71D41CDA, {0x20, 0, 0, 0, 0x02, 0, 0, 0, 0x0E, 0, 0, 0}},
    {0xFD080F, 9, 0x9DBD988F, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
};

// CRC-16, polynomial 0x1021, initial 0, no reflection, no final inversion.
uint16_t crc16_xmodem(const uint8_t* data, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; i++) {
        crc = uint16_t(crc ^ data[i] << 8);
        for (int b = 0; b < 8; b++) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

}  // namespace

int torvik::apply_pc_rom_patches() {
    int applied = 0;
    for (const auto& p : pc_patches) {
        if (rom.maincpu.size() < p.offset + p.length) continue;
        uint8_t* bytes = rom.maincpu.data() + p.offset;
        // zlib's CRC-32, started from 0.
        if (crc32(0, bytes, uInt(p.length)) != p.expected_crc) continue;
        std::memcpy(bytes, p.replacement, p.length);
        applied++;
    }
    return applied;
}

// Works on 64 words, either the I/O board's own EEPROM or io_ram from byte 256, as big-endian
// pairs. Refused unless the first two words match the known header, and refused again once word
// 8's high byte is 0x19. It sets the high bytes of words 10 and 8, then recomputes the checksum.
bool torvik::apply_pc_eeprom_settings() {
    uint16_t words[64];
    if (z80_board) {
        std::memcpy(words, z80_board->eeprom.words, sizeof words);
    } else {
        for (int i = 0; i < 64; i++) words[i] = uint16_t(io_ram[256 + 2 * i] << 8 | io_ram[257 + 2 * i]);
    }
    if (!eeprom_header_known || words[0] != eeprom_header[0] || words[1] != eeprom_header[1]) return false;
    if ((words[8] >> 8) == 0x19) return false;
    words[10] = uint16_t(0x0100 | (words[10] & 0xFF));
    words[8] = uint16_t(0x1900 | (words[8] & 0xFF));

    // The checksum covers words 8–63: 56 words, 112 bytes, high byte first.
    uint8_t bytes[112];
    for (int i = 8; i < 64; i++) {
        bytes[2 * (i - 8)] = uint8_t(words[i] >> 8);
        bytes[2 * (i - 8) + 1] = uint8_t(words[i]);
    }
    const uint16_t crc = crc16_xmodem(bytes, sizeof bytes);
    // Stored byte-swapped: a CRC of 0x1234 is written as 0x3412.
    words[4] = uint16_t(crc << 8 | crc >> 8);

    if (z80_board) {
        std::memcpy(z80_board->eeprom.words, words, sizeof words);
    } else {
        for (int i = 0; i < 64; i++) {
            io_ram[256 + 2 * i] = uint8_t(words[i] >> 8);
            io_ram[257 + 2 * i] = uint8_t(words[i]);
        }
    }
    return true;
}

bool torvik::game_started() const {
    const uint8_t* p = &work_ram[0x17F0];
    // A nonzero little-endian 32-bit value at work RAM 0x17F0 counts as booted.
    return (p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24) != 0;
}
