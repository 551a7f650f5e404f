// MB86233 signal processor: the core's state and its bus.
//
// The core knows nothing of the board around it; everything it fetches, reads
// or writes goes through `mb86233_bus`. It runs in slices: the owner sets
// `m_budget`, clears `m_stopped` and calls `execute`, which returns when the
// budget is spent or when the bus stalls it.
#pragma once

#include <array>
#include <cstdint>

class mb86233_bus {
public:
    virtual ~mb86233_bus() = default;

    // Program memory (instruction fetch and data loads from program memory).
    virtual uint32_t fetch(uint16_t address) = 0;
    // Data memory; a read may stall the core (see mb86233_cpu::stall).
    virtual uint32_t data_read(uint16_t address) = 0;
    virtual void data_write(uint16_t address, uint32_t value) = 0;
    // External ports.
    virtual uint32_t io_read(uint16_t port) = 0;
    virtual void io_write(uint16_t port, uint32_t value) = 0;
    // The core's registers 32-47, index 0-31.
    virtual uint32_t extreg_read(int index);
    virtual void extreg_write(int index, uint32_t value);
};

class mb86233_cpu {
public:
    // Status bits the core itself reads.
    static constexpr uint32_t st_zero = 1u << 1;
    static constexpr uint32_t st_negative = 1u << 3;
    static constexpr uint32_t st_c0_done = 1u << 30;
    static constexpr uint32_t st_c1_done = 1u << 31;

    // What the ALU's post step does with a result.
    enum class alu_kind : uint8_t {
        none,      // nothing is stored
        integer,   // D and status, in the integer post step
        compare,   // status only, in the float post step
        floating,  // D and status, in the float post step
        product,   // P only, in the float post step
        pair,      // D, P and status, in the float post step
    };

    struct alu_in_t {
        uint32_t a, b, d, p;
        uint8_t shift;
        uint16_t control;
    };

    struct alu_out_t {
        uint32_t result = 0;
        uint32_t result2 = 0;
        uint32_t mask = 0x8AA;
        uint32_t flags = 0;
    };

    // One ALU operation: `pre` computes it into the latches, and is null for
    // the operations the core lacks.
    struct alu_op_t {
        alu_kind kind;
        void (*pre)(mb86233_cpu &cpu);
    };
    static const alu_op_t alu_table[32];

    // One end of a transfer: a data, port or program address of an address
    // unit (data addresses plus `offset`), or a register.
    struct endpoint_t {
        enum class space : uint8_t { data, port, program, reg, none };
        space where;
        uint8_t unit;   // address unit, or the register number
        uint16_t field;
        uint16_t offset;
    };

    // Float to integer as op 15 does it: rounding by control bits 1-2, NaN and
    // values outside the int32 range give 0x80000000.
    static uint32_t float_to_int(uint32_t bits, uint16_t control);

    mb86233_bus *m_bus = nullptr;
    bool m_stopped = false;
    int m_budget = 0;
    uint32_t m_st = 0;
    uint32_t m_a = 0, m_b = 0, m_d = 0, m_p = 0;
    uint32_t m_alu_mask = 0, m_alu_flags = 0;
    uint32_t m_alu_result = 0, m_alu_result2 = 0;
    uint16_t m_ppc = 0;
    uint16_t m_pc = 0;
    uint16_t m_reg8 = 0;
    uint16_t m_ar[4] = {};
    uint16_t m_inc1 = 0, m_inc2 = 0;
    uint16_t m_modulo_mask = 7;
    uint64_t m_pc_stack = 0;
    uint16_t m_reg60 = 0;
    uint16_t m_control = 1;
    uint8_t m_repeat = 1;
    uint8_t m_reg52 = 1;
    uint8_t m_c0 = 1, m_c1 = 1;
    uint8_t m_shift = 0;
    uint8_t m_modulo_exp = 0;
    uint8_t m_cond[4] = {};
    bool m_stalling = false;

    void reset();
    void execute();

    // Register file, number taken modulo 64.
    uint32_t read_reg(int number);
    void write_reg(int number, uint32_t value);

    // For the bus, from inside data_read: the core must wait. The access
    // returns 0 and the instruction runs again from the start next slice.
    void stall()
    {
        m_stalling = true;
        m_stopped = true;
        m_budget = 0;
    }

    // Address units: unit 0 uses r0 (base) and r2 (index), unit 1 r1 and r3.
    uint16_t address(int unit, uint16_t field) const;
    void post_modify(int unit, uint16_t field);

    // PC stack: four entries, the newest in the low 16 bits.
    void push_pc(uint16_t address);
    uint16_t pop_pc();

private:
    using type_handler = void (mb86233_cpu::*)(uint32_t w);
    static const std::array<type_handler, 64> type_table;

    alu_kind m_alu_kind = alu_kind::none;

    uint32_t load(const endpoint_t &from);
    void store(const endpoint_t &to, uint32_t value);
    void transfer(uint32_t alu_op, const endpoint_t &from, const endpoint_t &to);

    void alu_pre(uint32_t op);
    void alu_post_int();
    void alu_post_float();
    void set_status_from_alu() { m_st = (m_st & ~m_alu_mask) | m_alu_flags; }

    void op_lab(uint32_t w);         // 0x00: ALU with two loads
    void op_mov(uint32_t w);         // 0x07: ALU with one transfer
    void op_mov_reg(uint32_t w);     // 0x07 sub-operation 7
    void op_control(uint32_t w);     // 0x0D
    void op_immediate(uint32_t w);   // 0x0E
    void op_alu(uint32_t w);         // 0x0F
    void op_load_reg(uint32_t w);    // 0x10-0x1F
    void op_branch(uint32_t w);      // 0x2F, 0x3F
    void op_unknown(uint32_t w);

    bool condition(uint32_t c) const;
    void step_counter(uint32_t c);

    uint32_t sub_bits(uint32_t w) const { return (w >> 18) & 7; }
};

#include "mb86233_address.h"
