// x86-64 instruction encoding: REX prefixes, ModRM bytes and the handful of
// instruction shapes the emitter builds everything from.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace x64::enc {

using code = std::vector<std::uint8_t>;

// Host register numbers as the encoding names them.
enum hreg : int { rax = 0, rcx = 1, rdx = 2, rbx = 3, rsp = 4, rbp = 5, rsi = 6, rdi = 7, r10 = 10, r11 = 11, r12 = 12, r13 = 13 };

// Condition codes, the low nibble of Jcc and SETcc.
enum cc : std::uint8_t {
	cc_b = 0x2, cc_ae = 0x3, cc_e = 0x4, cc_ne = 0x5, cc_be = 0x6, cc_a = 0x7,
	cc_l = 0xC, cc_ge = 0xD, cc_le = 0xE, cc_g = 0xF,
};

// Register to register: opcode bytes, ModRM with mod 11. byte_regs asks for a
// REX prefix so registers 4-7 name spl..dil rather than ah..bh.
void reg_reg(code& out, std::initializer_list<std::uint8_t> opcode, int reg, int rm, bool wide,
	     bool byte_regs = false);
// Register and the memory at [r11]: opcode bytes, ModRM with mod 00, rm r11.
void reg_mem11(code& out, std::initializer_list<std::uint8_t> opcode, int reg, bool wide,
	       bool byte_regs = false);

// Register and the memory at [base + disp], in the shortest form.
void reg_mem_base(code& out, std::initializer_list<std::uint8_t> opcode, int reg, int base, std::int32_t disp,
		  bool wide, bool byte_regs = false);

void mov_imm64(code& out, int reg, std::uint64_t value);
void mov_imm32(code& out, int reg, std::uint32_t value); // zero-extends
void imm32(code& out, std::uint32_t value);

} // namespace x64::enc
