#pragma once
// 93C46 serial EEPROM, 64 words of 16 bits, driven through its CS, CLK and DI
// lines. Times are T-states of the I/O board's 4 MHz clock, kept in 64 bits so
// busy periods end properly however long the machine runs.
#include <cstdint>

class eeprom_93c46 {
public:
    using u8 = uint8_t;
    using u16 = uint16_t;
    using u32 = uint32_t;
    using u64 = uint64_t;

    enum state_t : u8 { idle, selected, command, reading, writing, busy };

    // Busy times of the write operations, in T-states at 4 MHz.
    static constexpr u64 erase_time = 4000;   // 1 ms
    static constexpr u64 write_time = 7000;   // 1.75 ms
    static constexpr u64 all_time = 32000;    // 8 ms, ERAL and WRAL

    static constexpr int word_count = 64;

    u16 words[word_count];
    state_t state = idle;
    u8 cs = 0, clk = 0, di = 0;   // line levels, 0 or 1
    u16 command_bits = 0;         // shift register of the command bits
    u32 data = 0;                 // data shift register; DO is bit 31 while reading
    u8 count = 0;                 // bits received or sent
    bool all = false;             // the write in progress is WRAL
    u8 address = 0;               // 0-63
    bool write_disabled = true;
    u64 busy_until = 0;
    u64 select_time = 0;

    eeprom_93c46();

    // Back to idle, write-disabled and not busy; the words keep their contents.
    void reset();

    void set_di(u8 level) { di = level ? 1 : 0; }
    void set_cs(u8 level, u64 now);
    // A change of CLK; a rising edge clocks the chip once.
    void set_clk(u8 level, u64 now);
    void clock(u64 now);
    u8 do_line(u64 now) const;

private:
    void run_command(u64 now);
    // A write operation while write-disabled goes back to idle without a change.
    bool refused() {
        if (write_disabled) state = idle;
        return write_disabled;
    }
    void start_busy(u64 until) {
        busy_until = until;
        state = busy;
    }
    void write_all(u16 value) {
        for (u16& w : words) w = value;
    }
};
