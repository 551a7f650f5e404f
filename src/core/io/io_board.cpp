/*
 * Builds the I/O board and runs its Z80 in T-state slices, sending each memory access to ROM, work
 * RAM or the I/O chip. run_tstates steps whole instructions until the request is met and carries
 * the overshoot into the next call. Each memory callback first advances `now`, so the EEPROM sees
 * the time of that access.
 */
#include "io_board.h"

#include <algorithm>
#include <cstring>

io_board::io_board(const std::vector<u8>& ioboard, u8* io_ram) : shared(io_ram) {
    std::fill(std::begin(inputs), std::end(inputs), 0xFF);
    // A shorter image is padded with 0xFF to 64 KB; a longer one is cut.
    rom.assign(ioboard.begin(), ioboard.begin() + static_cast<std::ptrdiff_t>(std::min(ioboard.size(), rom_size)));
    rom.resize(rom_size, 0xFF);
    std::memset(ram, 0, sizeof ram);
    std::memset(port_latch, 0, sizeof port_latch);
}

void io_board::reset() {
    z80.reset();
    z80.m_read = read_byte;
    z80.m_write = write_byte;
    z80.m_port_in = port_in;
    z80.m_port_out = port_out;
    z80.m_user = this;
    carry = 0;
    std::memset(port_latch, 0, sizeof port_latch);
    direction = data_reg = command_reg = 0;
    address = 0;
    inputs_off = false;
    eeprom.reset();
    now = 0;
    // Matching the core's counter makes the next sync add nothing to `now`.
    last_cycles = z80.m_cycles;
}

void io_board::run_tstates(double t) {
    t += carry;
    u32 ran = 0;
    if (t > 0) {
        const u32 start = z80.m_cycles;
        do {
            sync_clock();
            z80.step();
            ran = z80.m_cycles - start;
        } while (ran < t);
    }
    // With t = 10 and 4-cycle instructions, 12 run and carry is -2, so the next slice runs 2
    // fewer.
    carry = t - ran;  // zero or negative after running; all of t when nothing ran
    sync_clock();
}

io_board::u8 io_board::read_byte(void* user, u16 address) {
    auto* b = static_cast<io_board*>(user);
    b->sync_clock();
    if (address < 0x4000) return b->rom[address];
    if (address >= 0x4000 && address < 0x6000) return b->ram[address - 0x4000];
    if (address >= 0x8000 && address < 0x8010) return b->chip_read(address & 0xF);
    // 0x6000-0x7FFF and 0x8010 upward read as 0.
    return 0;
}

void io_board::write_byte(void* user, u16 address, u8 value) {
    auto* b = static_cast<io_board*>(user);
    b->sync_clock();
    if (address >= 0x4000 && address < 0x6000) b->ram[address - 0x4000] = value;
    else if (address >= 0x8000 && address < 0x8010) b->chip_write(address & 0xF, value);
}

io_board::u8 io_board::port_in(z80_cpu*, u8) { return 0xFF; }

void io_board::port_out(z80_cpu*, u8, u8) {}
