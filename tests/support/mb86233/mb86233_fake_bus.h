// A bus for MB86233 tests: 64K words each of program, data and ports, an
// input FIFO read at data address 256 that stalls the core when empty, an
// output FIFO written at data address 1024, 32 external registers, and an
// optional record of every access in order.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "mb86233.h"

class mb86233_fake_bus : public mb86233_bus {
public:
    static constexpr uint16_t fifo_in_address = 256;
    static constexpr uint16_t fifo_out_address = 1024;

    enum class access_kind : uint8_t { fetch, data_read, data_write, io_read, io_write, ext_read, ext_write };
    struct access_t {
        access_kind kind;
        uint16_t address;
        uint32_t value;
        bool operator==(const access_t &) const = default;
    };

    mb86233_cpu *core = nullptr;  // stalled when the input FIFO is empty
    std::vector<uint32_t> program = std::vector<uint32_t>(0x10000);
    std::vector<uint32_t> data = std::vector<uint32_t>(0x10000);
    std::vector<uint32_t> ports = std::vector<uint32_t>(0x10000);
    uint32_t extreg[32] = {};
    std::deque<uint32_t> fifo_in;
    std::deque<uint32_t> fifo_out;

    bool record = false;  // fetches are never recorded
    std::vector<access_t> accesses;

    uint32_t fetch(uint16_t address) override;
    uint32_t data_read(uint16_t address) override;
    void data_write(uint16_t address, uint32_t value) override;
    uint32_t io_read(uint16_t port) override;
    void io_write(uint16_t port, uint32_t value) override;
    uint32_t extreg_read(int index) override;
    void extreg_write(int index, uint32_t value) override;

    // Program words from `at` on.
    void load(std::initializer_list<uint32_t> words, uint16_t at = 0);

private:
    void note(access_kind kind, uint16_t address, uint32_t value);
};

// A core wired to a fake bus and reset, with a helper to run one slice.
struct mb86233_rig {
    mb86233_fake_bus bus;
    mb86233_cpu cpu;

    mb86233_rig();
    // Runs one slice of `budget` units and returns the units spent.
    int run(int budget);
};
