// Single-precision to integer conversion as cvt.sw does it, shared by the
// interpreter and the recompiler so both give the same word and flags.
#pragma once

#include <cstdint>

// The word for a value no integer holds (NaN, or a rounded magnitude beyond
// 64 bits): the x86 "integer indefinite", so native code that converts with
// the host instruction agrees with the interpreter.
constexpr uint32_t v60_integer_indefinite = 0x80000000u;

struct v60_float_to_word_t {
	uint32_t value;
	bool ov;  // the word's sign disagrees with the value's, or no integer holds it
};

// Rounds x by TKCW bits 0-2 (0 nearest with halves away from zero, 1 down,
// 2 up, 3-7 toward zero).
float v60_round_by_tkcw(float x, uint32_t tkcw);

// The low 32 bits of x rounded by TKCW, taken through a signed 64-bit
// integer; NaN and values beyond 64 bits give v60_integer_indefinite with OV.
v60_float_to_word_t v60_float_to_word(float x, uint32_t tkcw);
