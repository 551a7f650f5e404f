// The runtime and the code generator on what runs today: NOP sleds through
// the interpreter fallback and the native forms, which need no handler.
#include "rec_harness.h"

#include "runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace rec_test;
namespace fs = std::filesystem;

constexpr std::uint8_t nop = 0xCD;
constexpr std::uint8_t undefined = undefined_opcode; // ends a sled: the analyser calls it bad

bytes sled(std::size_t count)
{
    bytes b(count, nop);
    b.push_back(undefined);
    return b;
}

// A NOP sled at 0x200000, optionally with a NOP-sled interrupt handler.
program nop_program(bool with_irq)
{
    program p;
    p.pieces.push_back({0x200000, sled(8192)});
    p.full_map.entries = {0x200000};
    if (with_irq) {
        p.pieces.push_back({0x210000, sled(8192)});
        p.handler = 0x210000;
        p.irq_every_line = true;
        p.full_map.entries.insert(0x210000);
    }
    return p;
}

TEST(rec_runtime, nop_sleds_match_the_interpreter_line_by_line)
{
    for (bool irq : {false, true}) {
        const program p = nop_program(irq);
        const outcome want = run_interpreter(p, 24);
        EXPECT_EQ(compare(want, run_runtime(p, 24, false, map_kind::empty, true)), "") << "irq " << irq;
        const outcome native = run_runtime(p, 24, true, map_kind::full, true);
        EXPECT_EQ(compare(want, native), "") << "irq " << irq;
        EXPECT_EQ(native.stats.functions, irq ? 2u : 1u);
        EXPECT_EQ(native.stats.native_ops, 0u);
        EXPECT_EQ(native.stats.instructions, irq ? 2u * 8192 : 8192u); // the undefined byte is in no body
    }
    // The interrupt moved PC into the handler on the second line.
    const outcome with_irq = run_interpreter(nop_program(true), 2);
    EXPECT_EQ(with_irq.lines[1].reg[v60_cpu::reg_pc], 0x210000u + 82);
}

// The fixture binds a fresh core and leaves the runtime unbound afterwards.
class runtime_fixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m)
            rec::stop(&m->cpu);
        unsetenv("REC_LOG_LEAVE");
        unsetenv("REC_VERBOSE");
        unsetenv("QN_NO_NATIVE_OPS");
    }
    void bind(const program& p)
    {
        prog = p;
        m = std::make_unique<machine>(prog);
        ASSERT_TRUE(rec::start(&m->cpu));
    }
    std::uint32_t pc() const { return m->cpu.m_reg[v60_cpu::reg_pc]; }

    program prog;
    std::unique_ptr<machine> m;
};

TEST_F(runtime_fixture, an_overrun_is_carried_into_the_next_budget)
{
    bind(nop_program(false));
    rec::run(4); // one instruction, counter -4
    EXPECT_EQ(pc(), 0x200001u);
    EXPECT_EQ(*rec::cycle_counter(), -4);
    rec::run(2); // still not above zero: straight back
    EXPECT_EQ(pc(), 0x200001u);
    EXPECT_EQ(*rec::cycle_counter(), -2);
    rec::run(18); // 16 cycles: two instructions
    EXPECT_EQ(pc(), 0x200003u);
    EXPECT_EQ(*rec::cycle_counter(), 0);
    EXPECT_EQ(m->cpu.m_icount_ptr, rec::cycle_counter());
}

// Native NOPs put their PC stores off; a line that ends on any of them
// still leaves PC and the counter where the interpreter's own loop does.
TEST(rec_runtime, lines_ending_inside_native_nop_runs_stop_where_the_interpreter_does)
{
    const program p = nop_program(false);
    for (int budget : {1, 7, 8, 9, 16, 17, 100, 655}) {
        SCOPED_TRACE(testing::Message() << "budget " << budget);
        machine interpreted(p);
        interpreted.cpu.run(budget);
        machine native(p);
        ASSERT_TRUE(rec::start(&native.cpu));
        ASSERT_TRUE(rec::recompile(native.image(), map_of(p, map_kind::full), nullptr));
        rec::run(budget);
        EXPECT_EQ(native.cpu.m_reg[v60_cpu::reg_pc], interpreted.cpu.m_reg[v60_cpu::reg_pc]);
        EXPECT_EQ(*rec::cycle_counter(), interpreted.cpu.m_icount);
        rec::run(budget);
        interpreted.cpu.run(budget);
        EXPECT_EQ(native.cpu.m_reg[v60_cpu::reg_pc], interpreted.cpu.m_reg[v60_cpu::reg_pc]);
        EXPECT_EQ(*rec::cycle_counter(), interpreted.cpu.m_icount);
        rec::stop(&native.cpu);
    }
}

TEST_F(runtime_fixture, cycles_charged_through_the_core_pointer_come_off_the_line)
{
    program p = nop_program(false);
    p.poll_address = 0x200010; // the fetch of the NOP there costs one more
    p.poll_period = 1 << 30;
    bind(p);
    rec::run(656);
    EXPECT_EQ(pc(), 0x200000u + 82);
    EXPECT_EQ(*rec::cycle_counter(), -1);
}

TEST_F(runtime_fixture, interpreted_entries_are_noted_once_per_process)
{
    const fs::path saved = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("rec_entries_" + std::to_string(getpid()));
    fs::create_directories(dir / "build" / "cov");
    fs::current_path(dir);
    program p = nop_program(false);
    p.start = 0x2003F0;
    setenv("REC_VERBOSE", "1", 1);
    testing::internal::CaptureStderr();
    bind(p);
    rec::run(656);
    ASSERT_TRUE(rec::start(&m->cpu)); // a game reset: a new fiber at the same PC
    m->cpu.pc() = 0x2003F0;
    rec::run(656);
    const std::string err = testing::internal::GetCapturedStderr();
    fs::current_path(saved);
    std::ifstream in(dir / "build" / "cov" / "runtime_entries.txt");
    std::stringstream text;
    text << in.rdbuf();
    fs::remove_all(dir);
    EXPECT_EQ(text.str(), "entry 2003f0\n");
    EXPECT_EQ(err, "rec: interpreting 2003f0 (not recompiled yet; noted for the next build)\n");
    EXPECT_TRUE(rec::noted_entries().count(0x2003F0));
}

// Reads a suspended fiber's stack, redzones and all.
__attribute__((no_sanitize("address"))) std::size_t nonzero_bytes(const std::uint8_t* from, const std::uint8_t* to)
{
    std::size_t count = 0;
    for (const volatile std::uint8_t* q = from; q < to; q++)
        count += *q != 0;
    return count;
}

TEST_F(runtime_fixture, a_second_start_reuses_the_stack_and_zeroes_it)
{
    bind(nop_program(false));
    rec::run(656);
    const std::uint8_t* first = rec::fiber_stack_data();
    const std::uint8_t* top = first + rec::fiber_stack_bytes;
    // The fiber's frames sit at the top of the stack.
    EXPECT_GT(nonzero_bytes(top - 4096, top), 0u);
    ASSERT_TRUE(rec::start(&m->cpu));
    EXPECT_EQ(rec::fiber_stack_data(), first);
    EXPECT_EQ(nonzero_bytes(top - 65536, top - 256), 0u);
}

// Native forms: test1 #1F, R2; mov.b 201000, R3; br back. None needs an
// interpreter handler.
program native_loop()
{
    assembler a(0x200000);
    a.label("top");
    a.put({0x87, 0x22, 0xF4, 0x1F, 0x00, 0x00, 0x00}); // test1 #1F, R2
    a.put({0x09, 0x23, 0xF3, 0x00, 0x10, 0x20, 0x00}); // mov.b 201000, R3
    a.branch(0x7A, "top");                             // br top
    program p;
    p.pieces.push_back({0x200000, a.finish()});
    p.pieces.push_back({0x201000, {0xA5}});
    p.full_map.entries = {0x200000};
    return p;
}

TEST_F(runtime_fixture, native_forms_run_without_the_interpreter)
{
    bind(native_loop());
    m->cpu.m_reg[2] = 0x80000000;
    m->cpu.m_reg[3] = 0x11223344;
    m->cpu.m_z = 7;
    rec::rec_stats stats;
    ASSERT_TRUE(rec::recompile(m->image(), prog.full_map, &stats));
    EXPECT_EQ(stats.functions, 1u);
    EXPECT_EQ(stats.instructions, 3u);
    EXPECT_EQ(stats.native_ops, 3u);
    EXPECT_GT(stats.code_bytes, 0u);
    rec::run(656); // 82 instructions: 27 rounds and one test1
    EXPECT_EQ(pc(), 0x200007u);
    EXPECT_EQ(*rec::cycle_counter(), 0);
    EXPECT_EQ(m->cpu.m_reg[3], 0x112233A5u);
    EXPECT_EQ(m->cpu.m_cy, 1);
    EXPECT_EQ(m->cpu.m_z, 0);
    m->cpu.m_reg[2] = 0x7FFFFFFF;
    rec::run(656);
    EXPECT_EQ(m->cpu.m_cy, 0);
    EXPECT_EQ(m->cpu.m_z, 1);
}

TEST_F(runtime_fixture, with_no_native_ops_every_instruction_is_interpreted)
{
    bind(native_loop());
    setenv("QN_NO_NATIVE_OPS", "1", 1);
    rec::rec_stats stats;
    ASSERT_TRUE(rec::recompile(m->image(), prog.full_map, &stats));
    EXPECT_EQ(stats.native_ops, 0u);
    EXPECT_EQ(stats.instructions, 3u);
}

TEST_F(runtime_fixture, forms_outside_the_native_patterns_stay_interpreted)
{
    assembler a(0x200000);
    a.put({0x09, 0x3F, 0xF3, 0x00, 0x10, 0x20, 0x00}); // mov.b 201000, SP
    a.put({0x87, 0x22, 0xF4, 0x20, 0x00, 0x00, 0x00}); // test1 #20, R2
    a.put({0x87, 0x22, 0xE5});                         // test1 #5, R2: native
    a.put({undefined});
    program p;
    p.pieces.push_back({0x200000, a.finish()});
    p.full_map.entries = {0x200000};
    bind(p);
    rec::rec_stats stats;
    ASSERT_TRUE(rec::recompile(m->image(), p.full_map, &stats));
    EXPECT_EQ(stats.instructions, 3u);
    EXPECT_EQ(stats.native_ops, 1u);
}

// be/bne: flags normalised to 0 or 1; a taken bne to an address outside the
// body leaves through the exit block, and REC_LOG_LEAVE names it once.
TEST_F(runtime_fixture, equal_branches_normalise_flags_and_leave_for_outside_targets)
{
    assembler a(0x200000);
    a.label("top");
    a.put({0x87, 0x22, 0xE0}); // test1 #0, R2
    a.branch(0x74, "top");     // be top
    a.branch(0x75, "far");     // bne far: never taken, test1 just set Z
    a.branch(0x7A, "top");     // br top
    a.put({undefined});
    a.label("far");
    program p;
    // "far" is the end of this piece; point it outside the code ranges
    // instead by hand-writing the displacement below.
    bytes code = a.finish();
    const std::uint32_t bne_at = 0x200000 + 3 + 3;
    const std::uint32_t target = 0x1FF000;
    const std::uint16_t disp = std::uint16_t(target - bne_at);
    code[bne_at - 0x200000 + 1] = std::uint8_t(disp);
    code[bne_at - 0x200000 + 2] = std::uint8_t(disp >> 8);
    p.pieces.push_back({0x200000, code});
    p.pieces.push_back({0x1FF000, bytes(2048, nop)});
    p.full_map.entries = {0x200000};
    bind(p);
    m->cpu.m_reg[2] = 0; // bit 0 clear: Z set, be loops on itself
    m->cpu.m_cy = 9;
    m->cpu.m_ov = 0;
    m->cpu.m_s = 200;
    rec::rec_stats stats;
    ASSERT_TRUE(rec::recompile(m->image(), p.full_map, &stats));
    EXPECT_EQ(stats.native_ops, 4u);
    rec::run(656);
    EXPECT_EQ(pc(), 0x200000u); // 82 instructions: 41 rounds of test1 and be
    EXPECT_EQ(m->cpu.m_cy, 0);  // test1 wrote it
    EXPECT_EQ(m->cpu.m_s, 1);   // normalised by be
    EXPECT_EQ(m->cpu.m_z, 1);

    // Now bit 0 is set: be falls through, bne is taken out of the body.
    setenv("REC_LOG_LEAVE", "1", 1);
    testing::internal::CaptureStderr();
    m->cpu.m_reg[2] = 1;
    rec::run(656);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "rec: f_200000 jumps out to 1ff000\n");
    // 3 native instructions, then 79 NOPs at the target.
    EXPECT_EQ(pc(), 0x1FF000u + 79);
    EXPECT_TRUE(rec::noted_leaves().count({0x200000, 0x1FF000}));
}

TEST_F(runtime_fixture, refusals_while_unbound_or_bound_to_another_core)
{
    bind(native_loop());
    ASSERT_TRUE(rec::recompile(m->image(), prog.full_map, nullptr));
    machine other(prog);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rec::start(&other.cpu));
    EXPECT_EQ(rec::bound_core(), &m->cpu);
    rec::stop(&m->cpu);
    EXPECT_EQ(m->cpu.m_icount_ptr, &m->cpu.m_icount);
    rec::run(656); // refused
    EXPECT_FALSE(rec::recompile(other.image(), prog.full_map, nullptr));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("another V60 core"), std::string::npos);
    EXPECT_NE(err.find("run with no V60 core bound"), std::string::npos);
    EXPECT_NE(err.find("recompile with no V60 core bound"), std::string::npos);
    EXPECT_EQ(other.cpu.pc(), prog.start);
    // Once stopped, the code is gone and another core may start.
    EXPECT_TRUE(rec::start(&other.cpu));
    rec::stop(&other.cpu);
    m.reset();
}

TEST_F(runtime_fixture, a_failed_function_releases_the_others_and_keeps_the_old_table)
{
    // Three functions: the loop, and two sleds it never reaches.
    program p = native_loop();
    p.pieces.push_back({0x220000, sled(4)});
    p.pieces.push_back({0x230000, sled(4)});
    p.full_map.entries = {0x200000, 0x220000, 0x230000};
    bind(p);
    program first = p;
    first.full_map.entries = {0x200000};
    ASSERT_TRUE(rec::recompile(m->image(), first.full_map, nullptr));
    const void* installed = reinterpret_cast<const void*>(rec::installed_functions().at(0).code);
    x64::fail_publish_after(2);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rec::recompile(m->image(), p.full_map, nullptr));
    const std::string err = testing::internal::GetCapturedStderr();
    x64::fail_publish_after(-1);
    EXPECT_EQ(err, "rec: couldn't make native code for 230000\n");
    ASSERT_EQ(rec::installed_functions().size(), 1u);
    EXPECT_EQ(reinterpret_cast<const void*>(rec::installed_functions()[0].code), installed);
    m->cpu.m_reg[2] = 0x80000000;
    rec::run(656); // the old native code still runs
    EXPECT_EQ(m->cpu.m_cy, 1);
    EXPECT_EQ(pc(), 0x200007u);
}

TEST_F(runtime_fixture, an_analysis_without_bodies_installs_an_empty_table)
{
    program p;
    p.pieces.push_back({0xFFFFF0, {undefined}});
    bind(p);
    rec::rec_stats stats;
    stats.functions = 99;
    ASSERT_TRUE(rec::recompile(m->image(), rec::code_map{}, &stats));
    EXPECT_EQ(stats.functions, 0u);
    EXPECT_EQ(stats.instructions, 0u);
    EXPECT_EQ(stats.native_ops, 0u);
    EXPECT_EQ(stats.code_bytes, 0u);
    EXPECT_GE(stats.ms, 0.0);
    EXPECT_TRUE(rec::installed_functions().empty());
}

} // namespace
