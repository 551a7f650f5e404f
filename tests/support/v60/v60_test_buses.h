// Buses for V60 tests and benchmarks.
#pragma once

#include "v60_cpu.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// Zeroed memory the system hands out page by page as it is touched, so a
// test can make many 16 MiB buses cheaply.
class v60_test_memory {
public:
	explicit v60_test_memory(uint32_t size) : m_bytes(static_cast<uint8_t *>(std::calloc(size, 1))) {}
	uint8_t &operator[](uint32_t a) { return m_bytes.get()[a & 0xFFFFFF]; }
	uint8_t operator[](uint32_t a) const { return m_bytes.get()[a & 0xFFFFFF]; }

private:
	struct release {
		void operator()(uint8_t *p) const { std::free(p); }
	};
	std::unique_ptr<uint8_t, release> m_bytes;
};

// 16 MiB of RAM behind read8/write8 only, so every wider access goes through
// the base-class defaults.
class v60_flat_bus : public v60_bus {
public:
	static constexpr uint32_t size = 1u << 24;

	v60_flat_bus() : m_mem(size) {}

	uint8_t read8(uint32_t address) override { return m_mem[address]; }
	void write8(uint32_t address, uint8_t data) override { m_mem[address] = data; }

	void load(uint32_t address, const std::vector<uint8_t> &data);
	void poke32(uint32_t address, uint32_t value);
	uint32_t peek32(uint32_t address) const;
	uint8_t peek8(uint32_t address) const { return m_mem[address]; }

private:
	v60_test_memory m_mem;
};

// One access as the logging bus saw it.
struct v60_access {
	enum slot_t : int {
		read8, write8, read16, write16, read32, write32,
		io_read8, io_write8, io_read16, io_write16, io_read32, io_write32,
	};
	slot_t slot;
	uint32_t address;
	uint32_t data;
	bool operator==(const v60_access &) const = default;
};

// Overrides all twelve access slots, logs every access and can act on the
// core from inside one, the way the board does: set m_stall, move an
// interrupt line or charge cycles through m_icount_ptr. Program and I/O
// spaces are separate 16 MiB memories.
class v60_logging_bus : public v60_bus {
public:
	struct trigger {
		v60_access::slot_t slot;
		uint32_t address;
		int stall = -1;    // value for m_stall, or -1
		int irq = -1;      // set_irq_line argument, or -1
		int nmi = -1;      // set_nmi_line argument, or -1
		int charge = 0;    // cycles taken from *m_icount_ptr
	};

	explicit v60_logging_bus(v60_cpu *cpu = nullptr) : m_cpu(cpu), m_mem(1u << 24), m_io(1u << 24) {}

	void attach(v60_cpu *cpu) { m_cpu = cpu; }
	void add_trigger(const trigger &t) { m_triggers.push_back(t); }
	// Any other action, run after the access is logged and the triggers fired.
	std::function<void(const v60_access &)> on_access;

	std::vector<v60_access> log;
	bool logging = true;

	void load(uint32_t address, const std::vector<uint8_t> &data);
	void poke32(uint32_t address, uint32_t value);
	uint32_t peek32(uint32_t address) const;
	void io_poke32(uint32_t address, uint32_t value);

	uint8_t read8(uint32_t a) override;
	void write8(uint32_t a, uint8_t d) override;
	uint16_t read16(uint32_t a) override;
	void write16(uint32_t a, uint16_t d) override;
	uint32_t read32(uint32_t a) override;
	void write32(uint32_t a, uint32_t d) override;
	uint8_t io_read8(uint32_t a) override;
	void io_write8(uint32_t a, uint8_t d) override;
	uint16_t io_read16(uint32_t a) override;
	void io_write16(uint32_t a, uint16_t d) override;
	uint32_t io_read32(uint32_t a) override;
	void io_write32(uint32_t a, uint32_t d) override;

private:
	uint32_t fetch(v60_access::slot_t slot, uint32_t a, int bytes);
	void store(v60_access::slot_t slot, uint32_t a, uint32_t d, int bytes);
	void seen(v60_access::slot_t slot, uint32_t a, uint32_t d);

	v60_cpu *m_cpu;
	std::vector<trigger> m_triggers;
	v60_test_memory m_mem;
	v60_test_memory m_io;
};
