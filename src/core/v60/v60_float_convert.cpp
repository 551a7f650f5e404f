// cvt.ws and cvt.sw, and the rounding rule they share with the recompiler.
#include "v60_cpu.h"
#include "v60_float_convert.h"
#include "v60_float_operands.h"

#include <cmath>

// The low three bits of TKCW pick the rounding: 0 to nearest with halves away from zero, 1 down, 2
// up, 3-7 toward zero; -2.5 gives -3, -3, -2, -2.
float v60_round_by_tkcw(float x, uint32_t tkcw)
{
	switch (tkcw & 7) {
	case 0: return std::round(x);
	case 1: return std::floor(x);
	case 2: return std::ceil(x);
	default: return std::trunc(x);
	}
}

v60_float_to_word_t v60_float_to_word(float x, uint32_t tkcw)
{
	const float r = v60_round_by_tkcw(x, tkcw);
	// -2^63 converts exactly; 2^63 does not. The test is false for NaN.
	if (!(r >= -0x1p63f && r < 0x1p63f))
		return {v60_integer_indefinite, true};
	const uint32_t i = uint32_t(static_cast<int64_t>(r));
	const bool negative = (i & 0x80000000u) != 0;
	// OV when the kept low word's sign disagrees with x; 3e9 rounds to 3000000000, whose low word
	// 0xB2D05E00 reads negative.
	return {i, (negative && x >= 0.0f) || (!negative && x <= -1.0f)};
}

using namespace v60_float_operands;

v60_cpu::u32 v60_cpu::op_cvt_ws()
{
	const float r = static_cast<float>(static_cast<i32>(read_source(*this, 2)));
	// The int-to-float conversion rounds to nearest even.
	m_cy = r < 0.0f;
	m_ov = 0;
	m_s = as_bits(r) >> 31;
	m_z = r == 0.0f;
	return write_destination(*this, as_bits(r));
}

v60_cpu::u32 v60_cpu::op_cvt_sw()
{
	// CY is left as it was.
	const v60_float_to_word_t w = v60_float_to_word(as_float(read_source(*this, 2)), m_reg[reg_tkcw]);
	m_ov = w.ov;
	m_s = w.value >> 31;
	m_z = w.value == 0;
	return write_destination(*this, w.value);
}
