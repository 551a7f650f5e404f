#pragma once
// The 68000 the sound board runs: a plain 68000 interpreter with one
// process-wide processor state, driven through these functions. The host
// program supplies the memory callbacks below by name.
#include <cstddef>
#include <cstdint>

enum m68k_register_t {
    M68K_REG_D0, M68K_REG_D1, M68K_REG_D2, M68K_REG_D3,
    M68K_REG_D4, M68K_REG_D5, M68K_REG_D6, M68K_REG_D7,
    M68K_REG_A0, M68K_REG_A1, M68K_REG_A2, M68K_REG_A3,
    M68K_REG_A4, M68K_REG_A5, M68K_REG_A6, M68K_REG_A7,
    M68K_REG_PC, M68K_REG_SR, M68K_REG_SP, M68K_REG_USP, M68K_REG_SSP,
};

// Only the plain 68000 exists here.
constexpr unsigned M68K_CPU_TYPE_68000 = 1;

// Builds the decode table; safe to call more than once.
void m68k_init();
// Accepts only the plain 68000; anything else stops the process.
void m68k_set_cpu_type(unsigned type);
// Reset: SR = 0x2700, SSP from the long word at 0, PC from the long word at 4.
void m68k_pulse_reset();
// Runs at least `cycles` cycles (the last instruction may overshoot) and
// returns the cycles used. A stopped processor uses the whole request.
int m68k_execute(int cycles);
// Level-triggered interrupt input 0-7, compared against the SR mask and
// acknowledged with the autovector; level 7 is taken on its rising edge.
void m68k_set_irq(unsigned level);

// Writes one instruction at pc in Motorola syntax (cut to `size` bytes) and
// returns its length in bytes. Reads through the disassembler callbacks.
unsigned m68k_disassemble(char* buffer, size_t size, unsigned pc);

unsigned m68k_get_reg(m68k_register_t reg);
void m68k_set_reg(m68k_register_t reg, unsigned value);

// Supplied by the host program. Addresses arrive masked to 24 bits; reads
// return the value in the low 8, 16 or 32 bits.
unsigned m68k_read_memory_8(unsigned address);
unsigned m68k_read_memory_16(unsigned address);
unsigned m68k_read_memory_32(unsigned address);
void m68k_write_memory_8(unsigned address, unsigned value);
void m68k_write_memory_16(unsigned address, unsigned value);
void m68k_write_memory_32(unsigned address, unsigned value);
unsigned m68k_read_disassembler_16(unsigned address);
unsigned m68k_read_disassembler_32(unsigned address);
