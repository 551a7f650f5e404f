// Differential tests: the same V60 program runs on the interpreter's own run
// loop and through the runtime (interpreter fallback, native code from full,
// partial and empty code maps, native forms on and off), in 656-cycle lines.
// Registers, PC, flags and the write sequence must agree after every line.
//
// A program that needs an interpreter handler not written yet is skipped,
// naming the opcode it waits for; these tests grow as the handlers land.
#include "rec_harness.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace rec_test;
using namespace v60_asm;

constexpr int lines = 20;

// Register operand forms used below.
bytes mov_w_imm(int reg, std::uint32_t value) { return format1(0x2D, reg, true, imm(value, 2)); }
bytes alu_imm(std::uint8_t opcode, int reg, int value) { return format1(opcode, reg, true, imm_quick(value)); }
bytes alu_reg(std::uint8_t opcode, int dst, int src) { return format1(opcode, dst, true, v60_asm::reg(src)); }
bytes store_w(int src, int base) { return format1(0x2D, src, false, reg_indirect(base)); }
bytes byte_load(std::uint32_t address, int reg) { return format1(0x09, reg, true, direct(address)); }
bytes bit_test(int bit, int reg) { return format1(0x87, reg, true, imm_quick(bit)); }
bytes jmp_reg(int reg) { return format3(0xD6, reg_indirect(reg)); }
const bytes rsr = single(0xCA);
const bytes nop = single(0xCD);
const bytes retis = format3(0xFA, imm_quick(0));

constexpr std::uint8_t add_w = 0x84, sub_w = 0xAC, and_w = 0xA4, or_w = 0x8C, xor_w = 0xB4, cmp_w = 0xB8;
constexpr std::uint8_t be16 = 0x74, bne16 = 0x75, br16 = 0x7A;
constexpr std::uint32_t polled = 0x201000;

void check_everywhere(const program& p)
{
    const std::string stops = interpreter_stops(p, lines);
    if (!stops.empty())
        GTEST_SKIP() << stops;
    const outcome want = run_interpreter(p, lines);
    struct variant {
        bool compile;
        map_kind map;
        bool native;
        const char* name;
    };
    const variant variants[] = {
        {false, map_kind::empty, true, "empty table"},  {true, map_kind::full, true, "full map"},
        {true, map_kind::full, false, "full map, no native ops"},
        {true, map_kind::partial, true, "partial map"}, {true, map_kind::partial, false, "partial map, no native ops"},
        {true, map_kind::empty, true, "empty map"},
    };
    for (const variant& v : variants)
        EXPECT_EQ(compare(want, run_runtime(p, lines, v.compile, v.map, v.native)), "") << v.name;
}

program single_piece(assembler& a, std::set<std::uint32_t> entries)
{
    program p;
    p.pieces.push_back({a.origin(), a.finish()});
    p.full_map.entries = entries;
    p.partial_entries = {a.origin()};
    return p;
}

TEST(rec_differential, polling_a_flag_with_the_native_forms)
{
    assembler a(0x200000);
    a.put(mov_w_imm(12, 0x300000));
    a.label("wait_set");
    a.put(byte_load(polled, 3));
    a.put(bit_test(0, 3));
    a.branch(be16, "wait_set"); // until bit 0 is 1
    a.put(alu_imm(add_w, 5, 1));
    a.put(store_w(5, 12));
    a.label("wait_clear");
    a.put(byte_load(polled, 3));
    a.put(bit_test(0, 3));
    a.branch(bne16, "wait_clear");
    a.branch(br16, "wait_set");
    program p = single_piece(a, {0x200000});
    p.poll_address = polled;
    p.poll_period = 7;
    check_everywhere(p);
}

TEST(rec_differential, calls_two_levels_deep_return_to_their_callers)
{
    assembler a(0x200000);
    a.label("top");
    a.put(alu_imm(add_w, 1, 1));
    a.bsr("outer");
    a.put(alu_imm(add_w, 2, 1));
    a.branch(br16, "top");
    a.label("outer");
    a.put(alu_imm(add_w, 3, 2));
    a.bsr("inner");
    a.put(alu_imm(add_w, 3, 3));
    a.put(rsr);
    a.label("inner");
    a.put(alu_reg(xor_w, 4, 3));
    a.put(rsr);
    program p = single_piece(a, {});
    p.full_map.entries = {0x200000, a.address_of("outer"), a.address_of("inner")};
    check_everywhere(p);
}

TEST(rec_differential, a_callee_that_returns_elsewhere_leaves_through_the_exit_block)
{
    assembler a(0x200000);
    a.label("top");
    a.bsr("skip_two");
    a.put(alu_imm(add_w, 6, 1)); // skipped: the callee returns past it
    a.put(alu_imm(add_w, 7, 1));
    a.branch(br16, "top");
    a.label("skip_two");
    a.put(format2(add_w, imm_quick(3), reg_indirect(31))); // return address += 3
    a.put(rsr);
    program p = single_piece(a, {});
    p.full_map.entries = {0x200000, a.address_of("skip_two")};
    check_everywhere(p);
}

TEST(rec_differential, register_jumps_follow_the_map_edges)
{
    assembler a(0x200000);
    a.label("top");
    a.mov_label(11, "there");
    const std::uint32_t jump_at = a.here();
    a.put(jmp_reg(11));
    a.put(alu_imm(add_w, 1, 9)); // never runs
    a.label("there");
    a.put(alu_imm(add_w, 2, 1));
    a.branch(br16, "top");
    program p = single_piece(a, {0x200000});
    p.full_map.edges[jump_at] = {a.address_of("there")};
    check_everywhere(p);
}

TEST(rec_differential, decrement_loops_and_compare_branches)
{
    assembler a(0x200000);
    a.label("top");
    a.put(mov_w_imm(8, 5));
    a.label("dloop");
    a.put(alu_imm(add_w, 1, 3));
    a.dbcc(0xC6, 5, 8, "dloop");
    a.put(mov_w_imm(9, 4));
    a.label("cloop");
    a.put(alu_reg(add_w, 2, 1));
    a.put(alu_imm(sub_w, 9, 1));
    a.put(alu_imm(cmp_w, 9, 0));
    a.branch(bne16, "cloop");
    a.branch(br16, "top");
    check_everywhere(single_piece(a, {0x200000}));
}

TEST(rec_differential, an_interrupt_handler_that_moves_pc_is_followed)
{
    // The handler rewrites its return address, as a task switch does; code
    // after the interrupted instruction must not run on regardless. An
    // interpreted NOP before each native bit test makes the difference show:
    // a native form that ran on would set PC after itself.
    assembler a(0x200000);
    a.label("top");
    a.put(nop); // an odd loop length moves the line ends around
    for (int i = 0; i < 20; i++) {
        a.put(nop);
        a.put(bit_test(0, 1));
    }
    a.put(alu_imm(add_w, 1, 1));
    a.branch(br16, "top");
    a.label("resume");
    a.put(alu_imm(add_w, 2, 1));
    a.put(nop); // three instructions here put every line end on a NOP
    a.branch(br16, "top");
    a.label("handler");
    a.put(alu_imm(add_w, 10, 1));
    a.mov_label(13, "resume");
    a.put(store_w(13, 31)); // [SP] = resume
    a.put(retis);
    program p = single_piece(a, {});
    // With resume an entry too, the code it returns to is native as well.
    p.full_map.entries = {0x200000, a.address_of("resume"), a.address_of("handler")};
    p.partial_entries = {0x200000};
    p.handler = a.address_of("handler");
    p.irq_every_line = true;
    check_everywhere(p);
}

// Runs of NOPs (inline, their PC stores put off) before and after every
// native form, an interpreted instruction and both ways of an equal branch;
// loop lengths prime to the line put line ends and interrupts on every
// position of every run, and the handler itself is a NOP run.
TEST(rec_differential, nop_runs_around_native_forms_stop_and_resume_anywhere)
{
    for (int run : {1, 2, 3, 5}) {
        SCOPED_TRACE(testing::Message() << "runs of " << run);
        auto nops = [&](assembler& a, int n) {
            for (int i = 0; i < n; i++)
                a.put(nop);
        };
        assembler a(0x200000);
        a.label("top");
        nops(a, run);
        a.put(byte_load(polled, 3));
        nops(a, 1);
        a.put(bit_test(0, 3));
        nops(a, run);
        a.branch(be16, "skip");
        nops(a, 1);
        a.put(alu_imm(add_w, 4, 1));
        a.label("skip"); // an interpreted target reads PC as the branch left it
        a.put(alu_reg(xor_w, 5, 4));
        nops(a, run + 1);
        a.put(alu_reg(or_w, 7, 5));
        nops(a, run);
        a.branch(bne16, "top");
        nops(a, 2);
        a.put(alu_imm(add_w, 6, 1));
        a.branch(br16, "top");
        a.label("handler");
        nops(a, run);
        a.put(alu_imm(add_w, 10, 1));
        nops(a, 1);
        a.put(retis);
        program p = single_piece(a, {});
        p.full_map.entries = {0x200000, a.address_of("handler")};
        p.handler = a.address_of("handler");
        p.irq_every_line = true;
        p.poll_address = polled;
        p.poll_period = 3;
        check_everywhere(p);
        if (HasFatalFailure() || HasNonfatalFailure())
            break;
    }
}

// A seeded generator of structured code: ALU blocks, branch and DBcc loops,
// call trees, register jumps with map edges, polling, stores, and an
// interrupt handler taken every line.
class generator {
public:
    explicit generator(unsigned seed) : m_rng(seed), m_main(0x200000), m_leaves(0x208000) {}

    program make()
    {
        program p;
        const int leaf_count = 4;
        for (int i = 0; i < leaf_count; i++)
            leaf(i, leaf_count);
        m_main.put(mov_w_imm(12, 0x300000));
        m_main.label("top");
        const int blocks = 6 + pick(6);
        for (int b = 0; b < blocks; b++)
            block(b, leaf_count);
        m_main.branch(br16, "top");
        m_main.label("handler");
        m_main.put(alu_imm(add_w, 10, 1));
        m_main.put(store_w(10, 12));
        m_main.put(retis);

        p.pieces.push_back({m_main.origin(), m_main.finish()});
        p.pieces.push_back({m_leaves.origin(), m_leaves.finish()});
        p.full_map.entries.insert(0x200000);
        p.partial_entries.insert(0x200000);
        for (int i = 0; i < leaf_count; i++) {
            const std::uint32_t at = m_leaves.address_of("leaf" + std::to_string(i));
            p.full_map.entries.insert(at);
            if (i % 2)
                p.partial_entries.insert(at);
        }
        p.handler = m_main.address_of("handler");
        p.full_map.entries.insert(p.handler);
        p.irq_every_line = true;
        p.poll_address = polled;
        p.poll_period = 5;
        for (const auto& [source, target] : m_edges)
            p.full_map.edges[source].insert(m_main.address_of(target));
        return p;
    }

private:
    int pick(int n) { return int(m_rng() % unsigned(n)); }

    void alu(assembler& a, int count)
    {
        static const std::uint8_t ops[] = {add_w, sub_w, and_w, or_w, xor_w};
        for (int i = 0; i < count; i++) {
            const std::uint8_t op = ops[pick(5)];
            const int dst = pick(8);
            if (pick(2))
                a.put(alu_imm(op, dst, pick(16)));
            else
                a.put(alu_reg(op, dst, pick(8)));
        }
    }

    void leaf(int i, int count)
    {
        m_leaves.label("leaf" + std::to_string(i));
        alu(m_leaves, 1 + pick(4));
        if (i + 1 < count && pick(2))
            m_leaves.bsr("leaf" + std::to_string(i + 1 + pick(count - i - 1)));
        alu(m_leaves, pick(3));
        m_leaves.put(rsr);
    }

    void block(int b, int leaf_count)
    {
        const std::string n = std::to_string(b);
        switch (pick(6)) {
        case 0:
            alu(m_main, 2 + pick(5));
            break;
        case 1:
            m_main.put(mov_w_imm(9, 2 + pick(4)));
            m_main.label("loop" + n);
            alu(m_main, 1 + pick(3));
            m_main.put(alu_imm(sub_w, 9, 1));
            m_main.put(alu_imm(cmp_w, 9, 0));
            m_main.branch(bne16, "loop" + n);
            break;
        case 2:
            m_main.put(mov_w_imm(8, 1 + pick(4)));
            m_main.label("dloop" + n);
            alu(m_main, 1 + pick(3));
            m_main.dbcc(0xC6, 5, 8, "dloop" + n);
            break;
        case 3:
            // The leaves live in their own piece; call through a label there.
            m_main.put(mov_w_imm(14, 0));
            call_leaf(pick(leaf_count));
            break;
        case 4: {
            m_main.mov_label(11, "rj" + n);
            m_edges.push_back({m_main.here(), "rj" + n});
            m_main.put(jmp_reg(11));
            m_main.label("rj" + n);
            alu(m_main, 1);
            break;
        }
        case 5:
            m_main.label("poll" + n);
            m_main.put(byte_load(polled, 3));
            m_main.put(bit_test(0, 3));
            m_main.branch(pick(2) ? be16 : bne16, "poll" + n);
            m_main.put(store_w(3, 12));
            m_main.put(alu_imm(add_w, 12, 4));
            break;
        }
    }

    // bsr to an address in the other piece: the displacement is known once
    // both pieces are laid out, so leaves are placed first.
    void call_leaf(int i)
    {
        const std::uint32_t target = m_leaves.address_of("leaf" + std::to_string(i));
        const std::uint32_t disp = target - m_main.here();
        m_main.put({0x48, std::uint8_t(disp), std::uint8_t(disp >> 8)});
    }

    std::mt19937 m_rng;
    assembler m_main;
    assembler m_leaves;
    std::vector<std::pair<std::uint32_t, std::string>> m_edges;
};

TEST(rec_differential, generated_programs_agree)
{
    for (unsigned seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        generator g(seed);
        const program p = g.make();
        const std::string stops = interpreter_stops(p, lines);
        if (!stops.empty())
            GTEST_SKIP() << stops;
        check_everywhere(p);
        if (HasFatalFailure() || HasNonfatalFailure())
            break;
    }
}

} // namespace
