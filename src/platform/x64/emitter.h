// A small x86-64 code emitter for the recompiler: a function at a time, with
// two scratch registers, absolute memory operands, immediates, labels and
// forward or backward jumps, calls of C functions at fixed addresses, and the
// finished code published to executable memory.
//
// Generated functions follow the System V convention: enter() saves one
// callee-saved register (which also keeps calls 16-byte aligned), and
// return_void() restores it. Both scratch registers are clobbered by calls;
// S0, which enter_with_bases saves, is kept across them.
#pragma once

#include "exec_memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace x64 {

enum class reg : std::uint8_t { r0, r1, s0 };

struct operand {
	enum class kind : std::uint8_t { reg, mem, imm } type;
	reg r = reg::r0;
	std::uint64_t value = 0; // the address of a memory operand, or the immediate
};

constexpr operand R0{operand::kind::reg, reg::r0, 0};
constexpr operand R1{operand::kind::reg, reg::r1, 0};
// Only after enter_with_bases.
constexpr operand S0{operand::kind::reg, reg::s0, 0};
inline operand mem(const volatile void* address)
{
	return {operand::kind::mem, reg::r0, reinterpret_cast<std::uintptr_t>(address)};
}
constexpr operand imm(std::uint64_t value) { return {operand::kind::imm, reg::r0, value}; }

// Moves. mov32 and mov_u8 zero-extend into a register; mov8 stores the low
// byte; mov_word moves all 64 bits (an immediate or a register).
enum class move : std::uint8_t { mov32, mov_u8, mov8, mov_word };
// 32-bit operations, wrapping; shr takes an immediate count.
enum class alu : std::uint8_t { add, sub, and_, or_, xor_, shr };

enum class cond : std::uint8_t {
	equal, not_equal,
	less, greater_equal, greater, less_equal,                    // unsigned
	sig_less, sig_greater_equal, sig_greater, sig_less_equal,    // signed
};

// A call's shape: zero or one word argument (taken from R0), and its result
// in R0: none, 32 bits (zero-extended), 32 bits with the upper half
// undefined (for a caller that uses only 32-bit operations on it) or a full
// word.
struct signature {
	enum class result : std::uint8_t { none, u32, u32_low, word };
	int args = 0;
	result ret = result::none;
};

struct label { std::uint32_t id; };
struct jump { std::uint32_t id; };

class compiler {
public:
	// Null when memory is short.
	static std::unique_ptr<compiler> create();

	void enter();
	// As enter, and memory operands near `near` (within 2 GiB) or at
	// `counter` are then reached through two callee-saved registers that
	// hold those addresses, without loading the address each time.
	void enter_with_bases(const void* near, const void* counter);
	void return_void();

	// A piece of code shared within the function, entered by call_local and
	// left by return_local; enter_local keeps its calls 16-byte aligned.
	jump call_local();
	void enter_local();
	void return_local();
	// Drops the piece's frame and its return address, for a piece that
	// leaves by a jump instead of returning.
	void drop_local();

	void op1(move op, operand dst, operand src);
	void op2(alu op, operand dst, operand src1, operand src2);
	// Sets the flags of src1 op src2 without keeping the result (sub, and_).
	void op2u(alu op, operand src1, operand src2);
	// dst = 1 when the flags of the last operation meet the condition, else 0.
	void op_flags(reg dst, cond c);

	// Compare and branch: a is a register or memory, b a register or an
	// immediate; wide compares all 64 bits of a register.
	jump cmp(cond c, operand a, operand b, bool wide = false);
	// The same for the byte at a memory operand against an 8-bit immediate.
	jump cmp_byte(cond c, operand a, std::uint8_t b);
	jump jmp();
	void ijump(reg target);
	void icall(const void* function, signature sig);
	// A call whose one word argument is an address, given straight to the
	// argument register (from a base when it is near one).
	void icall_address(const void* function, signature sig, const void* argument);

	label emit_label();
	void set_label(jump j, label l);

	// Resolves the jumps and publishes the code; null when that fails or a
	// jump was never bound. The code is freed with x64::free_code.
	void* generate();
	std::size_t executable_size() const { return m_size; }
	// Valid after generate().
	void* label_address(label l) const;

	std::size_t bytes_so_far() const { return m_code.size(); }

private:
	compiler() = default;
	int host(operand o) const;
	void load(int host_reg, operand src);       // 32-bit, zero-extending
	void address11(operand mem_operand);        // r11 = its address, unless a base reaches it
	// The memory operand named by the last address11, as [r11] or a base.
	void reg_mem(std::initializer_list<std::uint8_t> opcode, int reg, bool wide, bool byte_regs = false);
	void alu_apply(alu op, int dst_reg, operand src);
	void compare(operand a, operand b, bool wide, bool test);
	jump jcc(std::uint8_t condition_code);

	struct pending_jump {
		std::size_t at;        // offset of the rel32 field
		std::int64_t target;   // label id, -1 while unbound
	};

	bool m_bases = false;
	std::uint64_t m_near = 0;
	std::uint64_t m_counter = 0;
	std::uint64_t m_operand = 0; // set by address11

	std::vector<std::uint8_t> m_code;
	std::vector<std::size_t> m_labels;
	std::vector<pending_jump> m_jumps;
	std::uint8_t* m_base = nullptr;
	std::size_t m_size = 0;
};

} // namespace x64
