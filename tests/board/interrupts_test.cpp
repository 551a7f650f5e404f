#include "board_fixture.h"

#include <gtest/gtest.h>

TEST(board_interrupts, raise_acknowledge_and_clear_sequence) {
    auto b = make_board();
    b->raise_irq(3);
    b->raise_irq(1);
    EXPECT_EQ(b->cpu.m_irq_line, 1);
    EXPECT_EQ(b->cpu.m_irq_ack(), 1);  // lowest pending bit, nothing cleared
    EXPECT_EQ(b->irq_pending, 0x0A);
    b->write8(0xE00000, 0x20);  // clear the acknowledged one
    EXPECT_EQ(b->irq_pending, 0x08);
    EXPECT_EQ(b->cpu.m_irq_line, 1);
    EXPECT_EQ(b->cpu.m_irq_ack(), 3);
    b->write8(0xE00000, 0x55);  // other values do nothing
    EXPECT_EQ(b->irq_pending, 0x08);
    b->write8(0xE00000, 0x20);
    EXPECT_EQ(b->irq_pending, 0);
    EXPECT_EQ(b->cpu.m_irq_line, 0);
    EXPECT_EQ(b->cpu.m_irq_ack(), 3);  // nothing pending: the last answer again

    b->raise_irq(0);
    b->raise_irq(6);
    b->write8(0xE00000, 0x10);  // clear all
    EXPECT_EQ(b->irq_pending, 0);
    EXPECT_EQ(b->cpu.m_irq_line, 0);
}

TEST(board_interrupts, masking_never_lowers_the_line) {
    auto b = make_board();
    b->write8(0xE00002, 0xFF);
    b->raise_irq(2);
    b->write8(0xE00002, 0xFF);
    EXPECT_EQ(b->cpu.m_irq_line, 1);
    EXPECT_EQ(b->read16(0xE00002), 0x00FF);
}

TEST(board_interrupts, unmasking_the_latch_bit_raises_when_it_needs_service) {
    auto b = make_board();
    b->write8(0xE00002, 0xF7);  // bit 3 clear, the waiting slot empty
    EXPECT_EQ(b->irq_pending, 0x08);
}

TEST(board_timers, reload_one_expires_in_the_fourth_line) {
    auto b = make_board();
    b->write8(0xE00002, 0x00);
    b->irq_pending = 0;
    b->write16(0xE00008, 1);
    std::vector<int> expiries;
    for (int line = 1; line <= 20; line++) {
        b->run_timers(656);
        if (b->irq_pending & 1) {
            expiries.push_back(line);
            b->irq_pending = 0;
        }
        if (line == 3) {
            EXPECT_EQ(b->timer_cycles[0], 2048 - 3 * 656);
            EXPECT_EQ(b->read16(0xE0000C), 0);
        }
    }
    // 2048 cycles a period over 656-cycle lines: every third or fourth line.
    EXPECT_EQ(expiries, (std::vector<int>{4, 7, 10, 13, 16, 19}));

    b->write16(0xE00008, 3);
    b->run_timers(656);
    EXPECT_EQ(b->read16(0xE0000C), (3 * 2048 - 656) / 2048);
    b->write16(0xE00008, 0);  // stopped: the last shown count stays
    b->run_timers(656);
    EXPECT_EQ(b->read16(0xE0000C), (3 * 2048 - 656) / 2048);
}

TEST(board_timers, masked_timer_raises_nothing_but_keeps_counting) {
    auto b = make_board();
    b->write16(0xE0000A, 1);  // mask stays 0xFF
    for (int i = 0; i < 10; i++) b->run_timers(656);
    EXPECT_EQ(b->irq_pending, 0);
    EXPECT_GT(b->timer_cycles[1], 0);
}
