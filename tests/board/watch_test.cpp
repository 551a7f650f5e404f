// The write watch is read once per process, so it has a binary of its own.
#include "board_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(board_watch, logs_writes_in_the_watched_range_only) {
    setenv("QN_WATCHW", "500000-50FFFF", 1);
    auto b = make_board();
    testing::internal::CaptureStderr();
    b->write16(0x500010, 0xABCD);
    b->write8(0x50FFFF, 0x12);
    b->write16(0x510000, 0x1111);
    b->io_write16(0x500002, 0x2222);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log,
              "frame 0: write 500010 = abcd/ffff pc 000000\n"
              "frame 0: write 50fffe = 1200/ff00 pc 000000\n"
              "frame 0: write 500002 = 2222/ffff pc 000000\n");
}
