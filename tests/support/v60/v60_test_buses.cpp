/*
 * Backs the two test buses with byte arrays read and written little-endian, and sends every
 * logging-bus access down one path. The width wrapper picks a slot, fetch or store picks program
 * or I/O space and moves the bytes, and seen logs the access and acts on the attached core.
 * Triggers and on_access therefore run after the data has moved, so the value logged for a read is
 * the one the core receives.
 */
#include "v60_test_buses.h"

namespace {

// Byte i supplies bits 8i upward: bytes 0x78, 0x56, 0x34, 0x12 at a give 0x12345678. An a + i past
// 0xFFFFFF wraps to the start through the memory's 24-bit mask.
uint32_t get(const v60_test_memory &m, uint32_t a, int bytes)
{
	uint32_t v = 0;
	for (int i = 0; i < bytes; i++)
		v |= uint32_t(m[a + i]) << (8 * i);
	return v;
}

void set(v60_test_memory &m, uint32_t a, uint32_t d, int bytes)
{
	for (int i = 0; i < bytes; i++)
		m[a + i] = uint8_t(d >> (8 * i));
}

// The address sum is cut to 32 bits and then masked to 24 by the memory, so a block loaded near
// the top continues at address 0.
void load(v60_test_memory &m, uint32_t address, const std::vector<uint8_t> &data)
{
	for (size_t i = 0; i < data.size(); i++)
		m[uint32_t(address + i)] = data[i];
}

} // namespace

void v60_flat_bus::load(uint32_t address, const std::vector<uint8_t> &data) { ::load(m_mem, address, data); }

void v60_flat_bus::poke32(uint32_t address, uint32_t value) { set(m_mem, address, value, 4); }
uint32_t v60_flat_bus::peek32(uint32_t address) const { return get(m_mem, address, 4); }

void v60_logging_bus::load(uint32_t address, const std::vector<uint8_t> &data) { ::load(m_mem, address, data); }

void v60_logging_bus::poke32(uint32_t address, uint32_t value) { set(m_mem, address, value, 4); }
uint32_t v60_logging_bus::peek32(uint32_t address) const { return get(m_mem, address, 4); }
void v60_logging_bus::io_poke32(uint32_t address, uint32_t value) { set(m_io, address, value, 4); }


void v60_logging_bus::seen(v60_access::slot_t slot, uint32_t a, uint32_t d)
{
	const v60_access access{slot, a, d};
	// With logging off, triggers and on_access still run; only the log stops growing.
	if (logging)
		log.push_back(access);
	// A trigger matches only the exact slot and starting address, so a read32 at 0x100 does not
	// fire a read8 trigger at 0x102. Every matching trigger fires, in the order added, and none
	// fires while no core is attached. Its charge is taken even when stall, irq and nmi are all
	// unset.
	for (const trigger &t : m_triggers) {
		if (t.slot != slot || t.address != a || !m_cpu)
			continue;
		if (t.stall >= 0)
			m_cpu->m_stall = t.stall;
		if (t.irq >= 0)
			m_cpu->set_irq_line(t.irq);
		if (t.nmi >= 0)
			m_cpu->set_nmi_line(t.nmi);
		*m_cpu->m_icount_ptr -= t.charge;
	}
	if (on_access)
		on_access(access);
}

uint32_t v60_logging_bus::fetch(v60_access::slot_t slot, uint32_t a, int bytes)
{
	// Relies on every io_ slot coming after the memory slots in slot_t, so this one comparison
	// chooses the I/O space.
	const uint32_t d = get(slot >= v60_access::io_read8 ? m_io : m_mem, a, bytes);
	seen(slot, a, d);
	return d;
}

void v60_logging_bus::store(v60_access::slot_t slot, uint32_t a, uint32_t d, int bytes)
{
	set(slot >= v60_access::io_read8 ? m_io : m_mem, a, d, bytes);
	seen(slot, a, d);
}

using s = v60_access;

uint8_t v60_logging_bus::read8(uint32_t a) { return uint8_t(fetch(s::read8, a, 1)); }
void v60_logging_bus::write8(uint32_t a, uint8_t d) { store(s::write8, a, d, 1); }
uint16_t v60_logging_bus::read16(uint32_t a) { return uint16_t(fetch(s::read16, a, 2)); }
void v60_logging_bus::write16(uint32_t a, uint16_t d) { store(s::write16, a, d, 2); }
uint32_t v60_logging_bus::read32(uint32_t a) { return fetch(s::read32, a, 4); }
void v60_logging_bus::write32(uint32_t a, uint32_t d) { store(s::write32, a, d, 4); }
uint8_t v60_logging_bus::io_read8(uint32_t a) { return uint8_t(fetch(s::io_read8, a, 1)); }
void v60_logging_bus::io_write8(uint32_t a, uint8_t d) { store(s::io_write8, a, d, 1); }
uint16_t v60_logging_bus::io_read16(uint32_t a) { return uint16_t(fetch(s::io_read16, a, 2)); }
void v60_logging_bus::io_write16(uint32_t a, uint16_t d) { store(s::io_write16, a, d, 2); }
uint32_t v60_logging_bus::io_read32(uint32_t a) { return fetch(s::io_read32, a, 4); }
void v60_logging_bus::io_write32(uint32_t a, uint32_t d) { store(s::io_write32, a, d, 4); }
