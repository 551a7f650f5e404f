// The recompiler against the interpreter: the same workloads run on the
// interpreter's own loop, through the runtime with an empty table (every
// instruction interpreted by dispatch), and as native code. Reported as ns
// per V60 instruction and the interpreter/native ratio. Also the start-up
// compile time of a synthetic 120,000-instruction program, in ms and frames.
//
// A mode whose instructions still lack an interpreter handler is left out
// (its counter is absent); the workloads grow into it as the handlers land.

#include "recompile.h"
#include "runtime.h"
#include "synthetic_program.h"
#include "v60_cpu.h"
#include "v60_encoder.h"
#include "v60_test_buses.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace v60_asm;

constexpr int line_cycles = 656;
constexpr int instructions_per_line = line_cycles / v60_cpu::cycles_per_instruction;
constexpr int lines_per_batch = 10;
constexpr int batches = 200;

struct workload {
    bytes code; // at 0x200000
};

workload nop_sled()
{
    // Long enough for a batch of lines without running off its end.
    return {bytes(lines_per_batch * instructions_per_line + 64, 0xCD)};
}

bytes rel16(std::uint8_t op, std::uint32_t from, std::uint32_t to)
{
    const std::uint32_t d = to - from;
    return {op, std::uint8_t(d), std::uint8_t(d >> 8)};
}

workload polling()
{
    // wait: mov.b 201000, R3; test1 #0, R3; be wait
    bytes b = join({format1(0x09, 3, true, direct(0x201000)), format1(0x87, 3, true, imm_quick(0))});
    const bytes br = rel16(0x74, 0x200000 + std::uint32_t(b.size()), 0x200000);
    b.insert(b.end(), br.begin(), br.end());
    return {b};
}

workload alu_loop()
{
    // top: mov.w #8, R9; loop: add.w R1, R2; xor.w #5, R3; sub.w #1, R9;
    // cmp.w #0, R9; bne loop; br top
    bytes b = format1(0x2D, 9, true, imm(8, 2));
    const std::uint32_t loop = 0x200000 + std::uint32_t(b.size());
    for (const bytes& part : {format1(0x84, 2, true, reg(1)), format1(0xB4, 3, true, imm_quick(5)),
                              format1(0xAC, 9, true, imm_quick(1)), format1(0xB8, 9, true, imm_quick(0))})
        b.insert(b.end(), part.begin(), part.end());
    bytes bne = rel16(0x75, 0x200000 + std::uint32_t(b.size()), loop);
    b.insert(b.end(), bne.begin(), bne.end());
    bytes br = rel16(0x7A, 0x200000 + std::uint32_t(b.size()), 0x200000);
    b.insert(b.end(), br.begin(), br.end());
    return {b};
}

enum class mode { interpreter, empty_table, native };

struct machine {
    v60_flat_bus bus;
    v60_cpu cpu{bus};
    explicit machine(const workload& w)
    {
        bus.load(0x200000, w.code);
        bus.load(0xFFFFF0, {0x06}); // keeps the reset address out of the analysis
        cpu.reset();
    }
    std::vector<std::uint8_t> image() const
    {
        std::vector<std::uint8_t> out(0x2000000, 0);
        for (std::uint32_t a = 0x200000; a < 0x200000 + 0x40000; a++)
            out[a] = bus.peek8(a);
        out[0xFFFFF0] = 0x06;
        return out;
    }
};

// Seconds for batches of lines in one mode; the runtime is bound (and, for
// native code, the program compiled) outside the timing, every mode alike.
double run_mode(const workload& w, mode m)
{
    machine box(w);
    rec::code_map map;
    map.entries = {0x200000};
    if (m != mode::interpreter) {
        rec::start(&box.cpu);
        if (m == mode::native && !rec::recompile(box.image(), map, nullptr))
            return -1;
    }
    // One batch more than timed, the first: the first run of freshly
    // published code pays once for its pages (far more on a virtual machine
    // that shadows page tables), a start-up cost, not one per instruction.
    double seconds = 0;
    for (int b = -1; b < batches; b++) {
        box.cpu.pc() = 0x200000;
        if (m != mode::interpreter)
            rec::start(&box.cpu); // a fresh fiber at the start, as after a reset
        const auto start = std::chrono::steady_clock::now();
        for (int line = 0; line < lines_per_batch; line++) {
            if (m == mode::interpreter)
                box.cpu.run(line_cycles);
            else
                rec::run(line_cycles);
        }
        if (b >= 0)
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (m != mode::interpreter)
        rec::stop(&box.cpu);
    return seconds;
}

// True when a few lines of the mode run without stopping the process.
bool mode_runs(const workload& w, mode m)
{
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 2);
        run_mode(w, m);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void compare_modes(benchmark::State& state, workload (*make)())
{
    const workload w = make();
    const bool runs[] = {mode_runs(w, mode::interpreter), mode_runs(w, mode::empty_table),
                         mode_runs(w, mode::native)};
    const char* names[] = {"interp_ns", "empty_table_ns", "native_ns"};
    double total[3] = {0, 0, 0};
    for (auto _ : state)
        for (int k = 0; k < 3; k++)
            if (runs[k])
                total[k] += run_mode(w, mode(k));
    const double per = double(state.iterations()) * batches * lines_per_batch * instructions_per_line;
    for (int k = 0; k < 3; k++)
        if (runs[k])
            state.counters[names[k]] = total[k] / per * 1e9;
    if (runs[0] && runs[2])
        state.counters["interp_to_native"] = total[0] / total[2];
    if (!runs[0] && !runs[2])
        state.SkipWithError("waits for interpreter handlers");
}

void compile_synthetic(benchmark::State& state)
{
    const rec_bench::program_t p = rec_bench::make_program(120000);
    v60_flat_bus bus;
    v60_cpu cpu(bus);
    rec::start(&cpu);
    rec::rec_stats stats;
    double ms = 0;
    for (auto _ : state) {
        if (!rec::recompile(p.image, p.map, &stats)) {
            state.SkipWithError("recompile failed");
            break;
        }
        ms += stats.ms;
    }
    rec::stop(&cpu);
    const double per = ms / double(state.iterations());
    state.counters["ms"] = per;
    state.counters["frames"] = per / 1000 / rec_bench::frame_seconds;
    state.counters["instructions"] = double(stats.instructions);
    state.counters["functions"] = double(stats.functions);
    state.counters["code_KB"] = double(stats.code_bytes / 1024);
    state.counters["native_ops"] = double(stats.native_ops);
}

} // namespace

BENCHMARK_CAPTURE(compare_modes, nop_sled, nop_sled)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(compare_modes, polling, polling)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(compare_modes, alu_loop, alu_loop)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(compile_synthetic)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
