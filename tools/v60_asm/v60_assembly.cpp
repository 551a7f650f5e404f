/*
 * Collects a routine's bytes, its label offsets and the offsets of its 16-bit branches as they are
 * emitted, and fills in branch displacements only in finish(), so a branch may name a label placed
 * later.
 */
#include "v60_assembly.h"

#include <stdexcept>

namespace v60_asm {

void assembly::add(const bytes &b)
{
	for (uint8_t x : b)
		m_code.push_back(x);
}

void assembly::label(const std::string &name)
{
	// Placing the same name a second time throws instead of moving the label.
	if (!m_labels.emplace(name, m_code.size()).second)
		throw std::invalid_argument("v60_asm: label " + name + " placed twice");
}

void assembly::branch(uint8_t opcode, const std::string &target)
{
	if (opcode < 0x70 || opcode > 0x7F || opcode == 0x7B)
		throw std::invalid_argument("v60_asm: not a 16-bit branch opcode");
	m_branches.push_back({m_code.size(), target});
	add(branch16(opcode, 0));
}

bytes assembly::finish() const
{
	bytes out = m_code;
	for (const pending &p : m_branches) {
		const auto it = m_labels.find(p.target);
		if (it == m_labels.end())
			throw std::invalid_argument("v60_asm: no label " + p.target);
		// The displacement counts from the branch's opcode byte: a label at 10 and a branch at 4
		// give 6, stored little-endian after the opcode.
		const long d = long(it->second) - long(p.at);
		if (d < -32768 || d > 32767)
			throw std::invalid_argument("v60_asm: branch to " + p.target + " out of reach");
		out[p.at + 1] = uint8_t(d);
		out[p.at + 2] = uint8_t(uint16_t(d) >> 8);
	}
	return out;
}

} // namespace v60_asm
