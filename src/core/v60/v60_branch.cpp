// Branches by a displacement in the instruction stream: Bcc with 8- and 16-bit
// displacements, decrement-and-branch (C6/C7) and TB. Displacements count
// from the first opcode byte.
#include "v60_operands.h"

using namespace v60_ops;

namespace {

using c = v60_cpu;

template <unsigned code>
u32 branch(v60_cpu &cpu, u32 length)
{
	if constexpr (v60_alu::compares_sign_with_overflow(code))
		normalize_flags(cpu);
	if (!condition(cpu, code))
		return length;
	const u32 pc = cpu.pc();
	cpu.pc() += length == 2 ? u32(int32_t(int8_t(cpu.m_bus->read8(pc + 1))))
				: u32(int32_t(int16_t(cpu.m_bus->read16(pc + 1))));
	return 0;
}

// The counter is decremented whether or not the branch is taken.
template <unsigned code>
u32 decrement_branch(v60_cpu &cpu, u32 n)
{
	if constexpr (v60_alu::compares_sign_with_overflow(code))
		normalize_flags(cpu);
	u32 &counter = cpu.operand_reg(n);
	counter -= 1;
	if (counter == 0 || !condition(cpu, code))
		return 4;
	cpu.pc() += u32(int32_t(int16_t(cpu.m_bus->read16(cpu.pc() + 2))));
	return 0;
}

} // namespace

#define V60_BRANCH(name, code)                                                      \
	v60_cpu::u32 v60_cpu::op_##name##8() { return branch<code>(*this, 2); }    \
	v60_cpu::u32 v60_cpu::op_##name##16() { return branch<code>(*this, 3); }

V60_BRANCH(bv, 0)
V60_BRANCH(bnv, 1)
V60_BRANCH(bl, 2)
V60_BRANCH(bnl, 3)
V60_BRANCH(be, 4)
V60_BRANCH(bne, 5)
V60_BRANCH(bnh, 6)
V60_BRANCH(bh, 7)
V60_BRANCH(bn, 8)
V60_BRANCH(bp, 9)
V60_BRANCH(br, 10)
V60_BRANCH(blt, 12)
V60_BRANCH(bge, 13)
V60_BRANCH(ble, 14)
V60_BRANCH(bgt, 15)
#undef V60_BRANCH

#define V60_DBRANCH(name, code) \
	v60_cpu::u32 v60_cpu::op_##name(u32 reg) { return decrement_branch<code>(*this, reg); }

V60_DBRANCH(dbv, 0)
V60_DBRANCH(dbnv, 1)
V60_DBRANCH(dbl, 2)
V60_DBRANCH(dbnl, 3)
V60_DBRANCH(dbe, 4)
V60_DBRANCH(dbne, 5)
V60_DBRANCH(dbnh, 6)
V60_DBRANCH(dbh, 7)
V60_DBRANCH(dbn, 8)
V60_DBRANCH(dbp, 9)
V60_DBRANCH(dbr, 10)
V60_DBRANCH(dblt, 12)
V60_DBRANCH(dbge, 13)
V60_DBRANCH(dble, 14)
V60_DBRANCH(dbgt, 15)
#undef V60_DBRANCH

// TB sits where "decrement and branch never" would: it only tests.
v60_cpu::u32 v60_cpu::op_tb(u32 reg)
{
	if (operand_reg(reg) != 0)
		return 4;
	pc() += u32(int32_t(int16_t(m_bus->read16(pc() + 2))));
	return 0;
}
