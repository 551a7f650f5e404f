// The V60's side of the low-level geometry driver: making and resetting it,
// the ports through the board's memory map, and the FIFO stall.
#include "tgp_lle_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace mb86233_asm;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct tgp_lle_echo : testing::Test {
    std::unique_ptr<torvik> b = make_tgp_board(echo_program());
    torvik::tgp_lle& g = *b->tgp;
};

}  // namespace

TEST(tgp_lle_driver, program_size_selects_the_path) {
    const struct {
        size_t bytes;
        bool low_level;
    } rows[] = {{0, false}, {4, false}, {8191, false}, {8192, true}, {8196, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bytes);
        std::vector<uint8_t> image(r.bytes);
        if (r.bytes >= 8196) {
            // Word 2047 is kept, word 2048 cut off.
            image[8188] = 0x44, image[8189] = 0x33, image[8190] = 0x22, image[8191] = 0x11;
            image[8192] = 0x88;
        }
        auto b = make_tgp_board(image);
        ASSERT_EQ(b->tgp != nullptr, r.low_level);
        if (!b->tgp) continue;
        EXPECT_EQ(b->tgp->program.size(), 2048u);
        EXPECT_EQ(b->tgp->program[2047], r.bytes >= 8196 ? 0x11223344u : 0u);
        EXPECT_EQ(b->tgp->core.m_bus, b->tgp.get());
        EXPECT_EQ(b->tgp->core.m_st, 0xF8000003u);  // reset when made
    }

    // Too short leaves an existing driver alone; a new program replaces it.
    auto b = make_tgp_board(echo_program());
    torvik::tgp_lle* first = b->tgp.get();
    EXPECT_FALSE(b->create_tgp_lle(std::vector<uint8_t>(100)));
    EXPECT_EQ(b->tgp.get(), first);
    EXPECT_TRUE(b->create_tgp_lle(program_image({0x12345678})));
    EXPECT_EQ(b->tgp->program[0], 0x12345678u);

    // QN_TGP_SIM keeps the high-level path.
    setenv("QN_TGP_SIM", "1", 1);
    auto sim = make_tgp_board(echo_program());
    unsetenv("QN_TGP_SIM");
    EXPECT_EQ(sim->tgp, nullptr);
}

TEST_F(tgp_lle_echo, reset_keeps_program_and_data_rams) {
    g.ram_a[3] = 7;
    g.ram_b[4] = 8;
    g.fifo_in = {1, 2};
    g.fifo_out = {3};
    g.tgp_ram[5] = 9;
    g.port_address[1] = 10;
    g.sincos_arg = g.recip_arg = g.rsqrt_arg = g.port46 = 11;
    g.atan_args[2] = 12;
    g.core.m_pc = 6;
    b->reset_tgp_lle();
    EXPECT_EQ(g.ram_a[3], 7u);
    EXPECT_EQ(g.ram_b[4], 8u);
    EXPECT_EQ(g.program[4], mov_reg(alu::none, mov_reg_kind::ram_to_reg, reg::d, indirect(ind::index)));
    EXPECT_TRUE(g.fifo_in.empty());
    EXPECT_TRUE(g.fifo_out.empty());
    EXPECT_EQ(g.tgp_ram[5], 0u);
    EXPECT_EQ(g.port_address[1], 0u);
    EXPECT_EQ(g.sincos_arg | g.recip_arg | g.rsqrt_arg | g.port46 | g.atan_args[2], 0u);
    EXPECT_EQ(g.core.m_pc, 0);

    // The board's reset resets the driver as well.
    g.fifo_in = {1};
    b->reset();
    EXPECT_TRUE(g.fifo_in.empty());
}

TEST_F(tgp_lle_echo, fifo_words_through_the_ports) {
    // A 32-bit write pushes one word, low half first, and the core runs
    // after the push.
    b->write32(0xD80000, 0x00020041);
    EXPECT_TRUE(g.fifo_in.empty());
    EXPECT_EQ(g.fifo_out, (std::deque<uint32_t>{0x00020042}));
    EXPECT_EQ(g.core.m_pc, 4);  // waiting on the input FIFO again

    // The low half alone pushes nothing and does not run the core.
    b->write16(0xD80000, 0x1111);
    EXPECT_EQ(g.fifo_out.size(), 1u);
    b->write16(0xD80002, 0x2222);
    EXPECT_EQ(g.fifo_out, (std::deque<uint32_t>{0x00020042, 0x22221112}));

    // A 32-bit read pops one word; the high half alone pops nothing.
    EXPECT_EQ(b->read32(0xD80000), 0x00020042u);
    EXPECT_EQ(b->read16(0xD80002), 0x0002u);
    EXPECT_EQ(b->read16(0xD80002), 0x0002u);
    EXPECT_EQ(g.fifo_out.size(), 1u);
    EXPECT_EQ(b->io_read32(0xD80000), 0x22221112u);
    EXPECT_EQ(b->cpu.m_stall, 0);

    // The core runs before every read: a word already queued for it comes
    // out in the same read.
    g.fifo_in.push_back(0x99);
    EXPECT_EQ(b->read32(0xD80000), 0x9Au);
}

TEST_F(tgp_lle_echo, empty_output_fifo_stalls_the_v60_until_a_word_arrives) {
    b->fifo_read_word = 0xAAAABBBB;
    // The V60's IN polls: each attempt runs the core and finds nothing.
    for (int attempt = 0; attempt < 3; attempt++) {
        EXPECT_EQ(b->io_read16(0xD80000), 0u);
        EXPECT_EQ(b->cpu.m_stall, 1);
        b->cpu.m_stall = 0;  // as the IN handler does before its retry
        EXPECT_EQ(g.core.m_pc, 4);
    }
    EXPECT_EQ(b->fifo_read_word, 0xAAAABBBBu);

    for (uint32_t w : {10u, 20u, 0xFFFFFFFFu}) b->io_write32(0xD80000, w);
    for (uint32_t w : {11u, 21u, 0u}) {
        EXPECT_EQ(b->io_read32(0xD80000), w);
        EXPECT_EQ(b->cpu.m_stall, 0);
    }
    EXPECT_EQ(b->io_read32(0xD80000), 0u);
    EXPECT_EQ(b->cpu.m_stall, 1);
}

TEST_F(tgp_lle_echo, tgp_ram_through_the_address_and_data_ports) {
    // Bit 15 of the address steps it after each whole word.
    b->write16(0xD00000, 0x8005);
    b->write32(0xD20000, 0xCAFEBABE);
    EXPECT_EQ(g.tgp_ram[5], 0xCAFEBABEu);
    EXPECT_EQ(b->tgp_ram_address, 0x8006);
    EXPECT_EQ(b->read16(0xD00000), 0x8006);

    b->write16(0xD00000, 0x0005);
    b->write32(0xD20000, 0x12345678);
    EXPECT_EQ(g.tgp_ram[5], 0x12345678u);
    EXPECT_EQ(b->tgp_ram_address, 5);
    b->write16(0xD20000, 0x1111);  // the low half alone stores nothing
    EXPECT_EQ(g.tgp_ram[5], 0x12345678u);

    // Masked address writes; the word index is the low 13 bits.
    b->write8(0xD00001, 0xA0);
    EXPECT_EQ(b->tgp_ram_address, 0xA005);
    g.tgp_ram[5] = 0x55556666;
    g.tgp_ram[6] = 0x77778888;
    EXPECT_EQ(b->read32(0xD20000), 0x55556666u);
    EXPECT_EQ(b->tgp_ram_address, 0xA006);
    EXPECT_EQ(b->read16(0xD20000), 0x8888);  // the low half alone does not step
    EXPECT_EQ(b->tgp_ram_address, 0xA006);
    b->write16(0xD00000, 0x0006);
    EXPECT_EQ(b->read32(0xD20000), 0x77778888u);
    EXPECT_EQ(b->read32(0xD20000), 0x77778888u);
    EXPECT_EQ(b->tgp_ram_address, 6);
}

TEST(tgp_lle_driver, tgp_ram_word_is_stored_after_the_core_runs) {
    // The program writes 0x777 into TGP RAM word 5 through port 1, then
    // waits on its input FIFO. The V60's store comes after that run.
    auto b = make_tgp_board(program_image({
        immediate(imm_to::d, 5),
        mov_reg(alu::none, mov_reg_kind::reg_to_port, reg::d, direct(0)),
        immediate(imm_to::d, 0x777),
        mov_reg(alu::none, mov_reg_kind::reg_to_port, reg::d, direct(1)),
        immediate(imm_to::d, 256),
        mov_reg(alu::none, mov_reg_kind::reg_to_reg, reg::r3, reg::d),
        mov_reg(alu::none, mov_reg_kind::ram_to_reg, reg::d, indirect(ind::index)),
        jump(cond::always, 6),
    }));
    b->write16(0xD00000, 5);
    b->write16(0xD20000, 0xBEEF);
    EXPECT_EQ(b->tgp->tgp_ram[5], 0u);  // not run yet
    b->write16(0xD20002, 0xDEAD);
    EXPECT_EQ(b->tgp->tgp_ram[5], 0xDEADBEEFu);
    EXPECT_EQ(b->tgp->port_address[0], 6u);
}

TEST_F(tgp_lle_echo, other_addresses_read_ffff_and_writes_do_not_run_the_core) {
    g.fifo_in.push_back(1);
    for (uint32_t a : {0xD40000u, 0xD7FFFEu, 0xDA0000u, 0xDDFFFEu}) {
        b->write16(a, 0x1234);
        EXPECT_EQ(g.fifo_in.size(), 1u) << std::hex << a;
    }
    EXPECT_EQ(b->read16(0xD40000), 0xFFFF);  // runs the core all the same
    EXPECT_EQ(g.fifo_out, (std::deque<uint32_t>{2}));
    EXPECT_EQ(b->read16(0xDDFFFE), 0xFFFF);
    EXPECT_EQ(b->read16(0xDA0000), 0xFFFF);
}

TEST(tgp_lle_driver, a_program_that_never_waits_is_cut_off_once_per_access) {
    auto b = make_tgp_board(program_image({jump(cond::always, 0)}));
    b->write16(0xD00000, 0x1234);

    CaptureStderr();
    EXPECT_EQ(b->read16(0xD00000), 0x1234);
    EXPECT_EQ(GetCapturedStderr(), "tgp: still running after 6.4M instructions (pc 000)\n");

    // A whole FIFO word runs the core once, after its high half.
    CaptureStderr();
    b->write32(0xD80000, 7);
    EXPECT_EQ(GetCapturedStderr(), "tgp: still running after 6.4M instructions (pc 000)\n");
    EXPECT_EQ(b->tgp->fifo_in, (std::deque<uint32_t>{7}));
}

TEST(tgp_lle_driver, program_answers_cosines_from_the_tables) {
    // Each input word is an angle; the program writes it to the sine port
    // and sends back what the cosine port reads.
    auto b = make_tgp_board(program_image({
        immediate(imm_to::d, 256),
        mov_reg(alu::none, mov_reg_kind::reg_to_reg, reg::r3, reg::d),
        immediate(imm_to::d, 768),
        mov_reg(alu::none, mov_reg_kind::reg_to_reg, reg::r1, reg::d),
        mov_reg(alu::none, mov_reg_kind::ram_to_reg, reg::d, indirect(ind::index)),
        mov_reg(alu::none, mov_reg_kind::reg_to_port, reg::d, direct(32)),
        mov_reg(alu::none, mov_reg_kind::port_to_reg, reg::d, direct(33)),
        mov_reg(alu::none, mov_reg_kind::reg_to_ram, reg::d, indirect(ind::base_index)),
        jump(cond::always, 4),
    }));
    const struct {
        uint32_t angle, index, sign;
    } rows[] = {{0, 0x3FFF, 0}, {0x4000, 0, 0x80000000u}, {0x3FFF, 1, 0}, {0xC001, 1, 0}, {0xFFFF, 0x3FFF, 0}};
    for (const auto& r : rows) {
        b->write32(0xD80000, r.angle);
        EXPECT_EQ(b->read32(0xD80000), table_word(r.index) ^ r.sign) << std::hex << r.angle;
    }
}
