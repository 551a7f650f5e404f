// Making and resetting the sound board, and the 68000's memory callbacks,
// which reach whichever board is current.
#include "tkaudio.h"

#include "m68k.h"

// The memory callbacks below have no context argument, so they reach the board through this
// pointer.
tkaudio* current_sound_board = nullptr;

namespace {
constexpr uint32_t pcm_clock = 10000000;
}

// The chip is handed this glue as its interface.
tkaudio::ym_glue::ym_glue() : chip(*this) {}

void tkaudio::ym_glue::ymfm_set_timer(uint32_t t, int32_t duration) {
    // Only timers 0 and 1 are kept; run counts them down.
    if (t < 2) timer[t] = duration;
}

// The ROM vectors are held by reference and must outlive the board; the sample readers capture
// this, which is why copying is deleted.
tkaudio::tkaudio(std::vector<uint8_t>& program, std::vector<uint8_t>& samples1, std::vector<uint8_t>& samples2)
    : program_rom(program),
      sample_rom1(samples1),
      sample_rom2(samples2),
      ram(65536, 0),
      multipcm1(pcm_clock, [this](uint32_t a) { return sample_read_pcm1(a); }),
      multipcm2(pcm_clock, [this](uint32_t a) { return sample_read_pcm2(a); }),
      ym(std::make_unique<ym_glue>()) {
    // Set before the 68000 starts so its first memory callbacks find this board.
    current_sound_board = this;
    multipcm1.device_start();
    multipcm2.device_start();
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
}

tkaudio::~tkaudio() {
    // Another board made later keeps the pointer.
    if (current_sound_board == this) current_sound_board = nullptr;
}

void tkaudio::reset() {
    current_sound_board = this;
    std::fill(ram.begin(), ram.end(), 0);
    to_sound.clear();
    from_sound.clear();
    // -1 marks the latch as empty, so the status port reads no pending byte.
    latch = -1;
    bank1 = bank2 = 0;
    multipcm1.reset();
    multipcm2.reset();
    ym->chip.reset();
    m68k_pulse_reset();
    // Drops any interrupt left from before the reset.
    m68k_set_irq(0);
}

// The 68000 kit calls these by name. With no board they read as open bus.
unsigned m68k_read_memory_8(unsigned a) {
    // Addresses are cut to 24 bits before the board sees them.
    return current_sound_board ? unsigned(current_sound_board->read8(a & 0xFFFFFF)) & 0xFF : 0xFF;
}

unsigned m68k_read_memory_16(unsigned a) {
    return current_sound_board ? unsigned(current_sound_board->read16(a & 0xFFFFFF)) & 0xFFFF : 0xFFFF;
}

unsigned m68k_read_memory_32(unsigned a) {
    // Two 16-bit reads, high word first, in big-endian order.
    return m68k_read_memory_16(a) << 16 | m68k_read_memory_16(a + 2);
}

void m68k_write_memory_8(unsigned a, unsigned d) {
    if (current_sound_board) current_sound_board->write8(a & 0xFFFFFF, int(d));
}

void m68k_write_memory_16(unsigned a, unsigned d) {
    if (current_sound_board) current_sound_board->write16(a & 0xFFFFFF, int(d));
}

void m68k_write_memory_32(unsigned a, unsigned d) {
    // High word first, matching the 32-bit read.
    m68k_write_memory_16(a, d >> 16);
    m68k_write_memory_16(a + 2, d & 0xFFFF);
}

unsigned m68k_read_disassembler_16(unsigned a) { return m68k_read_memory_16(a); }
unsigned m68k_read_disassembler_32(unsigned a) { return m68k_read_memory_32(a); }
