// Base-class defaults of the V60 bus: wide accesses built little-endian from
// the next narrower slot, an I/O space that reads all ones and drops writes.
#include "v60_cpu.h"

uint16_t v60_bus::read16(uint32_t address)
{
	return uint16_t(read8(address) | read8(next(address, 1)) << 8);
}

void v60_bus::write16(uint32_t address, uint16_t data)
{
	write8(address, uint8_t(data));
	write8(next(address, 1), uint8_t(data >> 8));
}

uint32_t v60_bus::read32(uint32_t address)
{
	return uint32_t(read16(address)) | uint32_t(read16(next(address, 2))) << 16;
}

void v60_bus::write32(uint32_t address, uint32_t data)
{
	write16(address, uint16_t(data));
	write16(next(address, 2), uint16_t(data >> 16));
}

uint8_t v60_bus::io_read8(uint32_t) { return 0xFF; }
void v60_bus::io_write8(uint32_t, uint8_t) {}
uint16_t v60_bus::io_read16(uint32_t) { return 0xFFFF; }
void v60_bus::io_write16(uint32_t, uint16_t) {}
uint32_t v60_bus::io_read32(uint32_t) { return 0xFFFFFFFF; }
void v60_bus::io_write32(uint32_t, uint32_t) {}
