// V60 interpreter cost against the real-time budget: 34,768 instructions
// (424 lines of 82) in each 17.384 ms frame, that is 500 ns an instruction.
//
// The spine runs only NOP so far, so the idle loop is a stream of NOPs rather
// than a branch to itself, and the mixed case measures operand decodes, the
// other half of an instruction's cost. The string and float cases run whole
// lines of one family: a 127-byte string move is the longest single
// instruction the game's copies use, the float mix the geometry set-up code's
// kind of work. The counter "budget_share" is the measured time as a share of
// the time the same work has in real time.
#include "v60_encoder.h"
#include "v60_test_buses.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <vector>

namespace {

constexpr double frame_seconds = 17.384e-3;
constexpr double instructions_per_frame = 34768;
constexpr int line_cycles = 656;
constexpr uint32_t code = 0x1000;

// Shaped like the board: 16-bit handlers behind an address-range switch,
// 8- and 32-bit accesses and odd halfwords built from them, an extra cycle
// for I/O-area reads.
class board_like_bus : public v60_bus {
public:
	board_like_bus() : m_rom(0x100000), m_ram(0x10000) {}

	v60_cpu *cpu = nullptr;
	std::vector<uint8_t> &rom() { return m_rom; }

	uint8_t read8(uint32_t a) override { return uint8_t(read16(a & ~1u) >> ((a & 1) * 8)); }
	void write8(uint32_t a, uint8_t d) override
	{
		const uint16_t old = read16(a & ~1u);
		write16(a & ~1u, (a & 1) ? uint16_t((old & 0x00FF) | d << 8) : uint16_t((old & 0xFF00) | d));
	}
	uint16_t read16(uint32_t a) override
	{
		// As the board: a halfword at an odd address is two byte reads.
		if (a & 1)
			return uint16_t(read8(a) | read8(a + 1) << 8);
		a &= 0xFFFFFE;
		switch (a >> 20) {
		case 0x0: return uint16_t(m_rom[a] | m_rom[a + 1] << 8);
		case 0x5: return (a & 0xF0000) ? 0 : uint16_t(m_ram[a & 0xFFFF] | m_ram[(a & 0xFFFF) + 1] << 8);
		case 0xC:
			if (a < 0xC01000) {
				*cpu->m_icount_ptr -= 1;
				return 0xFFFF;
			}
			return 0;
		default: return 0;
		}
	}
	void write16(uint32_t a, uint16_t d) override
	{
		if (a & 1) {
			write8(a, uint8_t(d));
			write8(a + 1, uint8_t(d >> 8));
			return;
		}
		a &= 0xFFFFFE;
		if ((a >> 16) == 0x50) {
			m_ram[a & 0xFFFF] = uint8_t(d);
			m_ram[(a & 0xFFFF) + 1] = uint8_t(d >> 8);
		}
	}
	uint32_t read32(uint32_t a) override { return read16(a) | uint32_t(read16(a + 2)) << 16; }
	void write32(uint32_t a, uint32_t d) override
	{
		write16(a, uint16_t(d));
		write16(a + 2, uint16_t(d >> 16));
	}
	uint8_t io_read8(uint32_t a) override { return read8(a); }
	void io_write8(uint32_t a, uint8_t d) override { write8(a, d); }
	uint16_t io_read16(uint32_t a) override { return read16(a); }
	void io_write16(uint32_t a, uint16_t d) override { write16(a, d); }
	uint32_t io_read32(uint32_t a) override { return read32(a); }
	void io_write32(uint32_t a, uint32_t d) override { write32(a, d); }

private:
	std::vector<uint8_t> m_rom;
	std::vector<uint8_t> m_ram;
};

void set_cpu(v60_bus &, v60_cpu &) {}
void set_cpu(board_like_bus &bus, v60_cpu &cpu) { bus.cpu = &cpu; }

// Plain numbers: nanoseconds an instruction, and the share of the real-time
// budget the same number of instructions would use.
struct timer {
	std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

	void report(benchmark::State &state, double instructions) const
	{
		const double seconds =
			std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		state.counters["ns_per_insn"] = seconds / instructions * 1e9;
		state.counters["budget_share"] = seconds / (instructions / instructions_per_frame * frame_seconds);
	}
};

// One video line's budget from code, again and again; setup runs before each line.
template <class bus_t, class setup_t>
void run_lines(benchmark::State &state, bus_t &bus, setup_t setup)
{
	v60_cpu cpu(bus);
	set_cpu(bus, cpu);
	cpu.reset();
	double instructions = 0;
	const timer t;
	for (auto _ : state) {
		setup(cpu);
		cpu.pc() = code;
		cpu.run(line_cycles);
		instructions += line_cycles / 8;
	}
	t.report(state, instructions);
	benchmark::DoNotOptimize(cpu.m_reg[v60_cpu::reg_pc]);
}

template <class bus_t>
void idle_line(benchmark::State &state, bus_t &bus)
{
	run_lines(state, bus, [](v60_cpu &) {});
}

void idle_nops_flat(benchmark::State &state)
{
	v60_flat_bus bus;
	bus.load(code, std::vector<uint8_t>(0x1000, 0xCD));
	idle_line(state, bus);
}

void idle_nops_board(benchmark::State &state)
{
	board_like_bus bus;
	std::fill(bus.rom().begin() + code, bus.rom().begin() + code + 0x1000, 0xCD);
	idle_line(state, bus);
}

// A realistic mix of compiled game code run through the opcode table:
// register ALU, displacement and indexed operands, CALL/RET with
// PREPARE/DISPOSE and PUSHM/POPM, BSR/RSR, a compare and branch, all in a
// DBcc loop. On the shared 8-core build machine it measured about 33 ns an
// instruction on the flat bus and 34 ns on the board-like bus: a budget share
// of 0.067 and 0.069, some 15 times faster than real time.
struct mix_program {
	std::vector<uint8_t> main, function, leaf;
	static constexpr uint32_t main_at = code, function_at = 0x1800, leaf_at = 0x1900;
};

mix_program mix_program_for()
{
	using namespace v60_asm;
	mix_program p;
	std::vector<uint8_t> &m = p.main;
	auto emit = [&](const bytes &b) { m.insert(m.end(), b.begin(), b.end()); };
	auto here = [&] { return mix_program::main_at + uint32_t(m.size()); };

	emit(format2(0x2D, imm(16, 2), reg(20)));  // the loop count
	const uint32_t inner = here();
	emit(format2(0x2D, disp_r(10, 8, 8), reg(1)));                   // mov.w 8[R10], R1
	emit(format2(0x84, reg(1), reg(2)));                             // add.w R1, R2
	emit(format2(0x2D, reg(2), disp_r_indexed(10, 11, 0x10, 8)));    // mov.w R2, 16[R10](R11)
	emit(format2(0xAC, imm_quick(3), reg(2)));                       // sub.w #3, R2
	emit(format2(0xA4, reg(3), reg(2)));                             // and.w R3, R2
	emit(format2(0xB4, reg(2), reg(4)));                             // xor.w R2, R4
	emit(format2(0xAD, imm_quick(1), reg(4)));                       // shl.w #1, R4
	emit(format2(0xBC, reg(2), reg(5)));                             // cmp.w R2, R5
	const size_t skip_branch = m.size();
	emit(branch8(0x6D, 0));                                          // bge skip
	emit(format2(0x84, imm_quick(1), reg(6)));                       // add.w #1, R6
	m[skip_branch + 1] = uint8_t(here() - (mix_program::main_at + skip_branch));
	emit(format2(0x84, imm_quick(1), reg(11)));                      // add.w #1, R11
	emit(format2(0xA4, imm_quick(7), reg(11)));                      // and.w #7, R11
	emit(format2(0x1B, disp_r_indexed(10, 11, 0x10, 8), reg(7)));    // mov.h 16[R10](R11), R7
	emit(format2(0x49, direct(mix_program::function_at), disp_r(10, 0x40, 8)));  // call
	emit(branch16(0x48, int16_t(mix_program::leaf_at - here())));   // bsr leaf
	emit(decrement_branch(0xC6, 5, 20, int16_t(inner - here())));    // dbr R20, inner
	emit(branch16(0x7A, int16_t(mix_program::main_at - here())));   // br to the top

	p.function = join({
		format3(0xDE, imm_quick(8)),                      // prepare #8
		format3(0xEC, imm(0xF, 2)),                       // pushm R0-R3
		format2(0x2D, disp_r(29, 0, 8), reg(0)),          // mov.w [AP], R0
		format2(0x84, reg(0), reg(1)),                    // add.w R0, R1
		format2(0x2D, reg(1), disp_r(30, -4, 8)),         // mov.w R1, -4[FP]
		format2(0x44, disp_r(29, 4, 8), reg(2)),          // movea.w 4[AP], R2
		format3(0xE4, imm(0xF, 2)),                       // popm R0-R3
		single(0xCC),                                     // dispose
		format3(0xE2, imm_quick(0)),                      // ret #0
	});
	p.leaf = join({format2(0x2D, reg(1), reg(8)), single(0xCA)});  // mov.w R1, R8; rsr
	return p;
}

template <class bus_t, class poke_t>
void realistic_mix(benchmark::State &state, bus_t &bus, poke_t poke, uint32_t data, uint32_t stack)
{
	const mix_program p = mix_program_for();
	auto load = [&](uint32_t at, const std::vector<uint8_t> &b) {
		for (uint8_t x : b)
			poke(at++, x);
	};
	load(mix_program::main_at, p.main);
	load(mix_program::function_at, p.function);
	load(mix_program::leaf_at, p.leaf);
	v60_cpu cpu(bus);
	set_cpu(bus, cpu);
	cpu.reset();
	cpu.pc() = mix_program::main_at;
	cpu.sp() = stack;
	cpu.m_reg[10] = data;
	double instructions = 0;
	const timer t;
	for (auto _ : state) {
		const int32_t before = cpu.m_icount;
		cpu.run(line_cycles);
		instructions += double(before + line_cycles - cpu.m_icount) / v60_cpu::cycles_per_instruction;
	}
	t.report(state, instructions);
	// The loop must still be running its own code, on its own stack.
	const uint32_t pc = cpu.pc();
	const bool in_code = (pc >= mix_program::main_at && pc < mix_program::main_at + p.main.size()) ||
			     (pc >= mix_program::function_at && pc < mix_program::function_at + p.function.size()) ||
			     (pc >= mix_program::leaf_at && pc < mix_program::leaf_at + p.leaf.size());
	if (!in_code || cpu.sp() > stack || cpu.sp() < stack - 0x40)
		state.SkipWithError("the mix left its program");
	benchmark::DoNotOptimize(cpu.m_reg[2]);
}

void realistic_mix_flat(benchmark::State &state)
{
	v60_flat_bus bus;
	realistic_mix(state, bus, [&](uint32_t a, uint8_t b) { bus.write8(a, b); }, 0x4000, 0x7F00);
}

void realistic_mix_board(benchmark::State &state)
{
	board_like_bus bus;
	realistic_mix(state, bus, [&](uint32_t a, uint8_t b) { bus.rom()[a] = b; }, 0x500000, 0x50F000);
}

BENCHMARK(realistic_mix_flat);
BENCHMARK(realistic_mix_board);

// A mix of operands as the game's code uses them: registers, register-relative
// and PC-relative data, quick immediates, indexed arrays, stack walks.
struct mixed_operand {
	v60_asm::operand op;
	int family;
	uint8_t size;
};

std::vector<mixed_operand> mixed_operands()
{
	using namespace v60_asm;
	return {
		{reg(1), v60_cpu::am_read, 2},
		{reg(2), v60_cpu::am_address, 2},
		{disp_r(3, 0x10, 8), v60_cpu::am_read, 2},
		{imm_quick(4), v60_cpu::am_read, 2},
		{disp_r(3, 0x20, 16), v60_cpu::am_write, 1},
		{disp_r_indexed(3, 1, 0x40, 8), v60_cpu::am_read, 2},
		{autoinc(4), v60_cpu::am_read, 2},
		{disp_pc(0x80, 16), v60_cpu::am_read, 0},
		{imm(0x12345678, 2), v60_cpu::am_read, 2},
		{reg_indirect(3), v60_cpu::am_address, 2},
		{disp_indirect_r(3, 0, 8), v60_cpu::am_read, 2},
		{autodec(5), v60_cpu::am_write, 2},
	};
}

template <class bus_t, class poke_t>
void mixed(benchmark::State &state, bus_t &bus, poke_t poke, uint32_t data)
{
	const std::vector<mixed_operand> ops = mixed_operands();
	std::vector<uint32_t> at;
	uint32_t p = code;
	for (const mixed_operand &m : ops) {
		at.push_back(p);
		for (uint8_t b : m.op.field)
			poke(p++, b);
	}
	v60_cpu cpu(bus);
	set_cpu(bus, cpu);
	cpu.reset();
	static constexpr v60_cpu::instruction_handler entry[] = {
		&v60_cpu::read_am, &v60_cpu::read_am_address, &v60_cpu::write_am,
		&v60_cpu::bit_read_am, &v60_cpu::bit_read_am_address};
	double decodes = 0;
	const timer t;
	for (auto _ : state) {
		cpu.pc() = code;
		cpu.m_reg[1] = 1;
		cpu.m_reg[3] = data;
		cpu.m_reg[4] = data + 0x100;
		cpu.m_reg[5] = data + 0x200;
		for (size_t i = 0; i < ops.size(); i++) {
			cpu.m_modeaddr = at[i];
			cpu.m_modebit = ops[i].op.m;
			cpu.m_opsize = ops[i].size;
			cpu.m_amwrite32 = cpu.m_amwrite16 = uint16_t(i);
			benchmark::DoNotOptimize((cpu.*entry[ops[i].family])());
		}
		decodes += double(ops.size());
	}
	// Instructions carry one or two operands: count a decode as half an instruction.
	t.report(state, decodes / 2);
}

void mixed_operands_flat(benchmark::State &state)
{
	v60_flat_bus bus;
	mixed(state, bus, [&](uint32_t a, uint8_t b) { bus.write8(a, b); }, 0x4000);
}

void mixed_operands_board(benchmark::State &state)
{
	board_like_bus bus;
	mixed(state, bus, [&](uint32_t a, uint8_t b) { bus.rom()[a] = b; }, 0x500000);
}

// More copies than a line runs, so every line is all one kind of work.
v60_asm::bytes repeat(const std::vector<v60_asm::bytes> &group, int times)
{
	v60_asm::bytes out;
	for (int i = 0; i < times; i++)
		for (const v60_asm::bytes &b : group)
			out.insert(out.end(), b.begin(), b.end());
	return out;
}

v60_asm::bytes string_moves(uint32_t src, uint32_t dst)
{
	using namespace v60_asm;
	return repeat({layout_a(0x58, 0x08, direct(src), 127, direct(dst), 127)}, 100);
}

// Register and memory operands, results kept finite and away from subnormals.
v60_asm::bytes float_mix()
{
	using namespace v60_asm;
	const std::vector<bytes> group{
		two_fields(0x5C, 0x18, reg(1), reg(2)),               // addf
		two_fields(0x5C, 0x19, reg(1), reg(2)),               // subf
		two_fields(0x5C, 0x1A, reg(3), reg(2)),               // mulf
		two_fields(0x5C, 0x1B, reg(3), reg(2)),               // divf
		two_fields(0x5C, 0x00, reg(1), reg(2)),               // cmpf
		two_fields(0x5C, 0x08, reg(2), disp_r(5, 0, 8)),      // movf to memory
		two_fields(0x5C, 0x18, disp_r(5, 0, 8), reg(4)),      // addf from memory
		two_fields(0x5F, 0x01, reg(2), reg(6)),               // cvt.sw
		two_fields(0x5F, 0x00, reg(6), reg(7)),               // cvt.ws
		two_fields(0x5C, 0x10, imm_quick(1), reg(2)),         // sclf up
		two_fields(0x5C, 0x10, imm(0xFFFF, 1), reg(2)),       // sclf down
		two_fields(0x5C, 0x09, reg(1), reg(8)),               // negf
		two_fields(0x5C, 0x0A, reg(8), reg(9)),               // absf
	};
	return repeat(group, 8);
}

void float_registers(v60_cpu &cpu, uint32_t data)
{
	cpu.m_reg[1] = std::bit_cast<uint32_t>(1.5f);
	cpu.m_reg[2] = std::bit_cast<uint32_t>(2.0f);
	cpu.m_reg[3] = std::bit_cast<uint32_t>(1.0f);
	cpu.m_reg[4] = 0;
	cpu.m_reg[5] = data;
}

void string_move_127_flat(benchmark::State &state)
{
	v60_flat_bus bus;
	bus.load(code, string_moves(0x4000, 0x5000));
	run_lines(state, bus, [](v60_cpu &) {});
}

void string_move_127_board(benchmark::State &state)
{
	board_like_bus bus;
	const v60_asm::bytes program = string_moves(0x20000, 0x500000);
	std::copy(program.begin(), program.end(), bus.rom().begin() + code);
	run_lines(state, bus, [](v60_cpu &) {});
}

void float_mix_flat(benchmark::State &state)
{
	v60_flat_bus bus;
	bus.load(code, float_mix());
	run_lines(state, bus, [](v60_cpu &cpu) { float_registers(cpu, 0x4000); });
}

void float_mix_board(benchmark::State &state)
{
	board_like_bus bus;
	const v60_asm::bytes program = float_mix();
	std::copy(program.begin(), program.end(), bus.rom().begin() + code);
	run_lines(state, bus, [](v60_cpu &cpu) { float_registers(cpu, 0x500000); });
}

} // namespace

BENCHMARK(idle_nops_flat);
BENCHMARK(idle_nops_board);
BENCHMARK(mixed_operands_flat);
BENCHMARK(mixed_operands_board);
BENCHMARK(string_move_127_flat);
BENCHMARK(string_move_127_board);
BENCHMARK(float_mix_flat);
BENCHMARK(float_mix_board);

BENCHMARK_MAIN();
