// The 68000's memory map on the sound board: ROM and its mirror, RAM, the
// command latch, the two sample players with their bank registers, and the
// FM chip.
#include "tkaudio.h"

#include "m68k.h"

// A program region shorter than the ROM window reads as erased ROM.
uint8_t tkaudio::rom_byte(uint32_t offset) const {
    // Reads past the loaded ROM return 0xFF instead of indexing beyond the vector.
    return offset < program_rom.size() ? program_rom[offset] : 0xFF;
}

int tkaudio::read8(uint32_t a) {
    a &= 0xFFFFFF;
    if (a <= 0x03FFFF) return rom_byte(a);
    // The window 0x080000-0x09FFFF reads ROM 0x020000-0x03FFFF.
    if (a >= 0x080000 && a <= 0x09FFFF) return rom_byte(a - 0x60000);
    if (a >= 0xF00000 && a <= 0xF0FFFF) return ram[a - 0xF00000];
    // Outside ROM and RAM the devices sit on odd bytes, so even addresses read 0xFF.
    if (!(a & 1)) return 0xFF;
    if (a == 0xC20001) {
        // Reading the latch empties it and clears the interrupt, so run can load the next byte; an
        // empty latch reads 0.
        const int v = latch < 0 ? 0 : latch;
        latch = -1;
        m68k_set_irq(0);
        return v;
    }
    // Bit 1 tells whether a latched byte is waiting.
    if (a == 0xC20003) return latch >= 0 ? 0x87 : 0x85;
    if (a >= 0xC40001 && a <= 0xC40007) return 0;
    if (a >= 0xC60001 && a <= 0xC60007) return 0;
    // Address bits 1-2 choose the FM port: 0xD00001 is port 0, 0xD00007 port 3.
    if (a >= 0xD00001 && a <= 0xD00007) return ym->chip.read((a >> 1) & 3);
    return 0xFF;
}

int tkaudio::read16(uint32_t address) {
    const uint32_t a = address & 0xFFFFFE;
    if (a <= 0x03FFFF) return rom_byte(a) << 8 | rom_byte(a + 1);
    if (a >= 0x080000 && a <= 0x09FFFF) return rom_byte(a - 0x60000) << 8 | rom_byte(a + 1 - 0x60000);
    if (a >= 0xF00000 && a <= 0xF0FFFF) return ram[a - 0xF00000] << 8 | ram[a + 1 - 0xF00000];
    // Any other word read has 0xFF high and the odd byte low.
    return 0xFF00 | read8(a + 1);
}

void tkaudio::write8(uint32_t a, int data) {
    a &= 0xFFFFFF;
    const uint8_t d = uint8_t(data);
    if (a >= 0xF00000 && a <= 0xF0FFFF) {
        ram[a - 0xF00000] = d;
    } else if (a == 0xC50001) {
        // Bank registers are tested before the even-address cut, so each answers at its odd byte
        // here and its even word address in write16.
        bank1 = d & 3u;
    } else if (a == 0xC70001) {
        bank2 = d & 3u;
    } else if (!(a & 1)) {
        return;
    } else if (a == 0xC20001) {
        // Writes to the latch address go to the reply queue, not back into the latch.
        from_sound.push_back(d);
    } else if (a >= 0xC40001 && a <= 0xC40007) {
        // Address bits 1-2 give the player's port: 0xC40001 data, 0xC40003 voice select, 0xC40005
        // register select.
        multipcm1.write(int((a >> 1) & 3), d);
    } else if (a >= 0xC60001 && a <= 0xC60007) {
        multipcm2.write(int((a >> 1) & 3), d);
    } else if (a >= 0xD00001 && a <= 0xD00007) {
        ym->chip.write((a >> 1) & 3, d);
    }
}

void tkaudio::write16(uint32_t address, int data) {
    const uint32_t a = address & 0xFFFFFE;
    const uint16_t w = uint16_t(data);
    if (a >= 0xF00000 && a <= 0xF0FFFF) {
        ram[a - 0xF00000] = uint8_t(w >> 8);
        ram[a + 1 - 0xF00000] = uint8_t(w);
    } else if (a == 0xC50000) {
        bank1 = w & 3u;
    } else if (a == 0xC70000) {
        bank2 = w & 3u;
    } else {
        // Other word writes pass the low byte to the odd address; write8 drops the high byte.
        write8(a + 1, w);
    }
}

namespace {
uint8_t sample_read(const std::vector<uint8_t>& rom, uint32_t bank, uint32_t address) {
    // Addresses with bit 20 or 21 set take their top bits from the bank: 0x234567 in bank 3 reads
    // 0x334567, while addresses below 0x100000 read directly; bytes beyond the ROM read 0.
    const uint32_t a = (address & 0x300000) ? (bank << 20 | (address & 0xFFFFF)) : (address & 0x3FFFFF);
    return a < rom.size() ? rom[a] : 0;
}
}  // namespace

uint8_t tkaudio::sample_read_pcm1(uint32_t address) const { return sample_read(sample_rom1, bank1, address); }
uint8_t tkaudio::sample_read_pcm2(uint32_t address) const { return sample_read(sample_rom2, bank2, address); }
