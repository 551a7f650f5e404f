// A core on the logging bus with NOPs wherever code runs.
#pragma once

#include "v60_cpu.h"
#include "v60_test_buses.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// First bytes that no instruction owns.
inline const std::set<int> v60_undefined_first_bytes{
	0x03, 0x04, 0x05, 0x06, 0x07, 0x0E, 0x0F, 0x11, 0x14, 0x15, 0x16, 0x17, 0x18, 0x1A,
	0x1E, 0x1F, 0x26, 0x27, 0x28, 0x2A, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35,
	0x36, 0x37, 0x3E, 0x46, 0x4C, 0x56, 0x57, 0x5E, 0x6B, 0x7B, 0x8E, 0x8F, 0x9E, 0x9F,
	0xAE, 0xAF, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xCE, 0xCF,
};

struct v60_fixture : ::testing::Test {
	static constexpr uint8_t nop = 0xCD;

	v60_logging_bus bus;
	v60_cpu cpu{bus};

	v60_fixture()
	{
		bus.attach(&cpu);
		cpu.reset();
		cpu.pc() = 0x1000;
	}

	void fill_nops(uint32_t from, uint32_t count) { bus.load(from, std::vector<uint8_t>(count, nop)); }
};

// A death-test pattern matching text exactly, followed by the newline that
// v60_fatal adds, at the end of the child's error output.
inline std::string fatal_text(const std::string &text)
{
	std::string out;
	for (char c : text) {
		if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
			out += '\\';
		out += c;
	}
	return out + "\n$";
}
