// The bus-access log: every opcode and extension word comes through the
// memory callbacks, and each operand is exactly one callback, so a register
// with read side effects (the sound board's latch) is read once.
#include "m68k.h"
#include "m68k_cpu.h"
#include "m68k_test_bus.h"

#include <gtest/gtest.h>

#include <vector>

using m68k_test::access_t;
using m68k_test::bus;

namespace {

// The reset vectors load sp as the stack pointer and code as the PC. A0 and A1 point into plain
// RAM away from the code.
constexpr uint32_t code = 0x1000, a0 = 0x2000, a1 = 0x3000, sp = 0x8000;
constexpr uint32_t latch = m68k_test::latch_port;

// Boots into supervisor mode at `code` with the given instruction words and
// a clean log.
void boot(const std::vector<uint16_t>& words) {
    // RAM is cleared first, then the vectors are placed at 0 and 4, because pulse_reset reads them
    // from there. The log is cleared last, so the reset's vector fetches and the register set-up
    // never appear in an expected log.
    bus.clear();
    bus.poke32(0, sp);
    bus.poke32(4, code);
    bus.poke16(code, words);
    m68k_init();
    // No request is left over from an earlier case to interrupt the instruction under test.
    m68k_set_irq(0);
    m68k_pulse_reset();
    m68k_set_reg(M68K_REG_A0, a0);
    m68k_set_reg(M68K_REG_A1, a1);
    bus.log.clear();
}

struct case_t {
    const char* what;
    std::vector<uint16_t> words;
    std::vector<access_t> log;
};

TEST(m68k_bus, one_callback_per_fetch_and_per_operand) {
    // The absolute words 0x00C2 and 0x0001 make 0xC20001, the latch port. A single one-byte read
    // entry therefore shows that the instruction took the latch once.
    const case_t cases[] = {
        {"MOVE.B abs.l,D0: opcode, address as one long fetch, one byte read",
         {0x1039, 0x00C2, 0x0001}, {{'r', 2, code}, {'r', 4, code + 2}, {'r', 1, latch}}},
        {"TST.B abs.l", {0x4A39, 0x00C2, 0x0001}, {{'r', 2, code}, {'r', 4, code + 2}, {'r', 1, latch}}},
        {"CMP.B abs.l,D0", {0xB039, 0x00C2, 0x0001}, {{'r', 2, code}, {'r', 4, code + 2}, {'r', 1, latch}}},
        {"BTST #0,abs.l: bit number word, then the address",
         {0x0839, 0x0000, 0x00C2, 0x0001},
         {{'r', 2, code}, {'r', 2, code + 2}, {'r', 4, code + 4}, {'r', 1, latch}}},
        {"ADDQ.W #1,(A0): read, then write the same word", {0x5250},
         {{'r', 2, code}, {'r', 2, a0}, {'w', 2, a0}}},
        {"MOVE.L (A0)+,(A1)+: one long read, one long write", {0x22D8},
         {{'r', 2, code}, {'r', 4, a0}, {'w', 4, a1}}},
        {"ADD.L #imm,D0: the immediate is one long fetch", {0xD0BC, 0x1234, 0x5678},
         {{'r', 2, code}, {'r', 4, code + 2}}},
        {"MOVEM.L D0-D2,(A0): the list word, one long write a register", {0x48D0, 0x0007},
         {{'r', 2, code}, {'r', 2, code + 2}, {'w', 4, a0}, {'w', 4, a0 + 4}, {'w', 4, a0 + 8}}},
        {"CLR.W (A0): a write only", {0x4250}, {{'r', 2, code}, {'w', 2, a0}}},
        {"BSET #3,(A0): one byte read, one byte write", {0x08D0, 0x0003},
         {{'r', 2, code}, {'r', 2, code + 2}, {'r', 1, a0}, {'w', 1, a0}}},
        {"JSR (A0): the return address is one long push", {0x4E90},
         {{'r', 2, code}, {'w', 4, sp - 4}}},
        {"TRAP #1: PC and SR pushed, the vector read as a long", {0x4E41},
         {{'r', 2, code}, {'w', 4, sp - 4}, {'w', 2, sp - 6}, {'r', 4, (32 + 1) * 4}}},
    };
    // Each case boots afresh, so one instruction's writes and log entries never carry into the
    // next case.
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        boot(c.words);
        m68k_execute(1);
        EXPECT_EQ(bus.log, c.log);
    }
}

TEST(m68k_bus, latch_read_takes_the_byte_once_and_drops_the_interrupt) {
    // send() raises level 2. The first read takes the byte, empties the latch and drops the
    // request. The second read finds the latch empty, so the test bus returns 0.
    boot({0x1039, 0x00C2, 0x0001, 0x1239, 0x00C2, 0x0001});  // MOVE.B latch,D0; MOVE.B latch,D1
    bus.send(0x42);
    m68k_execute(1);
    EXPECT_EQ(m68k_get_reg(M68K_REG_D0) & 0xFF, 0x42u);
    EXPECT_EQ(bus.latch, -1);
    EXPECT_EQ(m68k_state.m_irq_level, 0u);
    m68k_execute(1);
    EXPECT_EQ(m68k_get_reg(M68K_REG_D1) & 0xFF, 0u);
}

TEST(m68k_bus, interrupt_acknowledge_stacks_and_reads_the_autovector) {
    // Moving 0x2000 into SR keeps supervisor mode and lowers the mask to 0, so the level 3 request
    // below is accepted. The handler address goes in the level 3 autovector at (24 + 3) * 4 =
    // 0x6C.
    boot({0x46FC, 0x2000, 0x4E71});  // MOVE #$2000,SR; NOP
    bus.poke32((24 + 3) * 4, 0x4000);
    bus.poke16(0x4000, {0x4E71});
    // Runs only the MOVE to SR. The log is then cleared, so only the interrupt's own accesses are
    // compared.
    m68k_execute(1);
    bus.log.clear();
    m68k_set_irq(3);
    // The acknowledge alone takes the 44 cycles; the NOP at 0x4000 has not run yet, as the PC
    // check shows.
    EXPECT_EQ(m68k_execute(1), 44);
    EXPECT_EQ(bus.log, (std::vector<access_t>{{'w', 4, sp - 4}, {'w', 2, sp - 6}, {'r', 4, (24 + 3) * 4}}));
    EXPECT_EQ(m68k_get_reg(M68K_REG_PC), 0x4000u);
    // MOVE #imm,SR is 4 bytes long, so the stacked PC is code + 4, the NOP that had not yet run.
    EXPECT_EQ(bus.peek32(sp - 4), code + 4);                 // the interrupted instruction
    // Supervisor mode stays set, and the mask rises to the accepted level, 3.
    EXPECT_EQ(m68k_get_reg(M68K_REG_SR), 0x2300u);
}

}  // namespace
