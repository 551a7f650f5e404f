// A core on the logging bus with NOPs wherever code runs.
#pragma once

#include "v60_cpu.h"
#include "v60_test_buses.h"

#include <gtest/gtest.h>

#include <string>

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
