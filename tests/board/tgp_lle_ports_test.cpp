// The geometry processor's memories and ports as its core reaches them.
#include "tgp_lle_fixture.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// Fixture with an all-zero program that is still 8192 bytes long, so the board builds the
// low-level driver and `g` can be driven port by port.
struct tgp_lle_ports : testing::Test {
    std::unique_ptr<torvik> b = make_tgp_board(program_image({}));
    torvik::tgp_lle& g = *b->tgp;
};

}  // namespace

TEST_F(tgp_lle_ports, ram_ports_step_their_address_register) {
    // Each word holds 0x1000 plus its own index, so a read shows which word the port reached.
    for (uint32_t i = 0; i < 8192; i++) g.tgp_ram[i] = 0x1000 + i;
    const struct {
        const char* what;
        int k;
        uint32_t start, word, after;
    } rows[] = {
        {"step by 4 with bit 18 set", 0, 0x40000 + 10, 10, 0x40000 + 14},
        {"step by 1", 1, 10, 10, 11},
        {"address masked to 8192 words", 2, 0x2005, 5, 0x2006},
        {"last word, then wraps the mask", 3, 0x1FFF, 0x1FFF, 0x2000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Port 8k is the address register of pair k and port 8k+1 its data port; e.g. start 0x1FFF
        // reads word 0x1FFF, steps to 0x2000, and the write then lands in word 0.
        const uint16_t base = uint16_t(8 * r.k);
        g.io_write(base, r.start);
        EXPECT_EQ(g.io_read(base), r.start);
        EXPECT_EQ(g.io_read(base + 1), 0x1000 + r.word);
        EXPECT_EQ(g.port_address[r.k], r.after);
        // A write through the data port lands at the stepped address and
        // steps again.
        g.io_write(base + 1, 0xABCD0000u + r.k);
        EXPECT_EQ(g.tgp_ram[r.after & 0x1FFF], 0xABCD0000u + r.k);
        // The data write stepped the address once more: by 4 when bit 18 is set, otherwise by 1.
        EXPECT_EQ(g.io_read(base), r.after + (r.after & 0x40000 ? 4 : 1));
    }
}

TEST_F(tgp_lle_ports, unused_ports_read_zero_and_ignore_writes) {
    // Port 0 and word 3 are set first so the loop can show that the ignored writes touched
    // neither.
    g.io_write(0, 3);
    g.tgp_ram[3] = 77;
    for (uint16_t p : {2, 3, 7, 15, 31, 44, 45, 47, 48, 100, 0xFFFF}) {
        g.io_write(p, 0xDEADBEEF);
        EXPECT_EQ(g.io_read(p), 0u) << p;
    }
    EXPECT_EQ(g.port_address[0], 3u);
    EXPECT_EQ(g.tgp_ram[3], 77u);
    // Port 46 keeps what is written to it, yet reads back 0 like an unused port.
    g.io_write(46, 0x1234);
    EXPECT_EQ(g.port46, 0x1234u);
    EXPECT_EQ(g.io_read(46), 0u);
}

TEST_F(tgp_lle_ports, table_ports_read_the_boards_tables) {
    using tgp_lle = torvik::tgp_lle;
    const tgp_lle::table_view t = g.tables();
    ASSERT_EQ(t.words, 0x10000u);

    g.io_write(32, 0x4002);
    for (uint16_t p = 32; p <= 35; p++) EXPECT_EQ(g.io_read(p), tgp_lle::table_sincos(t, p, 0x4002)) << p;
    // Port 33 reads the cosine, one quarter turn past the written angle: 0x4002 becomes 0x8002,
    // which is index 2 with the sign flipped.
    EXPECT_EQ(g.io_read(33), table_word(2) ^ 0x80000000u);  // a quarter turn on: 0x8002

    // With d = 0x321, sign0 and sign2 set and sign1 clear, the octant rule adds 0x4000 to the low
    // half 0x4321; each of ports 36-39 reads that same result.
    const uint32_t args[4] = {0x80000000u, 0, 0x80000000u, 0x0321};
    for (uint16_t p = 36; p <= 39; p++) g.io_write(p, args[p - 36]);
    for (uint16_t p = 36; p <= 39; p++) EXPECT_EQ(g.io_read(p), 0x4321u + 0x4000) << p;

    g.io_write(41, std::bit_cast<uint32_t>(1.5f));
    // Port 41 set the argument; port 40 reads the even word of the pair and port 41 the odd one.
    EXPECT_EQ(g.io_read(40), tgp_lle::table_recip(t, 40, std::bit_cast<uint32_t>(1.5f)));
    EXPECT_EQ(g.io_read(41), table_word(0xA001));

    g.io_write(42, std::bit_cast<uint32_t>(4.0f));
    EXPECT_EQ(g.io_read(42), (table_word(0xC000) & 0x807FFFFF) | 126u << 23);
    EXPECT_EQ(g.io_read(43), (table_word(0xC001) & 0x807FFFFF) | 126u << 23);
}

TEST_F(tgp_lle_ports, data_space) {
    // 0-255 is ram_a and 512-1023 ram_b; 256 reads the input FIFO and 1024 writes the output FIFO,
    // and every other address reads 0 and drops writes.
    g.data_write(0, 1);
    g.data_write(255, 2);
    g.data_write(512, 3);
    g.data_write(1023, 4);
    for (uint16_t d : {256, 257, 511, 1025, 0xFFFF}) g.data_write(d, 0xBAD);
    EXPECT_EQ(g.ram_a[0], 1u);
    EXPECT_EQ(g.ram_a[255], 2u);
    EXPECT_EQ(g.ram_b[0], 3u);
    EXPECT_EQ(g.ram_b[511], 4u);
    for (uint16_t d : {0, 255, 512, 1023}) EXPECT_NE(g.data_read(d), 0u) << d;
    for (uint16_t d : {257, 511, 1024, 1025, 0xFFFF}) EXPECT_EQ(g.data_read(d), 0u) << d;
    EXPECT_TRUE(g.fifo_in.empty());

    g.data_write(1024, 0x55);
    g.data_write(1024, 0x66);
    EXPECT_EQ(g.fifo_out, (std::deque<uint32_t>{0x55, 0x66}));

    // The input FIFO: a word is taken; an empty one stalls the core.
    g.fifo_in = {9, 10};
    EXPECT_EQ(g.data_read(256), 9u);
    EXPECT_EQ(g.fifo_in.size(), 1u);
    EXPECT_FALSE(g.core.m_stopped);
    EXPECT_EQ(g.data_read(256), 10u);
    // A nonzero budget shows that the stall on an empty FIFO clears it.
    g.core.m_budget = 50;
    EXPECT_EQ(g.data_read(256), 0u);
    EXPECT_TRUE(g.core.m_stopped);
    EXPECT_TRUE(g.core.m_stalling);
    EXPECT_EQ(g.core.m_budget, 0);
}

TEST_F(tgp_lle_ports, program_fetch_wraps_at_2048_words) {
    g.program[0] = 0x11;
    g.program[2047] = 0x22;
    // The fetch keeps the low 11 bits, so 2048 wraps to word 0 and 0xFFFF to word 2047.
    EXPECT_EQ(g.fetch(0), 0x11u);
    EXPECT_EQ(g.fetch(2048), 0x11u);
    EXPECT_EQ(g.fetch(0xFFFF), 0x22u);
}
