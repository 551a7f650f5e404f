#include "eeprom_93c46.h"

eeprom_93c46::eeprom_93c46() { write_all(0xFFFF); }

void eeprom_93c46::reset() {
    state = idle;
    cs = clk = di = 0;
    command_bits = 0;
    data = 0;
    count = 0;
    all = false;
    address = 0;
    write_disabled = true;
    busy_until = 0;
    select_time = 0;
}

void eeprom_93c46::set_cs(u8 level, u64 now) {
    level = level ? 1 : 0;
    if (level == cs) return;
    cs = level;
    if (!cs) {
        state = idle;
    } else {
        select_time = now;
        if (state == idle) state = selected;
    }
}

void eeprom_93c46::set_clk(u8 level, u64 now) {
    level = level ? 1 : 0;
    bool rising = level && !clk;
    clk = level;
    if (rising) clock(now);
}

void eeprom_93c46::clock(u64 now) {
    switch (state) {
    case selected:
        // A start bit counts only once the chip is ready and CS rose before this clock.
        if (di && now >= busy_until && select_time < now) {
            command_bits = 0;
            count = 0;
            state = command;
        }
        break;
    case command:
        command_bits = static_cast<u16>((command_bits << 1 | di) & 0xFF);
        if (++count == 8) run_command(now);
        break;
    case reading:
        // The word, high bit first, after one dummy 0; then 1s. The low half is
        // loaded with 1s so that they, not zeros, follow the word's last bit.
        if (count == 0) data = static_cast<u32>(words[address]) << 16 | 0xFFFF;
        else data = data << 1 | 1;
        if (count != 0xFF) count++;  // a long read must not wrap back to reloading the word
        break;
    case writing:
        data = data << 1 | di;
        if (++count == 16 && !refused()) {
            u16 value = data & 0xFFFF;
            if (all) {
                for (u16& w : words) w &= value;
            } else {
                words[address] = value;
            }
            start_busy(now + (all ? all_time : write_time));
        }
        break;
    case idle:
    case busy: break;
    }
}

void eeprom_93c46::run_command(u64 now) {
    count = 0;
    const int opcode = command_bits >> 6;
    const u8 field = command_bits & 0x3F;
    switch (opcode) {
    case 1:  // WRITE
        all = false;
        address = field;
        data = 0;
        state = writing;
        break;
    case 2:  // READ
        address = field;
        data = 0;
        state = reading;
        break;
    case 3:  // ERASE
        if (refused()) break;
        words[field] = 0xFFFF;
        start_busy(now + erase_time);
        break;
    default:
        switch (field >> 4) {
        case 0:  // EWDS
            write_disabled = true;
            state = idle;
            break;
        case 1:  // WRAL
            all = true;
            data = 0;
            state = writing;
            break;
        case 2:  // ERAL
            if (refused()) break;
            write_all(0xFFFF);
            start_busy(now + all_time);
            break;
        default:  // EWEN
            write_disabled = false;
            state = idle;
            break;
        }
        break;
    }
}

eeprom_93c46::u8 eeprom_93c46::do_line(u64 now) const {
    switch (state) {
    case selected: return now >= busy_until ? 1 : 0;
    case reading: return (data >> 31) & 1;
    default: return 1;
    }
}
