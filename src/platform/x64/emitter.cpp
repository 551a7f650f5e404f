// The emitter's operations, built from the shapes in encoding.h. Memory
// operands go through r11 (loaded with the absolute address); r10 holds
// intermediate values. Neither is visible to callers.
#include "emitter.h"

#include "encoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace x64 {

using namespace enc;

namespace {

// Reports a misuse of the emitter's interface on stderr and aborts, so callers that get past a
// check may rely on it.
[[noreturn]] void misuse(const char* what)
{
	std::fprintf(stderr, "x64: %s\n", what);
	std::abort();
}

std::uint8_t condition_code(cond c)
{
	// Indexed by the cond value, so this table must list the codes in the same order as the
	// enumerators of cond: equal through less_equal are the unsigned conditions, and the last four
	// are the signed ones.
	static const std::uint8_t codes[] = {cc_e, cc_ne, cc_b, cc_ae, cc_a, cc_be, cc_l, cc_ge, cc_g, cc_le};
	return codes[int(c)];
}

// The /digit of the 0x81 group and the r/m,reg opcode of each operation.
struct alu_codes {
	std::uint8_t digit;
	std::uint8_t rm_reg;
};
alu_codes codes_of(alu op)
{
	switch (op) {
	case alu::add: return {0, 0x01};
	case alu::or_: return {1, 0x09};
	case alu::and_: return {4, 0x21};
	case alu::sub: return {5, 0x29};
	case alu::xor_: return {6, 0x31};
	// Digit 5 of the 0xC1 group is the shift; the r/m,reg opcode is 0 because a shift never takes
	// a register source.
	case alu::shr: return {5, 0};
	}
	misuse("unknown operation");
}

bool is(const operand& o, operand::kind k) { return o.type == k; }

// A 32-bit immediate that the sign-extended 8-bit form gives unchanged.
bool fits8(std::uint64_t value)
{
	// Only the low 32 bits count, since every operation is 32-bit: 0xFFFFFFFF reads as -1 and
	// fits, 200 does not, and 0x100000005 reads as 5 and fits.
	const std::int32_t v = std::int32_t(std::uint32_t(value));
	return v >= -128 && v <= 127;
}

} // namespace

std::unique_ptr<compiler> compiler::create()
{
	// The constructor is private, so this is the way to build one; nothrow new turns an allocation
	// failure into a null pointer.
	return std::unique_ptr<compiler>(new (std::nothrow) compiler());
}

int compiler::host(operand o) const
{
	if (!is(o, operand::kind::reg))
		misuse("register operand expected");
	// Maps each public register to its host register number: R0 to rax, R1 to rcx and S0 to r13,
	// which enter_with_bases saves.
	switch (o.r) {
	case reg::r0: return rax;
	case reg::r1: return rcx;
	case reg::s0:
		if (!m_bases)
			misuse("S0 lives only in functions entered with bases");
		return r13;
	}
	misuse("unknown register");
}

namespace {

bool near_enough(std::uint64_t address, std::uint64_t base)
{
	// The unsigned difference wraps, and the signed cast makes an address below the base negative:
	// base 0x1000 and address 0xFF0 give -16.
	const std::int64_t d = std::int64_t(address - base);
	return d >= INT32_MIN && d <= INT32_MAX;
}

} // namespace

void compiler::address11(operand m)
{
	// reg_mem reads this, so the address11 for an operand must be the last one emitted before its
	// reg_mem.
	m_operand = m.value;
	// The same tests as in reg_mem, so r11 is loaded exactly when reg_mem will address through it.
	if (m_bases && (m.value == m_counter || near_enough(m.value, m_near)))
		return;
	mov_imm64(m_code, r11, m.value);
}

void compiler::reg_mem(std::initializer_list<std::uint8_t> opcode, int reg, bool wide, bool byte_regs)
{
	// The counter is reached as [r12], a near address as [rbx + its 32-bit offset from the near
	// base], and anything else as [r11].
	if (m_bases && m_operand == m_counter)
		reg_mem_base(m_code, opcode, reg, r12, 0, wide, byte_regs);
	else if (m_bases && near_enough(m_operand, m_near))
		reg_mem_base(m_code, opcode, reg, rbx, std::int32_t(std::int64_t(m_operand - m_near)), wide, byte_regs);
	else
		reg_mem11(m_code, opcode, reg, wide, byte_regs);
}

void compiler::load(int host_reg, operand src)
{
	switch (src.type) {
	case operand::kind::reg:
		// A 32-bit register move also clears the upper half, so the move is skipped only when the
		// registers are the same.
		if (host(src) != host_reg)
			reg_reg(m_code, {0x89}, host(src), host_reg, false);
		break;
	case operand::kind::mem:
		address11(src);
		reg_mem({0x8B}, host_reg, false);
		break;
	case operand::kind::imm:
		// Only the low 32 bits of the immediate are kept.
		mov_imm32(m_code, host_reg, std::uint32_t(src.value));
		break;
	}
}

void compiler::enter()
{
	// With the return address, one push makes 16 bytes, so rsp is 16-byte aligned at every call
	// the function makes.
	m_code.push_back(0x53); // push rbx
}

void compiler::enter_with_bases(const void* near, const void* counter)
{
	// push rbx, r12, r13: with the return address 32 bytes, so calls stay
	// aligned.
	for (std::uint8_t b : {0x53, 0x41, 0x54, 0x41, 0x55})
		m_code.push_back(b);
	mov_imm64(m_code, rbx, reinterpret_cast<std::uintptr_t>(near));
	mov_imm64(m_code, r12, reinterpret_cast<std::uintptr_t>(counter));
	// These values steer address11, reg_mem and icall_address while code is emitted, so they take
	// effect only for operands emitted after this call.
	m_bases = true;
	m_near = reinterpret_cast<std::uintptr_t>(near);
	m_counter = reinterpret_cast<std::uintptr_t>(counter);
}

void compiler::return_void()
{
	// Pops in the reverse order of the pushes in enter_with_bases; m_bases must still reflect the
	// entry used for this function.
	if (m_bases)
		for (std::uint8_t b : {0x41, 0x5D, 0x41, 0x5C}) // pop r13, pop r12
			m_code.push_back(b);
	m_code.push_back(0x5B); // pop rbx
	m_code.push_back(0xC3);
}

jump compiler::call_local()
{
	m_code.push_back(0xE8);
	// The rel32 field is recorded like a jump, so generate patches it once set_label binds it.
	m_jumps.push_back({m_code.size(), -1});
	imm32(m_code, 0);
	return jump{std::uint32_t(m_jumps.size() - 1)};
}

void compiler::enter_local()
{
	// The call pushed 8 bytes, and 8 more bring rsp back to 16-byte alignment for calls inside the
	// piece.
	reg_reg(m_code, {0x83}, 5, rsp, true); // sub rsp, 8
	m_code.push_back(8);
}

void compiler::return_local()
{
	reg_reg(m_code, {0x83}, 0, rsp, true); // add rsp, 8
	m_code.push_back(8);
	m_code.push_back(0xC3);
}

void compiler::drop_local()
{
	reg_reg(m_code, {0x83}, 0, rsp, true); // add rsp, 16
	m_code.push_back(16);
}

void compiler::op1(move op, operand dst, operand src)
{
	switch (op) {
	case move::mov32:
		if (is(dst, operand::kind::reg)) {
			load(host(dst), src);
		} else if (is(dst, operand::kind::mem)) {
			if (is(src, operand::kind::imm)) {
				address11(dst);
				reg_mem({0xC7}, 0, false);
				imm32(m_code, std::uint32_t(src.value));
			} else {
				// A memory source goes through r10; a register source is stored directly.
				const int value = is(src, operand::kind::reg) ? host(src) : r10;
				// The source is loaded before address11(dst), since loading memory runs its own
				// address11 and would replace the recorded destination.
				load(value, src);
				address11(dst);
				reg_mem({0x89}, value, false);
			}
		} else {
			misuse("move into an immediate");
		}
		return;
	case move::mov_u8:
		if (is(src, operand::kind::mem)) {
			address11(src);
			reg_mem({0x0F, 0xB6}, host(dst), false);
		} else if (is(src, operand::kind::reg)) {
			reg_reg(m_code, {0x0F, 0xB6}, host(dst), host(src), false, true);
		} else {
			// Only the low byte of the immediate is kept, matching what a byte load would give.
			mov_imm32(m_code, host(dst), std::uint32_t(src.value & 0xFF));
		}
		return;
	case move::mov8:
		if (!is(dst, operand::kind::mem))
			misuse("byte store needs a memory destination");
		if (is(src, operand::kind::imm)) {
			address11(dst);
			reg_mem({0xC6}, 0, false);
			m_code.push_back(std::uint8_t(src.value));
		} else {
			const int value = is(src, operand::kind::reg) ? host(src) : r10;
			if (is(src, operand::kind::mem)) {
				address11(src);
				// A memory source is zero-extended into r10 first, and only its low byte is stored
				// below.
				reg_mem({0x0F, 0xB6}, r10, false);
			}
			address11(dst);
			reg_mem({0x88}, value, false, true);
		}
		return;
	case move::mov_word:
		if (is(dst, operand::kind::mem)) {
			address11(dst);
			// A memory destination needs a register source; host aborts on anything else.
			reg_mem({0x89}, host(src), true);
		} else if (is(src, operand::kind::imm)) {
			mov_imm64(m_code, host(dst), src.value);
		} else if (is(src, operand::kind::reg)) {
			if (host(src) != host(dst))
				reg_reg(m_code, {0x89}, host(src), host(dst), true);
		} else {
			address11(src);
			reg_mem({0x8B}, host(dst), true);
		}
		return;
	}
}

void compiler::alu_apply(alu op, int dst_reg, operand src)
{
	const alu_codes codes = codes_of(op);
	if (op == alu::shr) {
		if (!is(src, operand::kind::imm))
			misuse("shift counts are immediates");
		reg_reg(m_code, {0xC1}, codes.digit, dst_reg, false);
		// The count is masked to 0–31, as the processor does for 32-bit shifts.
		m_code.push_back(std::uint8_t(src.value & 31));
		return;
	}
	switch (src.type) {
	case operand::kind::imm:
		if (fits8(src.value)) {
			// The short form with a sign-extended 8-bit immediate gives the same 32-bit value, by
			// fits8.
			reg_reg(m_code, {0x83}, codes.digit, dst_reg, false);
			m_code.push_back(std::uint8_t(src.value));
		} else {
			reg_reg(m_code, {0x81}, codes.digit, dst_reg, false);
			imm32(m_code, std::uint32_t(src.value));
		}
		break;
	case operand::kind::reg:
		reg_reg(m_code, {codes.rm_reg}, host(src), dst_reg, false);
		break;
	case operand::kind::mem:
		address11(src);
		// r11 has served as the address by now, so it is reused to hold the loaded value, which is
		// then applied to dst_reg.
		reg_mem({0x8B}, r11, false);
		reg_reg(m_code, {codes.rm_reg}, r11, dst_reg, false);
		break;
	}
}

void compiler::op2(alu op, operand dst, operand src1, operand src2)
{
	// In place on memory: one read-modify-write instruction.
	if (is(dst, operand::kind::mem) && is(src1, operand::kind::mem) && dst.value == src1.value &&
	    !is(src2, operand::kind::mem)) {
		const alu_codes codes = codes_of(op);
		if (op == alu::shr) {
			if (!is(src2, operand::kind::imm))
				misuse("shift counts are immediates");
			address11(dst);
			reg_mem({0xC1}, codes.digit, false);
			m_code.push_back(std::uint8_t(src2.value & 31));
		} else if (is(src2, operand::kind::imm)) {
			address11(dst);
			reg_mem({0x81}, codes.digit, false);
			imm32(m_code, std::uint32_t(src2.value));
		} else {
			address11(dst);
			reg_mem({codes.rm_reg}, host(src2), false);
		}
		return;
	}
	// Example: for op2(sub, R0, R1, R0), work starts as rax; src2 is rax and src1 is not, so work
	// becomes r10, r10 = rcx - rax, and the result is moved into eax. Without the switch, loading
	// R1 into rax would destroy src2.
	int work = is(dst, operand::kind::reg) ? host(dst) : r10;
	// Loading src1 must not overwrite a register src2 still needs.
	if (is(src2, operand::kind::reg) && host(src2) == work &&
	    !(is(src1, operand::kind::reg) && host(src1) == work))
		work = r10;
	load(work, src1);
	alu_apply(op, work, src2);
	if (is(dst, operand::kind::mem)) {
		address11(dst);
		reg_mem({0x89}, work, false);
	} else if (work != host(dst)) {
		reg_reg(m_code, {0x89}, work, host(dst), false);
	}
}

void compiler::op2u(alu op, operand a, operand b)
{
	if (op != alu::sub && op != alu::and_)
		misuse("flag-only operations are sub and and");
	// sub sets the flags with cmp (0x39) and and_ with test (0x85); neither writes its
	// destination.
	const bool test = op == alu::and_;
	if (is(b, operand::kind::mem)) {
		address11(b);
		// compare cannot take a memory b, so b is loaded into r10 and the compare is done here,
		// giving the same flags as a op b.
		reg_mem({0x8B}, r10, false);
		// r10 is not a public register: compare against it directly.
		if (is(a, operand::kind::reg)) {
			reg_reg(m_code, {std::uint8_t(test ? 0x85 : 0x39)}, r10, host(a), false);
		} else if (is(a, operand::kind::mem)) {
			address11(a);
			reg_mem({std::uint8_t(test ? 0x85 : 0x39)}, r10, false);
		} else {
			misuse("compare of an immediate");
		}
		return;
	}
	compare(a, b, false, test);
}

void compiler::compare(operand a, operand b, bool wide, bool test)
{
	if (is(a, operand::kind::reg)) {
		if (is(b, operand::kind::imm) && b.value == 0 && !test) {
			// The same flags as a compare with 0, two bytes long.
			reg_reg(m_code, {0x85}, host(a), host(a), wide);
		} else if (is(b, operand::kind::imm)) {
			// Digit 7 of the 0x81 group is cmp and digit 0 of the 0xF7 group is test; with wide,
			// the 32-bit immediate is sign-extended to 64 bits.
			reg_reg(m_code, {std::uint8_t(test ? 0xF7 : 0x81)}, test ? 0 : 7, host(a), wide);
			imm32(m_code, std::uint32_t(b.value));
		} else {
			reg_reg(m_code, {std::uint8_t(test ? 0x85 : 0x39)}, host(b), host(a), wide);
		}
	} else if (is(a, operand::kind::mem)) {
		address11(a);
		if (is(b, operand::kind::imm)) {
			reg_mem({std::uint8_t(test ? 0xF7 : 0x81)}, test ? 0 : 7, wide);
			imm32(m_code, std::uint32_t(b.value));
		} else {
			reg_mem({std::uint8_t(test ? 0x85 : 0x39)}, host(b), wide);
		}
	} else {
		misuse("compare of an immediate");
	}
}

void compiler::op_flags(reg dst, cond c)
{
	const operand d{operand::kind::reg, dst, 0};
	// setcc writes the low byte only, so the following zero-extending byte move clears the rest of
	// the register.
	reg_reg(m_code, {0x0F, std::uint8_t(0x90 | condition_code(c))}, 0, host(d), false, true);
	reg_reg(m_code, {0x0F, 0xB6}, host(d), host(d), false, true);
}

jump compiler::jcc(std::uint8_t code)
{
	m_code.push_back(0x0F);
	// 0x0F 0x80 plus the condition code is the conditional jump with a 32-bit displacement,
	// patched by generate.
	m_code.push_back(std::uint8_t(0x80 | code));
	m_jumps.push_back({m_code.size(), -1});
	imm32(m_code, 0);
	return jump{std::uint32_t(m_jumps.size() - 1)};
}

jump compiler::cmp(cond c, operand a, operand b, bool wide)
{
	// compare takes b from a register or an immediate, since reg_mem names a only through the last
	// address11.
	if (is(b, operand::kind::mem))
		misuse("compare against memory");
	compare(a, b, wide, false);
	return jcc(condition_code(c));
}

jump compiler::cmp_byte(cond c, operand a, std::uint8_t b)
{
	if (!is(a, operand::kind::mem))
		misuse("byte compare of a register");
	address11(a);
	// Digit 7 of the 0x80 group compares the byte at the address with the 8-bit immediate that
	// follows.
	reg_mem({0x80}, 7, false);
	m_code.push_back(b);
	return jcc(condition_code(c));
}

jump compiler::jmp()
{
	m_code.push_back(0xE9);
	m_jumps.push_back({m_code.size(), -1});
	imm32(m_code, 0);
	return jump{std::uint32_t(m_jumps.size() - 1)};
}

void compiler::ijump(reg target)
{
	// Digit 4 of the 0xFF group jumps to the address held in the register.
	reg_reg(m_code, {0xFF}, 4, host(operand{operand::kind::reg, target, 0}), false);
}

void compiler::icall(const void* function, signature sig)
{
	if (sig.args == 1)
		reg_reg(m_code, {0x89}, rax, rdi, true);
	else if (sig.args != 0)
		misuse("calls take at most one argument");
	// The call goes through r11, so the target may be anywhere in the address space rather than
	// within a 32-bit displacement.
	mov_imm64(m_code, r11, reinterpret_cast<std::uintptr_t>(function));
	reg_reg(m_code, {0xFF}, 2, r11, false); // call r11
	if (sig.ret == signature::result::u32)
		reg_reg(m_code, {0x89}, rax, rax, false); // drop the upper half
}

void compiler::icall_address(const void* function, signature sig, const void* argument)
{
	if (sig.args != 1)
		misuse("an address argument is the one argument");
	const std::uint64_t a = reinterpret_cast<std::uintptr_t>(argument);
	if (m_bases && near_enough(a, m_near))
		reg_mem_base(m_code, {0x8D}, rdi, rbx, std::int32_t(std::int64_t(a - m_near)), true); // lea
	else
		mov_imm64(m_code, rdi, a);
	// rdi already holds the argument, so icall must not overwrite it from rax.
	sig.args = 0;
	icall(function, sig);
}

label compiler::emit_label()
{
	// A label is the code offset at the time of this call; jumps before or after it can be bound
	// to it with set_label.
	m_labels.push_back(m_code.size());
	return label{std::uint32_t(m_labels.size() - 1)};
}

void compiler::set_label(jump j, label l)
{
	// at throws on a jump id this compiler never returned.
	m_jumps.at(j.id).target = l.id;
}

void* compiler::generate()
{
	for (const pending_jump& j : m_jumps) {
		if (j.target < 0)
			return nullptr;
		// The displacement counts from the end of the 4-byte field, which ends each recorded
		// instruction: a field at 10 and a label at 40 give 26, a label at 0 gives -14.
		const std::int64_t rel = std::int64_t(m_labels[std::size_t(j.target)]) - std::int64_t(j.at + 4);
		const std::uint32_t field = std::uint32_t(std::int32_t(rel));
		std::memcpy(&m_code[j.at], &field, 4);
	}
	void* code = publish_code(m_code.data(), m_code.size());
	if (!code)
		return nullptr;
	// Set only after publishing succeeds, so label_address stays null for a failed or missing
	// generate.
	m_base = static_cast<std::uint8_t*>(code);
	m_size = m_code.size();
	return code;
}

void* compiler::label_address(label l) const
{
	return m_base ? m_base + m_labels.at(l.id) : nullptr;
}

} // namespace x64
