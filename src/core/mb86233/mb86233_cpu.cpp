// Reset, the run loop with its stall and repeat handling, and the dispatch
// table on the instruction type (the top six bits).
#include "mb86233.h"

namespace {

// Type 0x0F subtype 2 sets the repeat count for the instruction after it.
bool sets_repeat(uint32_t w)
{
    return (w >> 26) == 0x0F && ((w >> 17) & 7) == 2;
}

} // namespace

const std::array<mb86233_cpu::type_handler, 64> mb86233_cpu::type_table = [] {
    std::array<type_handler, 64> table;
    table.fill(&mb86233_cpu::op_unknown);
    table[0x00] = &mb86233_cpu::op_lab;
    table[0x07] = &mb86233_cpu::op_mov;
    table[0x0D] = &mb86233_cpu::op_control;
    table[0x0E] = &mb86233_cpu::op_immediate;
    table[0x0F] = &mb86233_cpu::op_alu;
    for (int t = 0x10; t <= 0x1F; t++)
        table[t] = &mb86233_cpu::op_load_reg;
    table[0x2F] = &mb86233_cpu::op_branch;
    table[0x3F] = &mb86233_cpu::op_branch;
    return table;
}();

void mb86233_cpu::reset()
{
    m_st = 0xF8000003;
    m_a = m_b = m_d = m_p = 0;
    m_alu_mask = m_alu_flags = 0;
    m_alu_result = m_alu_result2 = 0;
    m_alu_kind = alu_kind::none;
    m_ppc = m_pc = 0;
    m_reg8 = 0;
    for (uint16_t &r : m_ar)
        r = 0;
    m_inc1 = m_inc2 = 0;
    m_modulo_exp = 0;
    m_modulo_mask = 7;
    m_pc_stack = 0;
    m_reg60 = 0;
    m_control = 1;
    m_repeat = 1;
    m_reg52 = 1;
    m_c0 = m_c1 = 1;
    m_shift = 0;
    for (uint8_t &c : m_cond)
        c = 0;
    m_stalling = false;
}

void mb86233_cpu::execute()
{
    while (m_budget > 0) {
        m_ppc = m_pc;
        m_pc = uint16_t(m_ppc + 1);
        const uint32_t w = m_bus->fetch(m_ppc);
        (this->*type_table[w >> 26])(w);

        if (m_stalling) {
            // Nothing of the instruction took effect; it runs again from the
            // start next slice. A stall always ends the slice, even from a
            // bus that forgot to take the budget away.
            m_pc = m_ppc;
            m_stalling = false;
            m_budget -= 1;
            return;
        }
        if (m_repeat != 1 && !sets_repeat(w)) {
            m_repeat -= 1;
            m_pc = m_ppc;
        }
        m_budget -= 1;
    }
}
