// Every emitter form is generated, executed and checked against the same
// computation in C++.
#include "emitter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace x64;

// Cells the generated code reads and writes.
struct cells_t {
	std::uint64_t word[4];
	std::uint32_t u32[4];
	std::uint8_t u8[4];
};

// Builds a function with body(c), runs it once and frees it.
template <class F> void run(F body)
{
	auto c = compiler::create();
	ASSERT_TRUE(c);
	c->enter();
	body(*c);
	c->return_void();
	void* code = c->generate();
	ASSERT_NE(code, nullptr);
	reinterpret_cast<void (*)()>(code)();
	free_code(code);
}

TEST(x64_emitter, moves_zero_extend_and_store_only_their_width)
{
	cells_t m{};
	m.u32[0] = 0x89ABCDEF;
	m.u8[0] = 0xF1;
	m.word[3] = 0x1122334455667788;
	run([&](compiler& c) {
		c.op1(move::mov_word, R0, imm(0xFFFFFFFFFFFFFFFF));
		c.op1(move::mov32, R0, mem(&m.u32[0]));       // upper half cleared
		c.op1(move::mov_word, mem(&m.word[0]), R0);
		c.op1(move::mov_word, R1, imm(0xFFFFFFFFFFFFFFFF));
		c.op1(move::mov_u8, R1, mem(&m.u8[0]));
		c.op1(move::mov_word, mem(&m.word[1]), R1);
		c.op1(move::mov32, mem(&m.u32[1]), imm(0xCAFEF00D));
		c.op1(move::mov32, mem(&m.u32[2]), R1);
		c.op1(move::mov32, mem(&m.u32[3]), mem(&m.u32[0]));
		c.op1(move::mov8, mem(&m.u8[1]), R0);          // low byte 0xEF only
		c.op1(move::mov8, mem(&m.u8[2]), imm(0x5A));
		c.op1(move::mov8, mem(&m.u8[3]), mem(&m.u8[0]));
		c.op1(move::mov_word, R0, mem(&m.word[3]));
		c.op1(move::mov_word, R1, R0);
		c.op1(move::mov_word, mem(&m.word[2]), R1);
	});
	EXPECT_EQ(m.word[0], 0x89ABCDEFu);
	EXPECT_EQ(m.word[1], 0xF1u);
	EXPECT_EQ(m.u32[1], 0xCAFEF00Du);
	EXPECT_EQ(m.u32[2], 0xF1u);
	EXPECT_EQ(m.u32[3], 0x89ABCDEFu);
	EXPECT_EQ(m.u8[1], 0xEF);
	EXPECT_EQ(m.u8[2], 0x5A);
	EXPECT_EQ(m.u8[3], 0xF1);
	EXPECT_EQ(m.word[2], 0x1122334455667788u);
}

std::uint32_t reference(alu op, std::uint32_t a, std::uint32_t b)
{
	switch (op) {
	case alu::add: return a + b;
	case alu::sub: return a - b;
	case alu::and_: return a & b;
	case alu::or_: return a | b;
	case alu::xor_: return a ^ b;
	case alu::shr: return a >> (b & 31);
	}
	return 0;
}

TEST(x64_emitter, two_operand_operations_in_every_operand_form)
{
	const alu ops[] = {alu::add, alu::sub, alu::and_, alu::or_, alu::xor_, alu::shr};
	const std::uint32_t pairs[][2] = {{0x80000001, 7}, {5, 9}, {0xFFFFFF00, 0xAB}, {0, 31}, {0xFFFFFFFF, 1}};
	for (alu op : ops) {
		for (const auto& p : pairs) {
			const std::uint32_t a = p[0], b = p[1], want = reference(op, a, b);
			SCOPED_TRACE(testing::Message() << "op " << int(op) << " a " << a << " b " << b);
			cells_t m{};
			m.u32[0] = a;
			m.u32[1] = b;
			m.u32[3] = a;
			run([&](compiler& c) {
				// register, register, immediate; garbage above bit 31 must not leak in
				c.op1(move::mov_word, R1, imm(0xDEAD000000000000ull | a));
				c.op2(op, R1, R1, imm(b));
				c.op1(move::mov_word, mem(&m.word[0]), R1);
				// memory in place, immediate
				c.op2(op, mem(&m.u32[3]), mem(&m.u32[3]), imm(b));
				if (op != alu::shr) {
					// register from register, with the destination being the
					// second source
					c.op1(move::mov32, R0, mem(&m.u32[0]));
					c.op1(move::mov32, R1, mem(&m.u32[1]));
					c.op2(op, R1, R0, R1);
					c.op1(move::mov32, mem(&m.u32[2]), R1);
					// memory destination from a register and memory
					c.op2(op, mem(&m.word[2]), R0, mem(&m.u32[1]));
				}
			});
			EXPECT_EQ(m.word[0], want);
			EXPECT_EQ(m.u32[3], want);
			if (op != alu::shr) {
				EXPECT_EQ(m.u32[2], want);
				EXPECT_EQ(m.word[2], want);
			}
		}
	}
}

TEST(x64_emitter, flag_only_subtract_and_flag_moves)
{
	for (std::uint32_t value : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
		cells_t m{};
		m.u32[0] = value;
		run([&](compiler& c) {
			c.op1(move::mov32, R1, mem(&m.u32[0]));
			c.op2u(alu::sub, R1, imm(0));
			c.op_flags(reg::r1, cond::not_equal);
			c.op1(move::mov8, mem(&m.u8[0]), R1);
			c.op2u(alu::sub, mem(&m.u32[0]), imm(0));
			c.op_flags(reg::r0, cond::equal);
			c.op1(move::mov_word, mem(&m.word[0]), R0);
			c.op2u(alu::and_, mem(&m.u32[0]), imm(0x80000000));
			c.op_flags(reg::r0, cond::not_equal);
			c.op1(move::mov_word, mem(&m.word[1]), R0);
		});
		EXPECT_EQ(m.u8[0], value != 0);
		EXPECT_EQ(m.word[0], value == 0u);
		EXPECT_EQ(m.word[1], (value >> 31) & 1);
	}
}

bool holds(cond c, std::uint32_t a, std::uint32_t b)
{
	const std::int32_t sa = std::int32_t(a), sb = std::int32_t(b);
	switch (c) {
	case cond::equal: return a == b;
	case cond::not_equal: return a != b;
	case cond::less: return a < b;
	case cond::greater_equal: return a >= b;
	case cond::greater: return a > b;
	case cond::less_equal: return a <= b;
	case cond::sig_less: return sa < sb;
	case cond::sig_greater_equal: return sa >= sb;
	case cond::sig_greater: return sa > sb;
	case cond::sig_less_equal: return sa <= sb;
	}
	return false;
}

TEST(x64_emitter, compare_and_branch_on_registers_and_memory)
{
	const std::uint32_t pairs[][2] = {{0, 0}, {1, 0}, {0xFFFFFFFF, 0}, {5, 7}, {7, 5}, {0x80000000, 1}};
	for (int k = 0; k <= int(cond::sig_less_equal); k++) {
		const cond cc = cond(k);
		for (const auto& p : pairs) {
			cells_t m{};
			m.u32[0] = p[0];
			run([&](compiler& c) {
				c.op1(move::mov32, R0, mem(&m.u32[0]));
				const jump by_reg = c.cmp(cc, R0, imm(p[1]));
				c.op1(move::mov8, mem(&m.u8[0]), imm(2));
				const label after_reg = c.emit_label();
				c.set_label(by_reg, after_reg);
				const jump by_mem = c.cmp(cc, mem(&m.u32[0]), imm(p[1]));
				c.op1(move::mov8, mem(&m.u8[1]), imm(2));
				c.set_label(by_mem, c.emit_label());
			});
			const std::uint8_t want = holds(cc, p[0], p[1]) ? 0 : 2;
			EXPECT_EQ(m.u8[0], want) << "cond " << k << " " << p[0] << " " << p[1];
			EXPECT_EQ(m.u8[1], want) << "cond " << k << " " << p[0] << " " << p[1];
		}
	}
}

TEST(x64_emitter, word_compare_sees_the_upper_half)
{
	cells_t m{};
	m.word[0] = 0x100000000ull; // low half zero
	run([&](compiler& c) {
		c.op1(move::mov_word, R1, mem(&m.word[0]));
		const jump zero = c.cmp(cond::equal, R1, imm(0), true);
		c.op1(move::mov8, mem(&m.u8[0]), imm(1));
		c.set_label(zero, c.emit_label());
		const jump zero32 = c.cmp(cond::equal, R1, imm(0));
		c.op1(move::mov8, mem(&m.u8[1]), imm(1));
		c.set_label(zero32, c.emit_label());
	});
	EXPECT_EQ(m.u8[0], 1); // not zero as a word
	EXPECT_EQ(m.u8[1], 0); // zero in 32 bits
}

TEST(x64_emitter, backward_loop_and_forward_skip)
{
	cells_t m{};
	m.u32[0] = 1000;
	run([&](compiler& c) {
		const label top = c.emit_label();
		c.op2(alu::add, mem(&m.u32[1]), mem(&m.u32[1]), imm(3));
		c.op2(alu::sub, mem(&m.u32[0]), mem(&m.u32[0]), imm(1));
		c.set_label(c.cmp(cond::sig_greater, mem(&m.u32[0]), imm(0)), top);
		const jump skip = c.jmp();
		c.op1(move::mov32, mem(&m.u32[2]), imm(99));
		c.set_label(skip, c.emit_label());
	});
	EXPECT_EQ(m.u32[0], 0u);
	EXPECT_EQ(m.u32[1], 3000u);
	EXPECT_EQ(m.u32[2], 0u);
}

TEST(x64_emitter, indirect_jump_to_a_label_address_known_after_generation)
{
	cells_t m{};
	auto c = compiler::create();
	c->enter();
	c->op1(move::mov_word, R0, mem(&m.word[0]));
	c->ijump(reg::r0);
	c->op1(move::mov32, mem(&m.u32[0]), imm(1)); // skipped
	const label target = c->emit_label();
	c->op1(move::mov32, mem(&m.u32[1]), imm(2));
	c->return_void();
	void* code = c->generate();
	ASSERT_NE(code, nullptr);
	m.word[0] = reinterpret_cast<std::uintptr_t>(c->label_address(target));
	EXPECT_GT(m.word[0], reinterpret_cast<std::uintptr_t>(code));
	EXPECT_LT(m.word[0], reinterpret_cast<std::uintptr_t>(code) + c->executable_size());
	reinterpret_cast<void (*)()>(code)();
	free_code(code);
	EXPECT_EQ(m.u32[0], 0u);
	EXPECT_EQ(m.u32[1], 2u);
}

std::uint64_t seen_argument;
int calls_made;
void no_args() { calls_made++; }
void one_word(std::uint64_t a) { seen_argument = a; }
std::uint64_t dirty_u32() { return 0xDEADBEEF12345678ull; } // read as a 32-bit result
std::uint64_t word_result(std::uint64_t a) { return a * 3; }
// Stack alignment as the callee sees it: a misaligned call would fault here
// on aligned vector stores, so check the pointer itself.
std::uintptr_t frame_address;
void note_frame() { frame_address = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

TEST(x64_emitter, calls_with_every_signature)
{
	cells_t m{};
	calls_made = 0;
	run([&](compiler& c) {
		c.icall(reinterpret_cast<const void*>(&no_args), {});
		c.op1(move::mov_word, R0, imm(0x123456789Aull));
		c.icall(reinterpret_cast<const void*>(&one_word), {1, signature::result::none});
		c.icall(reinterpret_cast<const void*>(&dirty_u32), {0, signature::result::u32});
		c.op1(move::mov_word, mem(&m.word[0]), R0);
		c.op1(move::mov_word, R0, imm(0x100000001ull));
		c.icall(reinterpret_cast<const void*>(&word_result), {1, signature::result::word});
		c.op1(move::mov_word, mem(&m.word[1]), R0);
		c.icall(reinterpret_cast<const void*>(&note_frame), {});
	});
	EXPECT_EQ(calls_made, 1);
	EXPECT_EQ(seen_argument, 0x123456789Aull);
	EXPECT_EQ(m.word[0], 0x12345678u);
	EXPECT_EQ(m.word[1], 0x300000003ull);
	EXPECT_EQ(frame_address % 16, 0u); // rbp pushed at an address 16-aligned
}

cells_t far_cells;

// Operands near the first base and at the counter go through the base
// registers, the rest through absolute addresses; pieces entered with
// call_local keep calls aligned and either return or leave by a jump.
TEST(x64_emitter, base_registers_and_local_pieces)
{
	cells_t m{};
	std::int32_t counter = 20;
	far_cells = {};
	frame_address = 1;
	auto c = compiler::create();
	ASSERT_TRUE(c);
	c->enter_with_bases(&m, &counter);
	std::vector<jump> calls;
	for (int i = 0; i < 3; i++)
		calls.push_back(c->call_local());
	c->op1(move::mov32, mem(&m.u32[3]), imm(0xBAD)); // skipped: the third call leaves
	const label out = c->emit_label();
	c->op1(move::mov8, mem(&m.u8[0]), imm(7));
	c->return_void();

	const label piece = c->emit_label();
	for (const jump& j : calls)
		c->set_label(j, piece);
	c->enter_local();
	c->icall(reinterpret_cast<const void*>(&note_frame), {});
	c->op2(alu::add, mem(&m.u32[0]), mem(&m.u32[0]), imm(1));
	c->op2(alu::sub, R1, mem(&counter), imm(8));
	c->op1(move::mov32, mem(&counter), R1);
	c->op1(move::mov32, mem(&far_cells.u32[1]), R1);
	c->op1(move::mov32, R0, mem(&m.u32[0]));
	c->op1(move::mov32, mem(&m.u32[1]), R0);
	const jump spent = c->cmp(cond::sig_less_equal, R1, imm(0));
	c->return_local();
	c->set_label(spent, c->emit_label());
	c->drop_local();
	c->set_label(c->jmp(), out);

	void* code = c->generate();
	ASSERT_NE(code, nullptr);
	reinterpret_cast<void (*)()>(code)();
	free_code(code);
	EXPECT_EQ(m.u32[0], 3u);
	EXPECT_EQ(m.u32[1], 3u);
	EXPECT_EQ(counter, -4);
	EXPECT_EQ(far_cells.u32[1], std::uint32_t(-4));
	EXPECT_EQ(m.u32[3], 0u);
	EXPECT_EQ(m.u8[0], 7u);
	EXPECT_EQ(frame_address % 16, 0u);
}

std::vector<std::uintptr_t> arguments_seen;
void note_argument(std::uintptr_t a) { arguments_seen.push_back(a); }

} // namespace

// A callee that overwrites every register the System V convention lets it
// change: each integer one with its own value (0xBAD0_00NN in the low half,
// so a broken result names the register) and every vector register.
extern "C" void qn_scribble_caller_saved();
asm(R"(
	.text
	.p2align 4
	.type qn_scribble_caller_saved, @function
qn_scribble_caller_saved:
	movabs $0x5C5C5C5CBAD00000, %rax
	movabs $0x5C5C5C5CBAD00001, %rcx
	movabs $0x5C5C5C5CBAD00002, %rdx
	movabs $0x5C5C5C5CBAD00006, %rsi
	movabs $0x5C5C5C5CBAD00007, %rdi
	movabs $0x5C5C5C5CBAD00008, %r8
	movabs $0x5C5C5C5CBAD00009, %r9
	movabs $0x5C5C5C5CBAD0000A, %r10
	movabs $0x5C5C5C5CBAD0000B, %r11
	pcmpeqd %xmm0, %xmm0
	pcmpeqd %xmm1, %xmm1
	pcmpeqd %xmm2, %xmm2
	pcmpeqd %xmm3, %xmm3
	pcmpeqd %xmm4, %xmm4
	pcmpeqd %xmm5, %xmm5
	pcmpeqd %xmm6, %xmm6
	pcmpeqd %xmm7, %xmm7
	pcmpeqd %xmm8, %xmm8
	pcmpeqd %xmm9, %xmm9
	pcmpeqd %xmm10, %xmm10
	pcmpeqd %xmm11, %xmm11
	pcmpeqd %xmm12, %xmm12
	pcmpeqd %xmm13, %xmm13
	pcmpeqd %xmm14, %xmm14
	pcmpeqd %xmm15, %xmm15
	ret
	.size qn_scribble_caller_saved, .-qn_scribble_caller_saved
)");

namespace {

// What the scribbler leaves in R0 and R1 (rax, rcx).
constexpr std::uint64_t scribbled_r0 = 0x5C5C5C5CBAD00000, scribbled_r1 = 0x5C5C5C5CBAD00001;

// Memory around a base placed inside it, so that operands fall at no
// displacement, at one-byte displacements either side and at four-byte ones.
struct spread_t {
	std::uint8_t low[200];
	std::uint32_t at_base;
	std::uint8_t mid[100];
	std::uint8_t high[300];
};

// S0 survives calls; byte compares read one byte only; every displacement
// size and the immediates at the edge of the short form compute the same as
// the long forms would; an address argument arrives whole, from the base or
// not.
TEST(x64_emitter, saved_register_byte_compares_and_short_forms)
{
	spread_t s{};
	std::int32_t counter = 1000;
	arguments_seen.clear();
	auto* far_low = reinterpret_cast<std::uint32_t*>(&s.low[0]);      // -200
	auto* near_low = reinterpret_cast<std::uint32_t*>(&s.low[196]);   // -4
	auto* near_high = reinterpret_cast<std::uint32_t*>(&s.mid[96]);   // +100
	auto* far_high = reinterpret_cast<std::uint32_t*>(&s.high[200]);  // +300
	s.mid[0] = 0;
	s.mid[1] = 0xFF; // a compare of more than one byte would see this
	const std::uint32_t immediates[] = {127, 128, 0xFFFFFF80, 0xFFFFFF7F};

	auto c = compiler::create();
	ASSERT_TRUE(c);
	c->enter_with_bases(&s.at_base, &counter);
	std::uint64_t after_call[2] = {};
	c->op1(move::mov32, S0, mem(&counter));
	c->icall(reinterpret_cast<const void*>(&qn_scribble_caller_saved), {});
	// The scratch registers did change: the call really overwrote them.
	c->op1(move::mov_word, mem(&after_call[0]), R0);
	c->op1(move::mov_word, mem(&after_call[1]), R1);
	c->op2(alu::sub, S0, S0, imm(8));
	c->op1(move::mov32, mem(&counter), S0);
	c->op1(move::mov32, mem(&s.at_base), imm(0xA0));
	c->op1(move::mov32, mem(far_low), imm(1));
	c->op1(move::mov32, mem(near_low), imm(2));
	c->op1(move::mov32, mem(near_high), imm(3));
	c->op1(move::mov32, mem(far_high), imm(4));
	for (std::size_t i = 0; i < 4; i++) {
		c->op1(move::mov32, R1, imm(1000));
		c->op2(alu::add, R1, R1, imm(immediates[i]));
		c->op1(move::mov32, mem(&s.high[4 * i]), R1);
	}
	const jump zero = c->cmp_byte(cond::equal, mem(&s.mid[0]), 0);
	c->op1(move::mov8, mem(&s.high[20]), imm(1)); // skipped: the byte is 0
	c->set_label(zero, c->emit_label());
	const jump not_ff = c->cmp_byte(cond::not_equal, mem(&s.mid[1]), 0xFF);
	c->op1(move::mov8, mem(&s.high[21]), imm(1)); // runs: the byte is 0xFF
	c->set_label(not_ff, c->emit_label());
	c->op1(move::mov8, mem(&s.high[22]), imm(1));
	c->op1(move::mov_word, R0, imm(0));
	c->icall_address(reinterpret_cast<const void*>(&note_argument), {1, signature::result::none}, &s.mid[0]);
	c->icall_address(reinterpret_cast<const void*>(&note_argument), {1, signature::result::none}, &far_cells);
	c->return_void();
	void* code = c->generate();
	ASSERT_NE(code, nullptr);
	reinterpret_cast<void (*)()>(code)();
	free_code(code);

	EXPECT_EQ(after_call[0], scribbled_r0);
	EXPECT_EQ(after_call[1], scribbled_r1);
	EXPECT_EQ(counter, 992) << std::hex << "0x" << std::uint32_t(counter)
	                        << ": 8 less than what the call left in a scratch register?";
	EXPECT_EQ(s.at_base, 0xA0u);
	std::uint32_t got[4];
	for (std::size_t i = 0; i < 4; i++) {
		std::memcpy(&got[i], &s.high[4 * i], 4);
		EXPECT_EQ(got[i], 1000u + immediates[i]) << i;
	}
	EXPECT_EQ(*far_low, 1u);
	EXPECT_EQ(*near_low, 2u);
	EXPECT_EQ(*near_high, 3u);
	EXPECT_EQ(*far_high, 4u);
	EXPECT_EQ(s.high[20], 0u);
	EXPECT_EQ(s.high[21], 1u);
	EXPECT_EQ(s.high[22], 1u);
	ASSERT_EQ(arguments_seen.size(), 2u);
	EXPECT_EQ(arguments_seen[0], reinterpret_cast<std::uintptr_t>(&s.mid[0]));
	EXPECT_EQ(arguments_seen[1], reinterpret_cast<std::uintptr_t>(&far_cells));
}

// The permissions of the mapping that holds address, from /proc/self/maps.
std::string permissions_of(const void* address)
{
	const auto at = reinterpret_cast<std::uintptr_t>(address);
	FILE* maps = std::fopen("/proc/self/maps", "r");
	char line[512];
	std::string found;
	while (maps && std::fgets(line, sizeof line, maps)) {
		unsigned long lo, hi;
		char perms[8];
		if (std::sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) == 3 && at >= lo && at < hi)
			found = perms;
	}
	if (maps)
		std::fclose(maps);
	return found;
}

TEST(x64_emitter, code_is_read_execute_never_writable)
{
	auto c = compiler::create();
	c->enter();
	c->return_void();
	void* code = c->generate();
	ASSERT_NE(code, nullptr);
	EXPECT_EQ(permissions_of(code).substr(0, 3), "r-x");
	free_code(code);
}

TEST(x64_emitter, generation_fails_on_an_unbound_jump_or_no_memory)
{
	auto c = compiler::create();
	c->enter();
	c->jmp();
	c->return_void();
	EXPECT_EQ(c->generate(), nullptr);

	fail_publish_after(1);
	auto first = compiler::create();
	first->enter();
	first->return_void();
	void* code = first->generate();
	EXPECT_NE(code, nullptr);
	auto second = compiler::create();
	second->enter();
	second->return_void();
	EXPECT_EQ(second->generate(), nullptr);
	fail_publish_after(-1);
	free_code(code);
}

} // namespace
