// The board's 16-bit memory map and the byte and word forms built on it.
#include "torvik.h"

#include <cstdio>
#include <cstdlib>

namespace {

// lo above hi matches no address, so nothing is logged unless QN_WATCHW is set.
struct watch_range {
    uint32_t lo = 1, hi = 0;  // empty
};

// Parsed once per process as hex, either "lo" or "lo-hi". For example "500000-50FFFF" watches work
// RAM's first 64 KiB, and a single value watches one halfword.
watch_range watched_writes() {
    static const watch_range range = [] {
        watch_range r;
        const char* s = std::getenv("QN_WATCHW");
        if (!s) return r;
        char* end = nullptr;
        r.lo = uint32_t(std::strtoul(s, &end, 16));
        r.hi = (end && *end == '-') ? uint32_t(std::strtoul(end + 1, nullptr, 16)) : r.lo;
        return r;
    }();
    return range;
}

// Bits set in mask take data and the others keep the old cell. For example, cell 0x1234, data
// 0xABCD and mask 0x00FF give 0x12CD.
inline void masked_store(uint16_t& cell, uint16_t data, uint16_t mask) {
    cell = uint16_t((cell & ~mask) | (data & mask));
}

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Backup and work RAM are byte arrays: the low byte goes to the even address.
inline void store_bytes(uint8_t* p, uint16_t data, uint16_t mask) {
    // Any high-lane bit (mask 0xFF00 or 0xFFFF) writes the odd byte.
    if (mask & 0x00FF) p[0] = uint8_t(data);
    if (mask > 0x00FF) p[1] = uint8_t(data >> 8);
}

}  // namespace

// v60_bus slots. Composite forms go through the virtual narrow slots.
uint8_t torvik::read8(uint32_t address) {
    // read_mem16 drops bit 0, so an odd address reads the same halfword and takes its high byte.
    uint16_t v = read_mem16(address);
    return (address & 1) ? uint8_t(v >> 8) : uint8_t(v);
}

void torvik::write8(uint32_t address, uint8_t data) {
    if (address & 1) write_mem16(address, uint16_t(data << 8), 0xFF00);
    else write_mem16(address, data, 0x00FF);
}

uint16_t torvik::read16(uint32_t address) {
    // An odd word spans two halfwords: 0x500001 takes the high byte of 0x500000 and the low byte
    // of 0x500002.
    if (!(address & 1)) return read_mem16(address);
    return uint16_t(read8(address) | read8(address + 1) << 8);
}

void torvik::write16(uint32_t address, uint16_t data) {
    if (!(address & 1)) return write_mem16(address, data, 0xFFFF);
    write8(address, uint8_t(data));
    write8(address + 1, uint8_t(data >> 8));
}

// The low halfword comes from the lower address.
uint32_t torvik::read32(uint32_t address) {
    return read16(address) | uint32_t(read16(address + 2)) << 16;
}

void torvik::write32(uint32_t address, uint32_t data) {
    write16(address, uint16_t(data));
    write16(address + 2, uint16_t(data >> 16));
}

uint8_t torvik::io_read8(uint32_t address) {
    uint16_t v = io_read16(address & ~1u);
    return (address & 1) ? uint8_t(v >> 8) : uint8_t(v);
}

// A whole-halfword write: the byte stays in the low lane and the high byte is 0.
void torvik::io_write8(uint32_t address, uint8_t data) { io_write16(address & ~1u, data); }

// The I/O space sees the same map as memory.
uint16_t torvik::io_read16(uint32_t address) { return read_mem16(address); }

void torvik::io_write16(uint32_t address, uint16_t data) { write_mem16(address, data, 0xFFFF); }

uint32_t torvik::io_read32(uint32_t address) {
    return io_read16(address) | uint32_t(io_read16(address + 2)) << 16;
}

void torvik::io_write32(uint32_t address, uint32_t data) {
    io_write16(address, uint16_t(data));
    io_write16(address + 2, uint16_t(data >> 16));
}

uint16_t torvik::read_mem16(uint32_t address) {
    // Only 24 address bits decode, so 0x1500000 reads what 0x500000 does.
    const uint32_t a = address & 0xFFFFFE;
    // The top nibble picks ROM windows. 0x0xxxxx and 0x2xxxxx read maincpu at the same offset,
    // 0x1xxxxx reads the bank chosen at 0xE00004, and 0xF80000 up reads maincpu directly.
    // 0xF00000–0xF7FFFF reads 0xFFFF.
    switch (a >> 20) {
    case 0x0: case 0x2: return le16(&rom.maincpu[a]);
    case 0x1: return le16(&rom.maincpu[bank_base + (a & 0xFFFFE)]);
    case 0xF:
        if (a >= 0xF80000) return le16(&rom.maincpu[a]);
        return 0xFFFF;
    default: break;
    }
    if (a >= 0x400000 && a <= 0x40FFFF) return le16(&backup_ram[a - 0x400000]);
    if (a >= 0x500000 && a <= 0x53FFFF) return le16(&work_ram[a - 0x500000]);
    if (a >= 0x600000 && a <= 0x60FFFF) return list_data[0][(a - 0x600000) / 2];
    if (a >= 0x610000 && a <= 0x61FFFF) return list_data[1][(a - 0x610000) / 2];
    if (a == 0x680000 || a == 0x680002) return read_list_control((a >> 1) & 1);
    if (a >= 0x700000 && a <= 0x70FFFF) return tiles.tile_ram[(a - 0x700000) / 2];
    if (a >= 0x780000 && a <= 0x7FFFFF) return tiles.char_ram[(a - 0x780000) / 2];
    if (a >= 0x900000 && a <= 0x903FFF) return palette_data[(a - 0x900000) / 2];
    if (a >= 0x910000 && a <= 0x91BFFF) return xlat_data[(a - 0x910000) / 2];
    if (a >= 0xC00000 && a <= 0xC00FFF) {
        *cpu.m_icount_ptr -= 1;
        // The I/O area is one byte per halfword, in the low lane. Halfword offset / 2 is the byte
        // index, and the high byte reads as 0xFF.
        return uint16_t(0xFF00 | io_byte((a - 0xC00000) / 2));
    }
    if (a == 0xC40000) return uint16_t(0xFF00 | read_latch_data());
    if (a == 0xC40002) return uint16_t(0xFF00 | latch_status());
    // With tgp set, 0xD00000–0xDDFFFF goes to the low-level path. Otherwise three port windows
    // decode, each with address bit 1 selecting the low or high half.
    if (a >= 0xD00000 && a <= 0xDDFFFF && tgp) return tgp_lle_read(a);
    if (!tgp) {
        if (a >= 0xD00000 && a <= 0xD1FFFF) return tgp_read_address();
        if (a >= 0xD20000 && a <= 0xD3FFFF) return uint16_t(tgp_read_data((a >> 1) & 1));
        if (a >= 0xD80000 && a <= 0xD9FFFF) return uint16_t(tgp_read_fifo((a >> 1) & 1));
    }
    if (a == 0xE00002) return irq_mask;
    if (a == 0xE0000C || a == 0xE0000E) {
        const int t = (a >> 1) & 1;
        // A running timer shows its remaining cycles in 2048-cycle units. A stopped timer (reload
        // 0) keeps showing its last value.
        if (timer_reload[t]) timer_shown[t] = uint16_t(timer_cycles[t] / 2048);
        return timer_shown[t];
    }
    // Unmapped reads return 0xFFFF.
    return 0xFFFF;
}

void torvik::write_mem16(uint32_t address, uint16_t data, uint16_t mask) {
    const uint32_t a = address & 0xFFFFFE;
    const watch_range watch = watched_writes();
    if (a >= watch.lo && a <= watch.hi)
        std::fprintf(stderr, "frame %llu: write %06x = %04x/%04x pc %06x\n",
                     (unsigned long long)frame_count, unsigned(a), unsigned(data), unsigned(mask),
                     unsigned(cpu.m_reg[32]));

    const bool low_lane = (mask & 0x00FF) != 0;
    const uint8_t low_byte = uint8_t(data);

    // Writes below 0x400000 are dropped. This test must stay first, so the next line only sees
    // 0x400000 and up.
    if (a < 0x400000) return;  // ROM
    if (a <= 0x40FFFF) return store_bytes(&backup_ram[a - 0x400000], data, mask);
    if (a >= 0x500000 && a <= 0x53FFFF) return store_bytes(&work_ram[a - 0x500000], data, mask);
    if (a >= 0x600000 && a <= 0x60FFFF) return masked_store(list_data[0][(a - 0x600000) / 2], data, mask);
    if (a >= 0x610000 && a <= 0x61FFFF) return masked_store(list_data[1][(a - 0x610000) / 2], data, mask);
    if (a == 0x680000 || a == 0x680002) return write_list_control((a >> 1) & 1, data, mask);
    if (a >= 0x700000 && a <= 0x70FFFF) {
        masked_store(tiles.tile_ram[(a - 0x700000) / 2], data, mask);
        // Only tile RAM below 0x708000 marks the tile layer for redrawing.
        if (a < 0x708000) tiles.dirty = true;
        return;
    }
    if (a >= 0x780000 && a <= 0x7FFFFF) {
        masked_store(tiles.char_ram[(a - 0x780000) / 2], data, mask);
        tiles.dirty = true;
        return;
    }
    if (a >= 0x900000 && a <= 0x903FFF) return write_palette(int((a - 0x900000) / 2), data, mask);
    if (a >= 0x910000 && a <= 0x91BFFF) return masked_store(xlat_data[(a - 0x910000) / 2], data, mask);
    if (a >= 0xC00000 && a <= 0xC00FFF) {
        // The I/O area and the latch take only the low byte; a high-lane-only write does nothing.
        if (low_lane) write_io_byte((a - 0xC00000) / 2, low_byte);
        return;
    }
    if (a == 0xC40000) {
        if (low_lane) write_sound_latch(low_byte);
        return;
    }
    // The whole 0xD00000–0xDFFFFF block is consumed here. On the low-level path, writes above
    // 0xDDFFFF are ignored.
    if (a >= 0xD00000 && a <= 0xDFFFFF) {
        if (tgp) {
            if (a <= 0xDDFFFF) tgp_lle_write(a, data, mask);
        } else if (a <= 0xD1FFFF) {
            tgp_write_address(data, mask);
        } else if (a >= 0xD20000 && a <= 0xD3FFFF) {
            tgp_write_data((a >> 1) & 1, data, mask);
        } else if (a >= 0xD80000 && a <= 0xD9FFFF) {
            tgp_write_fifo((a >> 1) & 1, data);
        }
        return;
    }
    switch (a) {
    case 0xE00000:
        if (!low_lane) return;
        // 0x10 clears every pending request and drops the line. 0x20 clears only the last
        // acknowledged request and drops the line once none remain. Other values do nothing.
        if (low_byte == 0x10) {
            irq_pending = 0;
            cpu.set_irq_line(0);
        } else if (low_byte == 0x20) {
            irq_pending = uint8_t(irq_pending & ~(1u << (irq_acked & 7)));
            if (!irq_pending) cpu.set_irq_line(0);
        }
        return;
    case 0xE00002:
        if (!low_lane) return;
        irq_mask = low_byte;
        // Clearing mask bit 3 raises request 3 at once when a byte waits to be read or the
        // outbound slot is free, so that condition is not lost while masked.
        if (!(irq_mask & 0x08) && (latch_in >= 0 || latch_waiting < 0)) raise_irq(3);
        return;
    case 0xE00004:
        // Only writes whose low nibble is 1 switch the bank. Bits 4–6 pick one of eight 1 MiB
        // banks: data 0x31 sets bank_base 0x1300000.
        if (low_lane && (data & 0xF) == 1) bank_base = 0x1000000 + ((data >> 4) & 7) * 0x100000;
        return;
    case 0xE00006: masked_store(irq_register, data, mask); return;
    case 0xE00008:
    case 0xE0000A: {
        const int t = (a >> 1) & 1;
        // Writing a reload restarts the countdown at data × 2048 cycles, and 0 stops the timer.
        timer_reload[t] = data;
        timer_cycles[t] = int64_t(data) * 2048;
        return;
    }
    default: return;
    }
}
