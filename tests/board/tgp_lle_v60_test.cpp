// End to end: V60 code sends words to the geometry program with OUT and
// reads its answers back with IN, through the board's geometry ports.
#include "tgp_lle_fixture.h"
#include "v60_encoder.h"

#include <gtest/gtest.h>

using namespace v60_asm;

namespace {

constexpr uint32_t code = 0x1000;
constexpr uint32_t fifo_port = 0xD80000;

struct tgp_lle_v60 : testing::Test {
    std::unique_ptr<torvik> b = make_tgp_board(echo_program());

    void load(const bytes& program) {
        std::copy(program.begin(), program.end(), b->rom.maincpu.begin() + code);
        b->cpu.reset();
        b->cpu.pc() = code;
    }
};

}  // namespace

TEST_F(tgp_lle_v60, echo_program_answers_each_word_plus_one) {
    const bytes out1 = format2(0x25, imm(0x41, 2), direct(fifo_port));
    const bytes out2 = format2(0x25, imm(0xFFFFFFFF, 2), direct(fifo_port));
    const bytes in5 = format2(0x24, direct(fifo_port), reg(5));
    const bytes in6 = format2(0x24, direct(fifo_port), reg(6));
    const bytes in7 = format2(0x24, direct(fifo_port), reg(7));
    load(join({out1, out2, in5, in6, in7}));
    b->cpu.m_reg[7] = 0x7777;

    for (int i = 0; i < 4; i++) b->cpu.step();
    EXPECT_EQ(b->cpu.m_reg[5], 0x42u);
    EXPECT_EQ(b->cpu.m_reg[6], 0u);  // 0xFFFFFFFF + 1

    // The output FIFO is empty: the last IN runs again and again, leaving
    // its register alone, until the program answers another word.
    const uint32_t stalled_at = b->cpu.pc();
    EXPECT_EQ(stalled_at, code + out1.size() + out2.size() + in5.size() + in6.size());
    b->cpu.m_icount = 0;
    b->cpu.run(80);
    EXPECT_EQ(b->cpu.pc(), stalled_at);
    EXPECT_EQ(b->cpu.m_reg[7], 0x7777u);
    EXPECT_EQ(b->cpu.m_stall, 0);

    b->io_write32(fifo_port, 0x1233);
    b->cpu.step();
    EXPECT_EQ(b->cpu.m_reg[7], 0x1234u);
    EXPECT_EQ(b->cpu.pc(), stalled_at + in7.size());
}
