#pragma once
// The I/O board: a Z80 at 4 MHz running the board's own program, an I/O chip
// with seven 8-bit ports, a 93C46 EEPROM and 2 KB of RAM shared with the V60.
// The main board owns one and calls run() once a line with the input bytes
// set, then takes `output`; the V60 reaches the shared RAM directly.
#include <cstdint>
#include <vector>

#include "eeprom_93c46.h"
#include "eeprom_image.h"
#include "z80_cpu.h"

class io_board {
public:
    using u8 = uint8_t;
    using u16 = uint16_t;
    using u32 = uint32_t;
    using u64 = uint64_t;

    static constexpr size_t rom_size = 0x10000;
    static constexpr size_t ram_size = 0x2000;
    static constexpr double tstates_per_us = 4.0;  // 4 MHz

    u8 inputs[3];        // active low: system, player 1, player 2
    u8 output = 0;       // written through port 5
    eeprom_93c46 eeprom; // its words are the image the host saves
    std::vector<u8> rom; // exactly 64 KB
    u8 ram[ram_size];
    u8* shared;          // the main board's 2 KB I/O RAM, not owned
    z80_cpu z80;
    double carry = 0;    // T-states owed to or by the next run
    u64 now = 0;         // Z80 time in T-states, never wrapping
    u32 last_cycles = 0; // the core's counter when `now` was last brought up to date

    // The I/O chip.
    u8 port_latch[7];
    u8 direction = 0;    // bit n set: port n reads its input, clear: its latch
    u8 data_reg = 0;
    u8 command_reg = 0;
    u16 address = 0;     // shared-RAM address register
    bool inputs_off = false;

    io_board(const std::vector<u8>& ioboard, u8* io_ram);
    // The Z80 holds a pointer to its board, so a copy would talk to the original.
    io_board(const io_board&) = delete;
    io_board& operator=(const io_board&) = delete;

    // After the main board has cleared the shared RAM. The EEPROM's words and
    // the work RAM keep their contents.
    void reset();
    void run(double microseconds) { run_tstates(microseconds * tstates_per_us); }
    void run_tstates(double tstates);

    // Images of the EEPROM as eeprom_93c46.sav holds them.
    eeprom_image eeprom_image_bytes() const { return eeprom_image_of_words(eeprom.words); }
    bool load_eeprom(std::span<const u8> image) { return load_eeprom_image(image, eeprom.words); }

    // The Z80's callbacks; user data is the io_board.
    static u8 read_byte(void* user, u16 address);
    static void write_byte(void* user, u16 address, u8 value);
    static u8 port_in(z80_cpu* cpu, u8 port);
    static void port_out(z80_cpu* cpu, u8 port, u8 value);

    // The I/O chip's registers 0-15 as the Z80 sees them at 0x8000.
    u8 chip_read(int reg);
    void chip_write(int reg, u8 value);

private:
    void sync_clock() {
        now += static_cast<u32>(z80.m_cycles - last_cycles);
        last_cycles = z80.m_cycles;
    }
    u8 port_input(int port) const;
    void port_output(int port, u8 value);
};
