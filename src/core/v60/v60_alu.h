// The V60's integer ALU as small functions of the operand width: each computes
// a result and the flags it sets, the way the datasheet states them. They know
// nothing of operands or the bus, so the recompiler can call them too.
#pragma once

#include <cstdint>
#include <type_traits>

namespace v60_alu {

// Flags an operation produced; which of them it writes is the caller's rule.
template <class T>
struct result_t {
	T r;
	bool cy, ov, s, z;
};

template <class T>
constexpr unsigned bits = sizeof(T) * 8;

template <class T>
constexpr T msb_mask = T(T(1) << (bits<T> - 1));

template <class T>
constexpr bool msb(T v)
{
	return (v & msb_mask<T>) != 0;
}

template <class T>
constexpr result_t<T> with_sz(T r, bool cy, bool ov)
{
	return {r, cy, ov, msb(r), r == 0};
}

// ---- add and subtract: CY is a carry for ADD, a borrow for SUB ----

template <class T>
constexpr result_t<T> add(T dst, T src)
{
	const T r = T(dst + src);
	return with_sz(r, r < dst, msb(T((src ^ r) & (dst ^ r))));
}

template <class T>
constexpr result_t<T> addc(T dst, T src, bool carry)
{
	const uint64_t wide = uint64_t(dst) + src + (carry ? 1 : 0);
	const T r = T(wide);
	return with_sz(r, ((wide >> bits<T>) & 1) != 0, msb(T((src ^ r) & (dst ^ r))));
}

template <class T>
constexpr result_t<T> sub(T dst, T src)
{
	const T r = T(dst - src);
	return with_sz(r, dst < src, msb(T((dst ^ src) & (dst ^ r))));
}

template <class T>
constexpr result_t<T> subc(T dst, T src, bool carry)
{
	const uint64_t take = uint64_t(src) + (carry ? 1 : 0);
	const T r = T(dst - take);
	return with_sz(r, dst < take, msb(T((dst ^ src) & (dst ^ r))));
}

template <class T>
constexpr result_t<T> neg(T src)
{
	const T r = T(T(0) - src);
	return {r, src != 0, src == msb_mask<T>, msb(r), src == 0};
}

// Logic operations, NOT and TEST: OV clear; CY is the caller's business.
template <class T>
constexpr result_t<T> logic(T r)
{
	return with_sz(r, false, false);
}

// ---- multiply: OV when the product does not fit the width ----

template <class T>
constexpr result_t<T> mul(T dst, T src)
{
	using S = std::make_signed_t<T>;
	if constexpr (bits<T> == 32) {
		const int64_t p = int64_t(S(dst)) * int64_t(S(src));
		return with_sz(T(p), false, (uint64_t(p) >> 32) != 0);
	} else {
		// Taken as unsigned: every negative product sets OV.
		const uint32_t p = uint32_t(int32_t(S(dst)) * int32_t(S(src)));
		return with_sz(T(p), false, p >= (uint32_t(1) << bits<T>));
	}
}

template <class T>
constexpr result_t<T> mulu(T dst, T src)
{
	const uint64_t p = uint64_t(dst) * uint64_t(src);
	return with_sz(T(p), false, (p >> bits<T>) != 0);
}

// ---- shifts and rotates ----
// The count is the low byte of operand 1, signed. Counts beyond the width
// follow 32-bit shift arithmetic with the amount taken modulo 32, written out
// with explicit masks so no host shift is ever by the width or more.

inline constexpr uint32_t shl32(uint32_t v, unsigned n) { return v << (n & 31); }
inline constexpr uint32_t shr32(uint32_t v, unsigned n) { return v >> (n & 31); }
inline constexpr bool bit32(uint32_t v, unsigned n) { return ((v >> (n & 31)) & 1) != 0; }

template <class T>
constexpr result_t<T> shl(T v, int8_t count)
{
	const unsigned w = bits<T>;
	if (count == 0)
		return with_sz(v, false, false);
	if (count > 0) {
		const unsigned n = unsigned(count);
		return with_sz(T(shl32(v, n)), bit32(v, w - n), false);
	}
	const unsigned k = unsigned(-int(count));
	return with_sz(T(shr32(v, k)), bit32(v, k - 1), false);
}

template <class T>
constexpr result_t<T> sha(T v, int8_t count)
{
	using S = std::make_signed_t<T>;
	const unsigned w = bits<T>;
	const T fill = msb(v) ? T(~T(0)) : T(0);
	if (count == 0)
		return with_sz(v, false, false);
	if (count > 0) {
		const unsigned n = unsigned(count);
		uint32_t out_mask;  // the bits shifted out, to compare with the old sign
		T r;
		if (n <= w) {
			out_mask = uint32_t((uint64_t(T(~T(0))) >> (w - n)) << (w - n));
			r = n == w ? T(0) : T(shl32(v, n));
		} else {
			out_mask = shl32(shl32(1, n) - 1, w - n);
			r = 0;
		}
		const bool ov = msb(v) ? (v & out_mask) != out_mask : (v & out_mask) != 0;
		return with_sz(r, bit32(v, w - n), ov);
	}
	if (count == -128)  // its negation does not fit the count: a shift by 0
		return with_sz(v, bit32(v, 127), false);
	const unsigned k = unsigned(-int(count));
	const T r = k >= w ? fill : T(S(v) >> k);
	return with_sz(r, bit32(v, k - 1), false);
}

template <class T>
constexpr T rotl(T v, unsigned s)
{
	s %= bits<T>;
	return s == 0 ? v : T(T(v << s) | T(v >> (bits<T> - s)));
}

template <class T>
constexpr result_t<T> rot(T v, int8_t count)
{
	if (count == 0)
		return with_sz(v, false, false);
	if (count > 0) {
		const T r = rotl(v, unsigned(count));
		return with_sz(r, (r & 1) != 0, false);
	}
	const unsigned k = unsigned(-int(count)) % bits<T>;
	const T r = rotl(v, bits<T> - k);
	return with_sz(r, msb(r), false);
}

// Rotation through carry: a (W + 1)-bit rotation of CY above the value.
template <class T>
constexpr result_t<T> rotc(T v, int8_t count, bool carry)
{
	const unsigned w1 = bits<T> + 1;
	if (count == 0)
		return with_sz(v, false, false);
	unsigned s;
	if (count > 0)
		s = unsigned(count) % w1;
	else if (count == -128)  // rotates zero times
		s = 0;
	else
		s = (w1 - unsigned(-int(count)) % w1) % w1;
	const uint64_t mask = (uint64_t(1) << w1) - 1;
	uint64_t x = (uint64_t(carry ? 1 : 0) << bits<T>) | v;
	if (s)
		x = ((x << s) | (x >> (w1 - s))) & mask;
	return with_sz(T(x), ((x >> bits<T>) & 1) != 0, false);
}

// ---- conditions ----
// The sixteen condition codes shared by Bcc, DBcc, SETF and TRAP. Each flag
// counts as set when non-zero.
constexpr bool condition(unsigned code, bool cy, bool ov, bool s, bool z)
{
	switch (code & 15) {
	case 0: return ov;
	case 1: return !ov;
	case 2: return cy;
	case 3: return !cy;
	case 4: return z;
	case 5: return !z;
	case 6: return cy || z;
	case 7: return !(cy || z);
	case 8: return s;
	case 9: return !s;
	case 10: return true;
	case 11: return false;
	case 12: return s != ov;
	case 13: return s == ov;
	case 14: return (s != ov) || z;
	default: return s == ov && !z;
	}
}

// Codes 12-15 compare S with OV; handlers normalise the flag bytes before them.
constexpr bool compares_sign_with_overflow(unsigned code)
{
	return (code & 15) >= 12;
}

} // namespace v60_alu
