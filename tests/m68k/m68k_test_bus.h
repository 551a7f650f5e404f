#pragma once
// A small 68000 system for the core's tests: 1 MB of RAM from address 0, a
// command latch like the sound board's (reading it drops the interrupt), a
// report port the programs write their results to, an interrupt request
// port, and a log of every bus access.
#include <cstdint>
#include <string>
#include <vector>

namespace m68k_test {

constexpr uint32_t latch_port = 0xC20001;    // read: command byte; write: report byte
constexpr uint32_t status_port = 0xC20003;   // read: 0x87 while a byte waits, else 0x85
constexpr uint32_t irq_port = 0xC30001;      // write: set the interrupt level

struct access_t {
    char kind;          // 'r' or 'w'
    int size;           // 1, 2 or 4 bytes: one entry per callback
    uint32_t address;
    bool operator==(const access_t&) const = default;
};

struct bus_t {
    std::vector<uint8_t> ram = std::vector<uint8_t>(1 << 20);
    std::vector<uint8_t> reports;
    std::vector<access_t> log;
    int latch = -1;

    void clear();
    void load(const std::string& path);                        // a flat image at 0
    void poke16(uint32_t address, const std::vector<uint16_t>& words);
    void poke32(uint32_t address, uint32_t value);
    uint32_t peek32(uint32_t address) const;
    void send(uint8_t byte);                                    // into the latch, level 2 raised
};

extern bus_t bus;

}  // namespace m68k_test
