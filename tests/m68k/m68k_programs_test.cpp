// Assembled 68000 programs that check themselves and report through the
// test bus: interrupts against the mask, nesting, STOP, the run loop's
// overshoot, indexed jump tables, MOVEM/MOVEP/LINK/UNLK and every exception.
#include "m68k.h"
#include "m68k_cpu.h"
#include "m68k_test_bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using m68k_test::bus;

namespace {

using bytes = std::vector<uint8_t>;

void boot(const char* name) {
    bus.clear();
    bus.load(std::string(M68K_PROGRAM_DIR) + "/" + name + ".bin");
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_set_irq(0);
    m68k_pulse_reset();
}

bool finished() {
    const bytes& r = bus.reports;
    return std::find(r.begin(), r.end(), 0xAA) != r.end() || std::find(r.begin(), r.end(), 0xEE) != r.end();
}

// Runs in sound-board sized slices until the program reports its end.
void run_to_end() {
    for (int i = 0; i < 1000 && !finished(); i++) m68k_execute(410);
}

TEST(m68k_programs, interrupts_mask_nesting_and_level_seven_edge) {
    boot("interrupts");
    run_to_end();
    EXPECT_EQ(bus.reports, (bytes{1, 2, 0x14, 0x24, 3,              // mask 3: only level 4
                                  4, 0x12, 0x22, 5,                 // waiting level 2 once the mask drops
                                  0x12, 0x15, 0x25, 0x13, 0x23, 0x22, 6,  // 2, then 5 inside it, then 3
                                  0x17, 0x27, 7, 0x17, 0x27, 8,     // level 7 per edge
                                  0xAA}));
}

TEST(m68k_programs, stop_sleeps_through_requests_until_an_interrupt_above_the_mask) {
    boot("stop");
    EXPECT_EQ(m68k_execute(1000), 1000);
    EXPECT_EQ(bus.reports, bytes{1});
    EXPECT_TRUE(m68k_state.m_stopped);
    EXPECT_EQ(m68k_execute(333), 333);

    bus.send(0x5A);  // level 2 under mask 3: stays asleep
    EXPECT_EQ(m68k_execute(1000), 1000);
    EXPECT_EQ(bus.reports, bytes{1});
    EXPECT_EQ(bus.latch, 0x5A);

    m68k_set_irq(4);  // wakes; the handler drops the line, the program stops again
    EXPECT_EQ(m68k_execute(1000), 1000);
    EXPECT_EQ(bus.reports, (bytes{1, 0x14, 2}));

    bus.send(0x5A);  // mask 0 now: the handler reads the latch
    EXPECT_EQ(m68k_execute(1000), 1000);
    EXPECT_EQ(bus.reports, (bytes{1, 0x14, 2, 0x5A, 3, 0xAA}));
    EXPECT_EQ(bus.latch, -1);
    EXPECT_EQ(m68k_state.m_irq_level, 0u);
}

TEST(m68k_programs, execute_returns_the_cycles_used_overshooting_by_one_instruction) {
    boot("overshoot");
    EXPECT_EQ(m68k_execute(1), 8);       // MOVE.W #imm,D1
    EXPECT_EQ(m68k_execute(1), 70);      // MULU with 16 one bits
    EXPECT_EQ(m68k_execute(71), 80);     // BRA, then MULU overshoots by 9
    EXPECT_EQ(m68k_execute(150), 160);   // BRA MULU BRA, then MULU
    EXPECT_EQ(m68k_execute(0), 0);
    m68k_set_irq(7);                     // interrupt processing alone is 44 cycles
    EXPECT_EQ(m68k_execute(1), 44);
    EXPECT_EQ(m68k_get_reg(M68K_REG_SR) & 0x0700, 0x0700u);
}

TEST(m68k_programs, jump_tables_through_indexed_modes) {
    boot("jump_table");
    run_to_end();
    EXPECT_EQ(bus.reports, (bytes{0x30, 0x31, 0x32, 0x33, 0x41, 0x42, 0xAA}));
}

TEST(m68k_programs, movem_movep_link_unlk) {
    boot("movem");
    run_to_end();
    EXPECT_EQ(bus.reports, (bytes{1, 2, 3, 4, 0xAA}));
}

TEST(m68k_programs, every_exception_vector_with_its_stacked_pc) {
    boot("exceptions");
    run_to_end();
    bytes want;
    for (uint8_t v = 32; v < 48; v++) want.push_back(v);           // TRAP #0-15
    for (uint8_t v : {4, 4, 10, 11, 5, 5, 6, 6, 7, 8, 9}) want.push_back(v);
    want.push_back(0xAA);
    EXPECT_EQ(bus.reports, want);
}

}  // namespace
