#pragma once
// The 68000's state and its bus access. One instance serves the process.
#include "m68k.h"

#include <cstdint>

class m68k_cpu {
public:
    using handler_t = void (*)(m68k_cpu& cpu, uint32_t opcode);

    // Exception vector numbers.
    enum vector_t : uint32_t {
        vec_reset_sp = 0, vec_reset_pc = 1, vec_illegal = 4, vec_zero_divide = 5,
        vec_chk = 6, vec_trapv = 7, vec_privilege = 8, vec_trace = 9,
        vec_line_a = 10, vec_line_f = 11, vec_spurious = 24, vec_autovector = 24,
        vec_trap = 32,
    };

    uint32_t m_d[8] = {};
    uint32_t m_a[8] = {};   // m_a[7] is the stack pointer of the current mode
    uint32_t m_usp = 0;     // user stack pointer while in supervisor mode
    uint32_t m_ssp = 0;     // supervisor stack pointer while in user mode
    uint32_t m_pc = 0;
    uint32_t m_ppc = 0;     // address of the instruction being run
    uint16_t m_ir = 0;

    // The status register, one field each; flags are 0 or 1.
    uint32_t m_t = 0, m_s = 1, m_mask = 7;
    uint32_t m_x = 0, m_n = 0, m_z = 0, m_v = 0, m_c = 0;

    unsigned m_irq_level = 0;
    bool m_nmi_pending = false;
    bool m_stopped = false;
    bool m_trace_pending = false;
    int m_icount = 0;       // cycles left in the current execute call

    static handler_t s_table[65536];
    static void build_table();
    static bool s_table_built;

    // Runs one instruction, or the exception processing that is due.
    void step();
    void reset();

    uint16_t get_sr() const {
        return uint16_t(m_t << 15 | m_s << 13 | m_mask << 8 | get_ccr());
    }
    uint8_t get_ccr() const { return uint8_t(m_x << 4 | m_n << 3 | m_z << 2 | m_v << 1 | m_c); }
    void set_ccr(uint32_t v) {
        m_x = v >> 4 & 1; m_n = v >> 3 & 1; m_z = v >> 2 & 1; m_v = v >> 1 & 1; m_c = v & 1;
    }
    void set_sr(uint32_t v) {
        m_t = v >> 15 & 1;
        m_mask = v >> 8 & 7;
        set_ccr(v);
        set_s(v >> 13 & 1);
    }
    void set_s(uint32_t s) {
        if (s == m_s) return;
        if (s) { m_usp = m_a[7]; m_a[7] = m_ssp; }
        else { m_ssp = m_a[7]; m_a[7] = m_usp; }
        m_s = s;
    }
    uint32_t get_usp() const { return m_s ? m_usp : m_a[7]; }
    uint32_t get_ssp() const { return m_s ? m_a[7] : m_ssp; }

    // Exception processing (group 1 and 2): stacks PC and SR, enters supervisor
    // mode and jumps through the vector. The caller charges the cycles.
    void exception(uint32_t vector, uint32_t return_pc);
    void take_interrupt(unsigned level);
    // Illegal, line A/F and privilege violations restart at the instruction.
    void exception_at_instruction(uint32_t vector) { exception(vector, m_ppc); m_icount -= 34; }

    // Bus access: one callback per operand; addresses are 24 bits.
    static uint32_t read8(uint32_t a) { return m68k_read_memory_8(a & 0xFFFFFF) & 0xFF; }
    static uint32_t read16(uint32_t a) { return m68k_read_memory_16(a & 0xFFFFFF) & 0xFFFF; }
    static uint32_t read32(uint32_t a) { return m68k_read_memory_32(a & 0xFFFFFF); }
    static void write8(uint32_t a, uint32_t v) { m68k_write_memory_8(a & 0xFFFFFF, v & 0xFF); }
    static void write16(uint32_t a, uint32_t v) { m68k_write_memory_16(a & 0xFFFFFF, v & 0xFFFF); }
    static void write32(uint32_t a, uint32_t v) { m68k_write_memory_32(a & 0xFFFFFF, v); }

    template <int S> static uint32_t read(uint32_t a) {
        if constexpr (S == 1) return read8(a);
        else if constexpr (S == 2) return read16(a);
        else return read32(a);
    }
    template <int S> static void write(uint32_t a, uint32_t v) {
        if constexpr (S == 1) write8(a, v);
        else if constexpr (S == 2) write16(a, v);
        else write32(a, v);
    }

    // Instruction stream: every word comes through the memory callbacks.
    uint32_t fetch16() { uint32_t v = read16(m_pc); m_pc += 2; return v; }
    uint32_t fetch32() { uint32_t v = read32(m_pc); m_pc += 4; return v; }

    void push16(uint32_t v) { m_a[7] -= 2; write16(m_a[7], v); }
    void push32(uint32_t v) { m_a[7] -= 4; write32(m_a[7], v); }
    uint32_t pop16() { uint32_t v = read16(m_a[7]); m_a[7] += 2; return v; }
    uint32_t pop32() { uint32_t v = read32(m_a[7]); m_a[7] += 4; return v; }

    // Condition codes 0-15 as in Bcc, Scc and DBcc.
    bool condition(uint32_t cc) const {
        switch (cc & 15) {
        case 0: return true;
        case 1: return false;
        case 2: return !m_c && !m_z;           // HI
        case 3: return m_c || m_z;             // LS
        case 4: return !m_c;                   // CC
        case 5: return m_c;                    // CS
        case 6: return !m_z;                   // NE
        case 7: return m_z;                    // EQ
        case 8: return !m_v;                   // VC
        case 9: return m_v;                    // VS
        case 10: return !m_n;                  // PL
        case 11: return m_n;                   // MI
        case 12: return m_n == m_v;            // GE
        case 13: return m_n != m_v;            // LT
        case 14: return !m_z && m_n == m_v;    // GT
        default: return m_z || m_n != m_v;     // LE
        }
    }
};

// The process-wide processor.
extern m68k_cpu m68k_state;
