/*
 * Serves the core's bus calls from plain vectors, writing each access to the record first when
 * recording is on. Data reads at the input FIFO address pop the input FIFO instead of reading
 * data[], and data writes at the output FIFO address push to the output FIFO instead of storing.
 * The rig points core and bus at each other before reset, and run returns how much of a slice's
 * budget was spent.
 */
#include "mb86233_fake_bus.h"

void mb86233_fake_bus::note(access_kind kind, uint16_t address, uint32_t value)
{
    if (record)
        accesses.push_back({kind, address, value});
}

uint32_t mb86233_fake_bus::fetch(uint16_t address)
{
    return program[address];
}

uint32_t mb86233_fake_bus::data_read(uint16_t address)
{
    // Reads at this address never touch data[]. An empty FIFO gives 0, records the read with value
    // 0, and calls stall on the core when one is wired.
    if (address == fifo_in_address) {
        if (fifo_in.empty()) {
            note(access_kind::data_read, address, 0);
            if (core)
                core->stall();
            return 0;
        }
        const uint32_t value = fifo_in.front();
        fifo_in.pop_front();
        note(access_kind::data_read, address, value);
        return value;
    }
    note(access_kind::data_read, address, data[address]);
    return data[address];
}

void mb86233_fake_bus::data_write(uint16_t address, uint32_t value)
{
    note(access_kind::data_write, address, value);
    if (address == fifo_out_address)
        fifo_out.push_back(value);
    else
        data[address] = value;
}

uint32_t mb86233_fake_bus::io_read(uint16_t port)
{
    note(access_kind::io_read, port, ports[port]);
    return ports[port];
}

void mb86233_fake_bus::io_write(uint16_t port, uint32_t value)
{
    note(access_kind::io_write, port, value);
    ports[port] = value;
}

uint32_t mb86233_fake_bus::extreg_read(int index)
{
    // The index is masked to the 32 registers but recorded unmasked, so index 33 reads extreg[1]
    // and is recorded as address 33.
    note(access_kind::ext_read, uint16_t(index), extreg[index & 31]);
    return extreg[index & 31];
}

void mb86233_fake_bus::extreg_write(int index, uint32_t value)
{
    note(access_kind::ext_write, uint16_t(index), value);
    extreg[index & 31] = value;
}

void mb86233_fake_bus::load(std::initializer_list<uint32_t> words, uint16_t at)
{
    // at is 16 bits, so it wraps from 0xFFFF to 0 and always stays inside the 0x10000-word
    // program.
    for (uint32_t w : words)
        program[at++] = w;
}

mb86233_rig::mb86233_rig()
{
    cpu.m_bus = &bus;
    bus.core = &cpu;
    cpu.reset();
}

int mb86233_rig::run(int budget)
{
    cpu.m_budget = budget;
    cpu.m_stopped = false;
    cpu.execute();
    // A budget of 100 that leaves m_budget at 40 returns 60.
    return budget - cpu.m_budget;
}
