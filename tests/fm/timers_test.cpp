#include "fm_host.h"

#include <gtest/gtest.h>

namespace {

TEST(fm_interface, defaults_run_at_once_and_report_nothing) {
    ymfm::ymfm_interface plain;
    ymfm::ym3438 chip(plain);
    EXPECT_EQ(plain.engine(), &chip);
    EXPECT_FALSE(plain.ymfm_is_busy());
    EXPECT_EQ(plain.ymfm_external_read(ymfm::access_class::io, 0), 0);
    // The mode write goes through the default synchronisation straight away:
    // with the flags enabled and timer A loaded, an expiry sets the flag.
    chip.write(0, 0x24);
    chip.write(1, 0xFF);
    chip.write(0, 0x27);
    chip.write(1, 0x05);
    plain.engine()->engine_timer_expired(0);
    EXPECT_EQ(chip.read(0), 0x01); // never busy
}

TEST(fm_timers, periods_in_chip_clocks) {
    struct {
        int ta, tb;
    } cases[] = {{0, 0}, {1022, 255}, {1023, 200}, {512, 1}};
    for (auto c : cases) {
        fm_rig rig;
        rig.timer_a(c.ta);
        rig.reg(0, 0x26, uint8_t(c.tb));
        rig.reg(0, 0x27, 0x03);
        EXPECT_EQ(rig.host.timer[0], 144 * (1024 - c.ta)) << c.ta;
        EXPECT_EQ(rig.host.timer[1], 144 * 16 * (256 - c.tb)) << c.tb;
        EXPECT_EQ(rig.chip.timer_a_clocks(), uint32_t(144 * (1024 - c.ta)));
    }
}

TEST(fm_timers, flag_after_the_period_then_reload) {
    fm_rig rig;
    rig.timer_a(1022); // 288 clocks: expires on the third sample
    rig.reg(0, 0x27, 0x05);
    for (int round = 0; round < 3; round++) {
        rig.sample();
        rig.sample();
        EXPECT_EQ(rig.chip.read(0) & 1, 0) << round;
        rig.sample();
        EXPECT_EQ(rig.chip.read(0) & 1, 1) << round;
        EXPECT_TRUE(rig.host.irq);
        EXPECT_EQ(rig.host.timer[0], 288) << "reloaded";
        rig.reg(0, 0x27, 0x15); // reset the flag, keep running
        EXPECT_EQ(rig.chip.read(0) & 1, 0);
        EXPECT_FALSE(rig.host.irq);
    }
    EXPECT_EQ(rig.host.irq_changes, 6);
}

TEST(fm_timers, enable_load_and_reset_bits) {
    fm_rig rig;
    rig.reg(0, 0x26, 0xFF); // TB 255: 2304 clocks, 17 samples
    // Loaded but not enabled: runs and reloads, raises no flag.
    rig.reg(0, 0x27, 0x02);
    for (int i = 0; i < 40; i++)
        rig.sample();
    EXPECT_EQ(rig.chip.read(0), 0);
    EXPECT_GE(rig.host.timer[1], 0);
    // Enabled: the flag comes up and stays until reset.
    rig.reg(0, 0x27, 0x0A);
    for (int i = 0; i < 17; i++)
        rig.sample();
    EXPECT_EQ(rig.chip.read(0), 0x02);
    rig.reg(0, 0x27, 0x0A); // writing load again does not restart it
    EXPECT_EQ(rig.chip.read(0), 0x02);
    rig.reg(0, 0x27, 0x2A);
    EXPECT_EQ(rig.chip.read(0), 0x00);
    // Load cleared: the timer stops.
    rig.reg(0, 0x27, 0x08);
    EXPECT_EQ(rig.host.timer[1], -1);
    for (int i = 0; i < 40; i++)
        rig.sample();
    EXPECT_EQ(rig.chip.read(0), 0x00);
    // Only the first part holds the timer registers.
    rig.reg(1, 0x27, 0x03);
    EXPECT_EQ(rig.host.timer[0], -1);
}

TEST(fm_timers, csm_keys_channel_3_for_one_sample) {
    fm_rig rig;
    rig.patch(2, 7, {0, 127, 127, 127});
    rig.frequency(2, 1000, 4);
    rig.timer_a(1023); // 144 clocks: expires on the second sample
    rig.reg(0, 0x27, 0x81);
    EXPECT_FALSE(rig.chip.channel(2).op[0].keyed);
    rig.sample();
    rig.sample(); // expires here
    for (const auto& op : rig.chip.channel(2).op)
        EXPECT_TRUE(op.keyed);
    rig.reg(0, 0x27, 0x80); // stop the timer
    rig.sample();
    for (const auto& op : rig.chip.channel(2).op) {
        EXPECT_FALSE(op.keyed);
        EXPECT_EQ(op.state, ymfm::ym2612::eg_state::release);
    }
    // Without CSM mode the expiry keys nothing.
    fm_rig plain;
    plain.timer_a(1023);
    plain.reg(0, 0x27, 0x01);
    plain.sample();
    plain.sample();
    EXPECT_FALSE(plain.chip.channel(2).op[0].keyed);
}

TEST(fm_timers, reset_keeps_host_countdowns_and_clears_flags) {
    fm_rig rig;
    rig.timer_a(1023);
    rig.reg(0, 0x27, 0x05);
    rig.sample();
    rig.sample();
    ASSERT_EQ(rig.chip.read(0), 1);
    const int calls = rig.host.set_timer_calls;
    rig.chip.reset();
    EXPECT_EQ(rig.host.set_timer_calls, calls);
    EXPECT_EQ(rig.chip.read(0), 0);
    EXPECT_FALSE(rig.host.irq);
    // The countdown still running expires harmlessly: no flag, no reload.
    for (int i = 0; i < 4; i++)
        rig.sample();
    EXPECT_EQ(rig.chip.read(0), 0);
    EXPECT_EQ(rig.host.timer[0], -1);
}

} // namespace
