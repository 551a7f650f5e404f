#include "board_fixture.h"
#include "sound/tkaudio.h"

#include <gtest/gtest.h>

TEST(board_scheduler, a_frame_is_424_lines_of_656_cycles) {
    auto b = make_board();
    long cycles = 0;
    int lines = 0;
    b->native_run = [&](int c) { cycles += c; };
    b->line_hook = [&](int line) { EXPECT_EQ(line, lines++); };
    b->run_frame();
    EXPECT_EQ(cycles, 278144);
    EXPECT_EQ(lines, 424);
    EXPECT_EQ(b->frame_count, 1u);
    b->drawing = false;
    b->line_hook = nullptr;
    b->run_frame();
    EXPECT_EQ(b->frame_count, 2u);
}

TEST(board_scheduler, vblank_after_line_383_unless_masked) {
    for (uint8_t mask : {uint8_t(0x00), uint8_t(0x02)}) {
        auto b = make_board();
        b->irq_mask = mask;
        int raised_at = -1;
        b->line_hook = [&](int line) {
            if (raised_at < 0 && (b->irq_pending & 2)) raised_at = line;
        };
        b->list_control = 0x04;  // automatic swap on odd frames
        b->frame_count = 1;
        b->native_run = [](int) {};
        b->run_frame();
        if (mask) {
            EXPECT_EQ(raised_at, -1);
        } else {
            EXPECT_EQ(raised_at, 384);  // seen by the hook of the line after 383
        }
        EXPECT_EQ(b->list_control & 0x40, 0x40) << "the swap step runs whatever the mask";
    }
}

TEST(board_scheduler, interpreter_runs_when_no_native_run) {
    torvik::regions r = synthetic_regions();
    // NOPs from the reset address on, across the wrap to address 0.
    std::fill(r.maincpu.begin() + 0xFFFFF0, r.maincpu.begin() + 0x1000000, 0xCD);
    std::fill(r.maincpu.begin(), r.maincpu.begin() + 0x10000, 0xCD);
    torvik b(std::move(r));
    long hooked = 0;
    b.insn_hook = [&](uint32_t) { hooked++; };
    b.reset();
    b.run_frame();
    EXPECT_EQ(hooked, 278144 / 8);  // the hook reached the core, 8 cycles an instruction
}

TEST(board_latch, three_quick_bytes_deliver_first_and_third_5120_cycles_apart) {
    auto b = make_board();
    b->create_sound_board();
    b->irq_mask = 0x00;
    std::vector<std::pair<int, uint8_t>> arrivals;
    size_t seen = 0;
    int line_no = 0;
    // A delivered byte is taken into the sound board's command latch in the
    // same line; the test plays the sound CPU and reads it at once.
    b->line_hook = [&](int line) {
        line_no = line;
        tkaudio& sb = *b->sound_board;
        if (sb.latch >= 0) {
            arrivals.push_back({line, uint8_t(sb.latch)});
            sb.latch = -1;
            seen++;
        }
    };
    b->native_run = [&](int) {
        if (line_no == 0 && arrivals.empty() && seen == 0 && b->latch_transit < 0) {
            b->write8(0xC40000, 0x11);
            EXPECT_EQ(b->irq_pending & 0x08, 0x08);  // idle latch: raised at once
            b->irq_pending = 0;
            b->write8(0xC40000, 0x22);
            EXPECT_EQ(b->irq_pending, 0) << "busy latch with nothing to read raises nothing";
            b->write8(0xC40000, 0x33);
            EXPECT_EQ(b->read16(0xC40002) & 0x07, 0);
        }
    };
    b->run_frame();
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].second, 0x11);
    EXPECT_EQ(arrivals[1].second, 0x33);
    // 5120 cycles take 7.8 lines: delivery at the end of line 7, then 15.
    EXPECT_EQ(arrivals[0].first, 7);
    EXPECT_EQ(arrivals[1].first, 15);
    EXPECT_EQ(b->read16(0xC40002) & 0x07, 0x05);
}

TEST(board_latch, bytes_from_the_sound_board_are_paced_and_wait_for_the_read) {
    auto b = make_board();
    b->create_sound_board();
    b->irq_mask = 0x00;
    b->sound_board->from_sound = {0xA1, 0xA2};
    b->update_sound_latch(656);
    EXPECT_EQ(b->read16(0xC40002) & 0x02, 0x02);
    EXPECT_EQ(b->irq_pending & 0x08, 0x08);
    for (int i = 0; i < 20; i++) b->update_sound_latch(656);  // not read yet: nothing more taken
    EXPECT_EQ(b->sound_board->from_sound.size(), 1u);
    EXPECT_EQ(b->read16(0xC40000), 0xFFA1);
    EXPECT_EQ(b->read16(0xC40000), 0xFF00);  // emptied by the read
    b->update_sound_latch(656);
    EXPECT_EQ(b->read16(0xC40000), 0xFFA2);

    b->sound_board->from_sound = {0xA3};
    b->update_sound_latch(656);
    b->update_sound_latch(656);
    b->update_sound_latch(656);
    b->update_sound_latch(656);
    b->update_sound_latch(656);
    b->update_sound_latch(656);
    b->update_sound_latch(656);
    EXPECT_EQ(b->latch_in, -1) << "the next byte waits for 5120 cycles";
    b->update_sound_latch(656);
    EXPECT_EQ(b->latch_in, 0xA3);
}

TEST(board_latch, bytes_without_a_sound_board_are_dropped) {
    auto b = make_board();
    b->write8(0xC40000, 0x44);
    for (int i = 0; i < 8; i++) b->update_sound_latch(656);
    EXPECT_EQ(b->latch_transit, -1);
}

TEST(board_reset, restores_power_on_state_and_keeps_ram) {
    auto b = make_board();
    b->work_ram[0x17F0] = 1;
    b->irq_pending = 0x0F;
    b->irq_mask = 0;
    b->write16(0xE00004, 0x31);
    b->write16(0xE00008, 5);
    b->latch_in = 3;
    b->tgp_ram[5] = 9;
    b->reset();
    EXPECT_EQ(b->bank_base, 0x1000000u);
    EXPECT_EQ(b->irq_pending, 0);
    EXPECT_EQ(b->irq_mask, 0xFF);
    EXPECT_EQ(b->latch_in, -1);
    EXPECT_EQ(b->timer_reload[0], 5) << "timers survive reset";
    EXPECT_EQ(b->tgp_ram[5], 0u);
    EXPECT_TRUE(b->game_started()) << "work RAM survives reset";
    EXPECT_EQ(b->cpu.m_reg[32], 0xFFFFF0u);
}

TEST(board_io_board, emulated_board_runs_each_line_and_shares_its_ram) {
    torvik::regions r = synthetic_regions();
    r.ioboard = {
        0x3E, 0xFF, 0x32, 0x08, 0x80,  // direction: every port reads its input
        0x3A, 0x01, 0x80,              // loop: A = port 1 (system inputs)
        0x32, 0x0A, 0x80,              // data register = A
        0x3E, 0x75, 0x32, 0x09, 0x80,  // command 0x75: shared[5] = data register
        0x3A, 0x02, 0x80,              // A = port 2 (player 1)
        0x32, 0x05, 0x80,              // port 5: the output byte
        0x18, 0xED,                    // jr loop
    };
    torvik b(std::move(r));
    ASSERT_TRUE(b.z80_board);
    b.io_ram[100] = 0x77;
    b.reset();
    EXPECT_EQ(b.io_ram[100], 0) << "reset clears the shared RAM while the board is emulated";
    b.native_run = [](int) {};
    b.inputs[0] = 0x12;
    b.inputs[1] = 0x34;
    b.run_frame();
    EXPECT_EQ(b.output, 0x34);
    EXPECT_EQ(b.read16(0xC0000A), 0xFF12);
    b.write8(0xC00100, 0x5A);  // the V60 side writes the shared RAM directly
    EXPECT_EQ(b.io_ram[0x80], 0x5A);
}
