#pragma once
// The geometry processor's low-level driver: the board around an emulated
// MB86233 running the geometry processor's own program. It holds the
// program and data RAMs, the FIFOs to and from the V60, the TGP RAM behind
// four address ports and the table ports that look up the `copro_tables`
// region. The core runs only inside the V60's accesses to the ports.
#include "mb86233.h"
#include "torvik.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class torvik::tgp_lle : public mb86233_bus {
public:
    // The `copro_tables` region as little-endian words. A word past the end
    // of the region reads as 0: the table ports index up to 0xFFFF, and a
    // region shorter than that must not be read beyond.
    struct table_view {
        const uint8_t* bytes = nullptr;
        size_t words = 0;
        uint32_t operator[](uint32_t i) const {
            if (i >= words) return 0;
            const uint8_t* p = bytes + size_t(i) * 4;
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
    };

    // The table functions, by the port that reads them.
    static uint32_t table_sincos(const table_view& t, uint16_t port, uint32_t arg);
    static uint32_t table_atan(const table_view& t, const uint32_t args[4]);
    static uint32_t table_recip(const table_view& t, uint16_t port, uint32_t x);
    static uint32_t table_rsqrt(const table_view& t, uint16_t port, uint32_t x);

    static constexpr uint16_t fifo_in_address = 256;
    static constexpr uint16_t fifo_out_address = 1024;
    static constexpr size_t program_words = 2048;
    static constexpr size_t tgp_ram_words = 8192;

    tgp_lle(torvik* board, const std::vector<uint8_t>& tgp_program);
    ~tgp_lle() override = default;
    tgp_lle(const tgp_lle&) = delete;
    tgp_lle& operator=(const tgp_lle&) = delete;

    uint32_t fetch(uint16_t address) override;
    uint32_t data_read(uint16_t address) override;
    void data_write(uint16_t address, uint32_t value) override;
    uint32_t io_read(uint16_t port) override;
    void io_write(uint16_t port, uint32_t value) override;

    table_view tables() const;

    torvik* board;
    std::vector<uint32_t> program;
    uint32_t ram_a[256] = {};
    uint32_t ram_b[512] = {};
    std::vector<uint32_t> tgp_ram;
    uint32_t port_address[4] = {};
    uint32_t sincos_arg = 0, recip_arg = 0, rsqrt_arg = 0;
    uint32_t atan_args[4] = {};
    uint32_t port46 = 0;
    std::deque<uint32_t> fifo_in;
    std::deque<uint32_t> fifo_out;
    mb86233_cpu core;

private:
    uint32_t& ram_cell(int k) { return tgp_ram[port_address[k] & (tgp_ram_words - 1)]; }
    void step_port(int k) { port_address[k] += (port_address[k] & 0x40000) ? 4 : 1; }
};
