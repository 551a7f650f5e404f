// A routine under construction: its bytes from a start address, named places
// in it and the 16-bit branches that wait for them. The synthetic set's
// program is laid out with it.
#pragma once

#include "v60_encoder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace v60_asm {

class assembly {
public:
	explicit assembly(uint32_t origin) : m_origin(origin) {}

	void add(const bytes &b);
	// The next instruction's address is the label's.
	void label(const std::string &name);
	// Bcc or BR with a 16-bit displacement (opcodes 70-7F) to a label,
	// placed before or after this point.
	void branch(uint8_t opcode, const std::string &target);

	uint32_t here() const { return m_origin + uint32_t(m_code.size()); }
	// The bytes with every branch filled in; throws std::invalid_argument for
	// a label never placed or a target beyond a 16-bit displacement.
	bytes finish() const;

private:
	struct pending {
		size_t at;  // the branch's opcode byte
		std::string target;
	};
	uint32_t m_origin;
	bytes m_code;
	std::map<std::string, size_t> m_labels;
	std::vector<pending> m_branches;
};

} // namespace v60_asm
