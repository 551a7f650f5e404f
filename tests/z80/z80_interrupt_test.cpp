// Behaviour the single-step vectors cannot show: interrupts, HALT, the EI
// delay, the repeat timing of LDIR, and the core's own diagnostics.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "z80_cpu.h"

namespace {

struct test_machine {
    z80_cpu cpu;
    std::array<uint8_t, 65536> ram{};

    explicit test_machine(std::initializer_list<uint8_t> program, uint16_t at = 0) {
        cpu.reset();
        cpu.m_read = [](void* u, uint16_t a) { return static_cast<test_machine*>(u)->ram[a]; };
        cpu.m_write = [](void* u, uint16_t a, uint8_t v) { static_cast<test_machine*>(u)->ram[a] = v; };
        cpu.m_user = this;
        load(program, at);
        cpu.m_sp = 0xF000;
    }
    void load(std::initializer_list<uint8_t> bytes, uint16_t at) {
        for (uint8_t b : bytes) ram[at++] = b;
    }
    uint32_t step() {
        uint32_t before = cpu.m_cycles;
        cpu.step();
        return cpu.m_cycles - before;
    }
    bool iff1() const { return cpu.m_state & z80_cpu::state_iff1; }
    bool iff2() const { return cpu.m_state & z80_cpu::state_iff2; }
    bool halted() const { return cpu.m_state & z80_cpu::state_halted; }
};

TEST(z80_interrupts, ei_delays_a_pending_request_by_one_instruction) {
    test_machine m({0xFB, 0x00, 0x00});  // EI; NOP; NOP
    m.cpu.m_im = 1;
    m.cpu.set_irq(0xFF);
    EXPECT_EQ(m.step(), 4u);
    EXPECT_EQ(m.cpu.m_pc, 1);  // not taken right after EI
    EXPECT_TRUE(m.iff1());
    EXPECT_EQ(m.step(), 4u + 13u);  // NOP, then the interrupt
    EXPECT_EQ(m.cpu.m_pc, 0x0038);
    EXPECT_EQ(m.cpu.m_wz, 0x0038);
    EXPECT_EQ(m.ram[0xEFFE], 0x02);  // return address, low byte first
    EXPECT_EQ(m.ram[0xEFFF], 0x00);
    EXPECT_FALSE(m.iff1());
    EXPECT_FALSE(m.iff2());
    EXPECT_EQ(m.step(), 4u);  // one request gives one interrupt
    EXPECT_EQ(m.cpu.m_pc, 0x0039);
}

TEST(z80_interrupts, request_waits_while_interrupts_are_disabled) {
    test_machine m({0x00, 0x00, 0xFB, 0x00, 0x00});
    m.cpu.m_im = 1;
    m.cpu.set_irq(0);
    m.step();
    m.step();
    EXPECT_EQ(m.cpu.m_pc, 2);
    m.step();  // EI
    m.step();  // NOP, then taken
    EXPECT_EQ(m.cpu.m_pc, 0x0038);
}

TEST(z80_interrupts, halt_loops_on_nops_with_r_advancing) {
    test_machine m({0xF3, 0x76, 0x00});  // DI; HALT
    m.cpu.m_r = 0x7E | 0x80;
    m.step();
    EXPECT_EQ(m.step(), 4u);
    EXPECT_TRUE(m.halted());
    EXPECT_EQ(m.cpu.m_pc, 2);
    for (int n = 0; n < 3; n++) EXPECT_EQ(m.step(), 4u);
    EXPECT_EQ(m.cpu.m_pc, 2);
    EXPECT_EQ(m.cpu.m_r, 0x83);  // bit 7 stays, the low 7 bits wrap: 7E + 5
}

struct mode_case {
    uint8_t im;
    uint8_t irq_data;
    uint32_t interrupt_tstates;  // beyond the 4 of the HALT's NOP
    uint16_t target;
    uint8_t r_steps;             // beyond the NOP's
};

class z80_interrupt_modes : public testing::TestWithParam<mode_case> {};

TEST_P(z80_interrupt_modes, halted_processor_takes_the_interrupt) {
    const mode_case& c = GetParam();
    test_machine m({0xFB, 0x76});  // EI; HALT
    m.cpu.m_im = c.im;
    m.cpu.m_i = 0x12;
    m.load({0x34, 0x56}, 0x1240);  // IM 2 vector table entry at I:0x40
    m.step();
    m.step();
    ASSERT_TRUE(m.halted());
    uint8_t r_before = m.cpu.m_r;
    m.cpu.set_irq(c.irq_data);
    EXPECT_EQ(m.step(), 4u + c.interrupt_tstates);
    EXPECT_FALSE(m.halted());
    EXPECT_EQ(m.cpu.m_pc, c.target);
    EXPECT_EQ(m.cpu.m_sp, 0xEFFE);
    EXPECT_EQ(m.ram[0xEFFE] | m.ram[0xEFFF] << 8, 2);  // past the HALT
    EXPECT_EQ(static_cast<uint8_t>(m.cpu.m_r - r_before), 1 + c.r_steps);
}

INSTANTIATE_TEST_SUITE_P(
    modes, z80_interrupt_modes,
    testing::Values(mode_case{0, 0xFF, 11 + 11, 0x0038, 2},  // RST 38 on the bus, run as an opcode
                    mode_case{0, 0xD7, 11 + 11, 0x0010, 2},  // RST 10
                    mode_case{1, 0x00, 13, 0x0038, 1},
                    mode_case{2, 0x40, 19, 0x5634, 1}));

TEST(z80_interrupts, nmi_keeps_iff2_and_retn_restores_iff1) {
    test_machine m({0xFB, 0x00, 0x00});
    m.load({0xED, 0x45}, 0x0066);  // RETN
    m.step();
    m.cpu.set_nmi();
    EXPECT_EQ(m.step(), 4u + 11u);
    EXPECT_EQ(m.cpu.m_pc, 0x0066);
    EXPECT_FALSE(m.iff1());
    EXPECT_TRUE(m.iff2());
    EXPECT_EQ(m.step(), 14u);
    EXPECT_EQ(m.cpu.m_pc, 2);
    EXPECT_TRUE(m.iff1());
}

TEST(z80_interrupts, nmi_is_taken_with_interrupts_disabled_and_ends_halt) {
    test_machine m({0xF3, 0x76});
    m.step();
    m.step();
    m.cpu.set_nmi();
    m.step();
    EXPECT_FALSE(m.halted());
    EXPECT_EQ(m.cpu.m_pc, 0x0066);
}

TEST(z80_interrupts, reti_leaves_iff1_alone) {
    test_machine m({0xED, 0x4D});
    m.cpu.m_state = z80_cpu::state_iff2;
    m.load({0x00, 0x30}, 0xF000);
    EXPECT_EQ(m.step(), 14u);
    EXPECT_EQ(m.cpu.m_pc, 0x3000);
    EXPECT_FALSE(m.iff1());
}

struct ldir_case {
    uint16_t bc;
    std::initializer_list<uint32_t> steps;  // T-states of each step until done
};

TEST(z80_block, ldir_repeats_until_bc_is_zero) {
    for (const ldir_case& c : {ldir_case{1, {16}}, ldir_case{2, {21, 16}}, ldir_case{3, {21, 21, 16}}}) {
        test_machine m({0xED, 0xB0, 0x00}, 0x0100);
        m.cpu.m_pc = 0x0100;
        m.cpu.set_hl(0x2000);
        m.cpu.set_de(0x3000);
        m.cpu.set_bc(c.bc);
        m.load({1, 2, 3}, 0x2000);
        for (uint32_t t : c.steps) {
            EXPECT_EQ(m.step(), t) << "BC=" << c.bc;
            if (m.cpu.bc() != 0) {
                EXPECT_EQ(m.cpu.m_pc, 0x0100);
                EXPECT_EQ(m.cpu.m_wz, 0x0101);
            }
        }
        EXPECT_EQ(m.cpu.m_pc, 0x0102) << "BC=" << c.bc;
        EXPECT_EQ(m.cpu.bc(), 0);
        for (int n = 0; n < c.bc; n++) EXPECT_EQ(m.ram[0x3000 + n], n + 1);
        EXPECT_EQ(m.ram[0x3000 + c.bc], 0);
    }
}

TEST(z80_flags, push_af_after_scf_stores_standard_order) {
    test_machine m({0xAF, 0x37, 0xF5});  // XOR A; SCF; PUSH AF
    m.step();
    m.step();
    m.step();
    // A=0: Z and P/V from XOR survive SCF, C set, H and N clear.
    EXPECT_EQ(m.ram[0xEFFE], 0x45);
    EXPECT_EQ(m.ram[0xEFFF], 0x00);
}

TEST(z80_flags, ex_af_and_pop_af_round_trip_through_standard_order) {
    test_machine m({0xF1, 0x08, 0xF5});  // POP AF; EX AF,AF'; PUSH AF
    m.load({0xD7, 0x12}, 0xF000);
    m.cpu.m_a2 = 0x34;
    m.cpu.m_f2 = 0x81;  // S and C in the standard order
    m.step();
    EXPECT_EQ(m.cpu.standard_flags(), 0xD7);
    m.step();
    EXPECT_EQ(m.cpu.m_f2, 0xD7);
    EXPECT_EQ(m.cpu.m_a2, 0x12);
    EXPECT_EQ(m.cpu.m_f, z80_cpu::flag_s | z80_cpu::flag_c);
    m.step();
    EXPECT_EQ(m.ram[0xF000], 0x81);
    EXPECT_EQ(m.ram[0xF001], 0x34);
}

TEST(z80_diagnostics, unknown_ed_opcode_is_reported_and_skipped) {
    test_machine m({0xED, 0x4E, 0x00});
    m.cpu.m_im = 2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.step(), 8u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unknown ED opcode: 4E\n");
    EXPECT_EQ(m.cpu.m_im, 2);
    EXPECT_EQ(m.cpu.m_pc, 2);
}

TEST(z80_diagnostics, dump_prints_registers_bytes_and_cycles) {
    test_machine m({0x3E, 0x5A, 0x37, 0xC3, 0x34, 0x12});  // LD A,5Ah; SCF; JP 1234h
    // F after reset is FF: SCF keeps S, Z, P/V, sets C, takes X and Y from A.
    m.cpu.m_ix = 0xABCD;
    m.step();
    m.step();
    testing::internal::CaptureStdout();
    m.cpu.dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PC: 0003, AF: 5ACD, BC: 0000, DE: 0000, HL: 0000, SP: F000, IX: ABCD, IY: 0000, I: 00, "
              "R: 02\t(C3 34 12 00), cyc: 11\n");
}

TEST(z80_callbacks, core_runs_on_an_empty_bus_before_any_reset) {
    z80_cpu cpu;  // never reset, no callbacks installed
    cpu.step();   // reads 0xFF: RST 38
    EXPECT_EQ(cpu.m_pc, 0x0038);
    cpu.reset();
    cpu.step();
    EXPECT_EQ(cpu.m_pc, 0x0038);
    EXPECT_EQ(cpu.m_sp, 0xFFFD);
}

TEST(z80_callbacks, ports_are_eight_bits_wide) {
    struct port_log {
        uint8_t last_port = 0, last_value = 0;
    } log;
    test_machine m({0xDB, 0x12, 0xED, 0x79, 0xED, 0x71});  // IN A,(12h); OUT (C),A; OUT (C),0
    m.cpu.m_user = &m;
    static port_log* seen;
    seen = &log;
    m.cpu.m_port_in = [](z80_cpu*, uint8_t port) { return static_cast<uint8_t>(port + 1); };
    m.cpu.m_port_out = [](z80_cpu*, uint8_t port, uint8_t value) {
        seen->last_port = port;
        seen->last_value = value;
    };
    m.cpu.set_bc(0x7F34);
    m.step();
    EXPECT_EQ(m.cpu.m_a, 0x13);
    m.step();
    EXPECT_EQ(log.last_port, 0x34);
    EXPECT_EQ(log.last_value, 0x13);
    m.step();
    EXPECT_EQ(log.last_value, 0x00);
}

TEST(z80_flags, in_r_c_keeps_x_and_y) {
    test_machine m({0xED, 0x40, 0xED, 0x70});  // IN B,(C); IN (C)
    m.cpu.m_port_in = [](z80_cpu*, uint8_t port) { return static_cast<uint8_t>(port == 1 ? 0x00 : 0xA8); };
    m.cpu.set_bc(0x0001);
    m.cpu.set_standard_flags(0x28 | 0x01 | 0x12);  // Y, X, C, H, N
    m.step();
    EXPECT_EQ(m.cpu.m_b, 0x00);
    EXPECT_EQ(m.cpu.standard_flags(), 0x28 | 0x40 | 0x04 | 0x01);  // Z and parity; H and N cleared
    m.cpu.set_bc(0x0002);
    m.cpu.set_standard_flags(0x00);
    m.step();  // 0xA8: S, odd parity; X and Y stay clear though the byte has them
    EXPECT_EQ(m.cpu.standard_flags(), 0x80);
    EXPECT_EQ(m.cpu.m_b, 0x00);
}

}  // namespace
