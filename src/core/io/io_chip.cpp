// The I/O chip: seven ports with a direction register, and the data,
// command and address registers through which the Z80 reaches the RAM it
// shares with the V60.
#include "io_board.h"

io_board::u8 io_board::port_input(int port) const {
    switch (port) {
    case 1:
    case 2:
    case 3: return inputs_off ? 0xFF : inputs[port - 1];
    case 6: return static_cast<u8>(0x7F | eeprom.do_line(now) << 7);
    default: return 0xFF;
    }
}

void io_board::port_output(int port, u8 value) {
    if (port == 0) {
        // DI first, then CS, then the clock, so a byte that raises CS and CLK
        // together sees CS already high at the edge.
        eeprom.set_di((value >> 5) & 1);
        eeprom.set_cs((value >> 6) & 1, now);
        eeprom.set_clk((value >> 7) & 1, now);
        inputs_off = value & 1;
    } else if (port == 5) {
        output = value;
    }
}

io_board::u8 io_board::chip_read(int reg) {
    switch (reg & 0xF) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6:
        return (direction >> reg) & 1 ? port_input(reg) : port_latch[reg];
    case 8: return direction;
    case 10: return data_reg;
    case 11: return command_reg;
    case 12: return shared[address & (io_ram_size - 1)];
    case 13: return 0x08;
    default: return 0xFF;  // 7, 9, 14, 15
    }
}

void io_board::chip_write(int reg, u8 value) {
    switch (reg & 0xF) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6:
        port_latch[reg] = value;
        port_output(reg, value);
        break;
    case 8: {
        // A port turned to output drives its latch again.
        u8 changed = direction ^ value;
        for (int port = 0; port < 7; port++)
            if ((changed >> port) & 1 && !((value >> port) & 1)) port_output(port, port_latch[port]);
        direction = value;
        break;
    }
    case 9:
        command_reg = value;
        if (value == 0x00) address = static_cast<u16>((address & 0xFF00) | data_reg);
        else if (value == 0x01) address = static_cast<u16>((address & 0x00FF) | data_reg << 8);
        else if (value == 0x07) shared[address & (io_ram_size - 1)] = data_reg;
        else if ((value & 0xF8) == 0x70) shared[value & 7] = data_reg;
        break;
    case 10: data_reg = value; break;
    default: break;  // 7, 11-15
    }
}
