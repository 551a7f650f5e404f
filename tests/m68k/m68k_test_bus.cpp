/*
 * Implements the test system's bus behind the 68000 core's memory callbacks, sharing one global
 * bus_t among all the tests. Each data callback adds exactly one log entry with its kind, size and
 * address, then passes the access to file-local byte and word handlers; a 32-bit access is logged
 * once but served as two word reads or writes. Addresses below 1 MB reach RAM. Reading the latch
 * port consumes the waiting byte and drops the interrupt, writing it appends a report, and writing
 * the irq port sets the level. The disassembler's reads skip the log, so disassembling never
 * disturbs an expected access sequence.
 */
#include "m68k_test_bus.h"

#include "m68k.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace m68k_test {

bus_t bus;

// A latch of -1 means no byte is waiting.
void bus_t::clear() {
    std::fill(ram.begin(), ram.end(), 0);
    reports.clear();
    log.clear();
    latch = -1;
}

// The image is copied to address 0 and the rest of RAM is left as it was. A missing file or one
// larger than 1 MB throws instead of loading in part.
void bus_t::load(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (image.size() > ram.size()) throw std::runtime_error("image too large: " + path);
    std::copy(image.begin(), image.end(), ram.begin());
}

// Words are stored high byte first, and addresses are masked to 20 bits, so writing past the end
// wraps to the bottom of RAM.
void bus_t::poke16(uint32_t address, const std::vector<uint16_t>& words) {
    for (uint16_t w : words) {
        ram[address & 0xFFFFF] = uint8_t(w >> 8);
        ram[(address + 1) & 0xFFFFF] = uint8_t(w);
        address += 2;
    }
}

// The high word goes at the lower address, as the 68000 reads a long.
void bus_t::poke32(uint32_t address, uint32_t value) {
    poke16(address, {uint16_t(value >> 16), uint16_t(value)});
}

uint32_t bus_t::peek32(uint32_t a) const {
    return uint32_t(ram[a & 0xFFFFF]) << 24 | uint32_t(ram[(a + 1) & 0xFFFFF]) << 16 |
           uint32_t(ram[(a + 2) & 0xFFFFF]) << 8 | ram[(a + 3) & 0xFFFFF];
}

// Overwrites any byte not yet read, and leaves the level at 2 until a latch read drops it.
void bus_t::send(uint8_t byte) {
    latch = byte;
    m68k_set_irq(2);
}

namespace {

// Reading the latch is destructive: an empty latch gives 0, and any read empties it and sets the
// request level to 0. The status port reads 0x87 while a byte waits and 0x85 otherwise.
uint32_t read_byte(uint32_t a) {
    if (a < (1u << 20)) return bus.ram[a];
    if (a == latch_port) {
        uint32_t v = bus.latch < 0 ? 0 : uint32_t(bus.latch);
        bus.latch = -1;
        m68k_set_irq(0);
        return v;
    }
    if (a == status_port) return bus.latch < 0 ? 0x85 : 0x87;
    // Any other address above RAM reads 0xFF.
    return 0xFF;
}

// Writes to unlisted ports are dropped. For the irq port only the low three bits count, so writing
// 0x0B requests level 3.
void write_byte(uint32_t a, uint32_t v) {
    if (a < (1u << 20)) bus.ram[a] = uint8_t(v);
    else if (a == latch_port) bus.reports.push_back(uint8_t(v));
    else if (a == irq_port) m68k_set_irq(v & 7);
}

// Words are a byte pair, as on the sound board: only RAM answers on the even byte.
uint32_t read_word(uint32_t a) {
    if (a < (1u << 20)) return uint32_t(bus.ram[a]) << 8 | bus.ram[(a + 1) & 0xFFFFF];
    // Above RAM the high byte reads 0xFF and the low byte comes from the odd address. A word read
    // at 0xC20000 therefore consumes the latch at 0xC20001.
    return 0xFF00 | read_byte(a + 1);
}

void write_word(uint32_t a, uint32_t v) {
    if (a < (1u << 20)) {
        bus.ram[a] = uint8_t(v >> 8);
        bus.ram[(a + 1) & 0xFFFFF] = uint8_t(v);
    } else {
        // Only the low byte reaches the port, so writing 0x1234 as a word to 0xC20000 reports
        // 0x34.
        write_byte(a + 1, v);
    }
}

}  // namespace
}  // namespace m68k_test

using m68k_test::bus;

unsigned m68k_read_memory_8(unsigned a) {
    bus.log.push_back({'r', 1, a});
    return m68k_test::read_byte(a);
}
unsigned m68k_read_memory_16(unsigned a) {
    bus.log.push_back({'r', 2, a});
    // Clearing bit 0 makes an odd word address read the word that starts one byte lower.
    return m68k_test::read_word(a & ~1u);
}
unsigned m68k_read_memory_32(unsigned a) {
    bus.log.push_back({'r', 4, a});
    // The second half's address is masked to 24 bits and kept even, so a long read near the top of
    // the space wraps to 0.
    return m68k_test::read_word(a & ~1u) << 16 | m68k_test::read_word((a + 2) & 0xFFFFFE);
}
void m68k_write_memory_8(unsigned a, unsigned v) {
    bus.log.push_back({'w', 1, a});
    m68k_test::write_byte(a, v);
}
void m68k_write_memory_16(unsigned a, unsigned v) {
    bus.log.push_back({'w', 2, a});
    m68k_test::write_word(a & ~1u, v);
}
void m68k_write_memory_32(unsigned a, unsigned v) {
    bus.log.push_back({'w', 4, a});
    // The high word goes first to the lower address; like the read, this counts as one log entry.
    m68k_test::write_word(a & ~1u, v >> 16);
    m68k_test::write_word((a + 2) & 0xFFFFFE, v & 0xFFFF);
}
// These reads leave no log entry, so disassembly does not change what the access tests see.
unsigned m68k_read_disassembler_16(unsigned a) { return m68k_test::read_word(a & ~1u); }
unsigned m68k_read_disassembler_32(unsigned a) {
    return m68k_test::read_word(a & ~1u) << 16 | m68k_test::read_word((a + 2) & 0xFFFFFE);
}
