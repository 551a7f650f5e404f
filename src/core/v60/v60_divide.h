// V60 divide and remainder, shared by the interpreter and the recompiler.
//
// The host never divides by zero nor divides the most negative value by -1
// (either would trap it). The rule for those cases, for every form:
// - the destination keeps its value (no store);
// - division by zero is otherwise an ordinary instruction: OV = 0, S and Z of
//   the value the destination keeps;
// - the most negative dividend by -1 in a signed divide sets OV = 1, S = 1,
//   Z = 0;
// - the remainder of the most negative word by -1 (rem.w) also keeps the
//   destination, with OV = 0 and S and Z of the kept value;
// - DIVX and DIVUX by zero and DIVX of 0x80000000_00000000 by -1 keep both
//   destination words and set the flags as the narrow forms do (above), though
//   an ordinary DIVX/DIVUX leaves OV alone.
// The byte and halfword REM forms work on operands sign-extended to 32 bits,
// so their most negative value rem -1 is simply 0.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace v60_divide {

struct result_t {
	uint32_t value;  // what the destination holds afterwards
	bool store;      // false: the destination is left as it was
	bool ov, s, z;
};

template <class T>
constexpr result_t finish(T value, bool store, bool ov)
{
	constexpr T top = T(T(1) << (sizeof(T) * 8 - 1));
	return {value, store, ov, (value & top) != 0, value == 0};
}

template <class T>
constexpr result_t div(T dst, T src)
{
	using S = std::make_signed_t<T>;
	if (src == 0)
		return finish<T>(dst, false, false);
	if (S(dst) == std::numeric_limits<S>::min() && S(src) == -1)
		return {dst, false, true, true, false};
	return finish<T>(T(S(dst) / S(src)), true, false);
}

template <class T>
constexpr result_t divu(T dst, T src)
{
	if (src == 0)
		return finish<T>(dst, false, false);
	return finish<T>(T(dst / src), true, false);
}

template <class T>
constexpr result_t rem(T dst, T src)
{
	using S = std::make_signed_t<T>;
	if (src == 0)
		return finish<T>(dst, false, false);
	if constexpr (sizeof(T) < 4) {
		return finish<T>(T(int32_t(S(dst)) % int32_t(S(src))), true, false);
	} else {
		if (S(dst) == std::numeric_limits<S>::min() && S(src) == -1)
			return finish<T>(dst, false, false);
		return finish<T>(T(S(dst) % S(src)), true, false);
	}
}

template <class T>
constexpr result_t remu(T dst, T src)
{
	if (src == 0)
		return finish<T>(dst, false, false);
	return finish<T>(T(dst % src), true, false);
}

// The 64-bit forms: a dividend in two words, a quotient and a remainder word.
struct wide_result_t {
	uint32_t quotient, remainder;  // the words written, when store is set
	bool store;
	bool writes_ov;                // false: OV keeps its value
	bool ov, s, z;
};

constexpr wide_result_t wide_finish(uint32_t low, uint32_t divisor, uint32_t q)
{
	// The remainder is taken against the stored 32-bit quotient.
	const uint32_t r = low - divisor * q;
	return {q, r, true, false, false, (q >> 31) != 0, q == 0};
}

constexpr wide_result_t divx(uint32_t low, uint32_t high, uint32_t divisor)
{
	const int64_t dividend = int64_t((uint64_t(high) << 32) | low);
	if (divisor == 0)
		return {low, high, false, true, false, (low >> 31) != 0, low == 0};
	if (dividend == std::numeric_limits<int64_t>::min() && int32_t(divisor) == -1)
		return {low, high, false, true, true, true, false};
	return wide_finish(low, divisor, uint32_t(dividend / int64_t(int32_t(divisor))));
}

constexpr wide_result_t divux(uint32_t low, uint32_t high, uint32_t divisor)
{
	const uint64_t dividend = (uint64_t(high) << 32) | low;
	if (divisor == 0)
		return {low, high, false, true, false, (low >> 31) != 0, low == 0};
	return wide_finish(low, divisor, uint32_t(dividend / divisor));
}

} // namespace v60_divide
