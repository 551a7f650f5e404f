// The host's recompiler steps on a board: success installs native_run and
// prints the statistics; a missing map falls back to the interpreter with the
// warning and leaves later resets alone.
#include "host_wiring.h"

#include "recompile.h"
#include "runtime.h"
#include "torvik.h"

#include <gtest/gtest.h>


namespace {

// A program ROM whose reset entry holds 15 NOPs and an RSR.
torvik::regions reset_stub()
{
    torvik::regions r;
    r.maincpu.assign(torvik::maincpu_size, 0);
    for (std::uint32_t a = 0xFFFFF0; a < 0xFFFFFF; a++)
        r.maincpu[a] = 0xCD;
    r.maincpu[0xFFFFFF] = 0xCA;
    return r;
}

TEST(rec_host, the_shipped_map_compiles_from_the_reset_entry)
{
    auto board = std::make_unique<torvik>(reset_stub());
    board->reset();
    testing::internal::CaptureStderr();
    std::string warning;
    rec::rec_stats stats;
    ASSERT_TRUE(rec::start_recompiled(*board, "assets", false, &warning, &stats));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string head = "recompiled 1 functions (16 instructions) to 0 KB of native code in ";
    EXPECT_EQ(err.substr(0, head.size()), head);
    EXPECT_EQ(err.substr(err.size() - 4), " ms\n") << err;
    EXPECT_TRUE(warning.empty());
    EXPECT_TRUE(board->native_run);
    EXPECT_EQ(rec::bound_core(), &board->cpu);
    EXPECT_EQ(stats.functions, 1u);
    ASSERT_FALSE(rec::installed_functions().empty());
    EXPECT_EQ(rec::installed_functions()[0].entry, 0xFFFFF0u);

    board->reset();
    rec::restart_recompiled(*board);
    EXPECT_EQ(board->cpu.m_icount_ptr, rec::cycle_counter());
    rec::stop(&board->cpu);
}

TEST(rec_host, a_missing_map_falls_back_to_the_interpreter)
{
    auto board = std::make_unique<torvik>(torvik::regions{});
    board->reset();
    testing::internal::CaptureStderr();
    std::string warning;
    EXPECT_FALSE(rec::start_recompiled(*board, "no/such/assets", false, &warning));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string text = "Couldn't recompile the game (no/such/assets/qn_map.txt missing or unusable, or no "
                             "executable memory): running it on the slower interpreter instead.";
    EXPECT_EQ(warning, text);
    EXPECT_EQ(err, text + "\n");
    EXPECT_FALSE(board->native_run);
    EXPECT_EQ(rec::bound_core(), nullptr);
    EXPECT_EQ(board->cpu.m_icount_ptr, &board->cpu.m_icount);
    rec::restart_recompiled(*board); // the interpreter stays in charge
    EXPECT_EQ(rec::bound_core(), nullptr);
}

} // namespace
