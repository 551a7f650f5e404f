// Single-operand data instructions: INC, DEC, TEST, TASI and CLRTLB. Both
// opcodes of a pair run one body; the opcode's low bit is the field's m bit.
#include "v60_operands.h"

using namespace v60_ops;

namespace {

using c = v60_cpu;
using namespace v60_alu;

// INC and DEC flag as adding or subtracting 1.
template <class T>
c::u32 step_by_one(v60_cpu &cpu, result_t<T> (*op)(T, T))
{
	format3_setup(cpu, size_of<T>);
	cpu.m_oplength1 = cpu.read_am_address();
	const u32 at = cpu.m_amresult;
	const u8 is_reg = cpu.m_amflag;
	const result_t<T> f = op(load<T>(cpu, at, is_reg), T(1));
	set_flags(cpu, f);
	store<T>(cpu, at, is_reg, f.r);
	return 1 + cpu.m_oplength1;
}

template <class T>
c::u32 test(v60_cpu &cpu)
{
	format3_setup(cpu, size_of<T>);
	cpu.m_oplength1 = cpu.read_am();
	set_flags(cpu, logic<T>(T(cpu.m_amresult)));
	return 1 + cpu.m_oplength1;
}

} // namespace

c::u32 c::op_inc_b() { return step_by_one<u8>(*this, add<u8>); }
c::u32 c::op_inc_h() { return step_by_one<u16>(*this, add<u16>); }
c::u32 c::op_inc_w() { return step_by_one<u32>(*this, add<u32>); }
c::u32 c::op_dec_b() { return step_by_one<u8>(*this, sub<u8>); }
c::u32 c::op_dec_h() { return step_by_one<u16>(*this, sub<u16>); }
c::u32 c::op_dec_w() { return step_by_one<u32>(*this, sub<u32>); }
c::u32 c::op_test_b() { return test<u8>(*this); }
c::u32 c::op_test_h() { return test<u16>(*this); }
c::u32 c::op_test_w() { return test<u32>(*this); }

// Flags as for subtracting 0xFF from the byte; then the byte becomes 0xFF.
c::u32 c::op_tasi()
{
	format3_setup(*this, 0);
	m_oplength1 = read_am_address();
	const u32 at = m_amresult;
	const u8 is_reg = m_amflag;
	set_flags(*this, sub<u8>(load<u8>(*this, at, is_reg), 0xFF));
	store<u8>(*this, at, is_reg, 0xFF);
	return 1 + m_oplength1;
}

// The operand is decoded for its length and the side effects of its mode.
c::u32 c::op_clrtlb()
{
	format3_setup(*this, 2);
	m_oplength1 = read_am();
	return 1 + m_oplength1;
}
