// System control: the status register moves, MOVE USP, RTE, STOP, RESET,
// NOP, TRAP, TRAPV and the instructions that always trap.
#include "m68k_decode.h"
#include "m68k_ea.h"

namespace m68k {
namespace {

// Privileged instructions in user mode trap instead of running.
inline bool privileged(m68k_cpu& c) {
    // User mode raises the privilege violation and returns false, so callers return at once
    // without charging cycles or changing any state.
    if (c.m_s) return true;
    c.exception_at_instruction(m68k_cpu::vec_privilege);
    return false;
}

void op_move_from_sr(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    // A data register takes only the low word through set_dn<2>; any other mode gets a word
    // written to its address.
    if (index == ea_dn) {
        set_dn<2>(c, reg0(op), c.get_sr());
        c.m_icount -= 6;
        return;
    }
    m68k_cpu::write16(ea_address<2>(c, mode3(op), reg0(op)), c.get_sr());
    c.m_icount -= 8 + ea_cycles<2>(index);
}

void op_move_to_ccr(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    c.set_ccr(read_ea<2>(c, mode3(op), reg0(op)));
    c.m_icount -= 12 + ea_cycles<2>(index);
}

void op_move_to_sr(m68k_cpu& c, uint32_t op) {
    if (!privileged(c)) return;
    int index = ea_index_of_op(op);
    c.set_sr(read_ea<2>(c, mode3(op), reg0(op)));
    c.m_icount -= 12 + ea_cycles<2>(index);
}

// Each file's kind_t sits in its own unnamed namespace, so the same name here does not clash with
// the others.
enum kind_t { k_and, k_or, k_eor };

template <int K> inline uint32_t combine(uint32_t a, uint32_t b) {
    return K == k_and ? a & b : K == k_or ? a | b : a ^ b;
}

template <int K> void op_imm_ccr(m68k_cpu& c, uint32_t) {
    // Only the low byte of the extension word is used: ANDI with 0xFE and a CCR of 0x1F leaves
    // 0x1E.
    c.set_ccr(combine<K>(c.get_ccr(), c.fetch16() & 0xFF));
    c.m_icount -= 20;
}

template <int K> void op_imm_sr(m68k_cpu& c, uint32_t) {
    // The privilege check comes before fetch16, so a trapped instruction does not consume its
    // extension word.
    if (!privileged(c)) return;
    c.set_sr(combine<K>(c.get_sr(), c.fetch16()));
    c.m_icount -= 20;
}

void op_move_usp(m68k_cpu& c, uint32_t op) {
    if (!privileged(c)) return;
    // Bit 3 set copies USP into An; clear copies An into USP.
    if (op & 8) c.m_a[reg0(op)] = c.m_usp;
    else c.m_usp = c.m_a[reg0(op)];
    c.m_icount -= 4;
}

void op_rte(m68k_cpu& c, uint32_t) {
    if (!privileged(c)) return;
    uint32_t sr = c.pop16();
    c.m_pc = c.pop32();
    // SR is applied only after both pops, so they run under the state RTE started with.
    c.set_sr(sr);
    c.m_icount -= 20;
}

// STOP: load SR and wait for an interrupt (or a trace) to resume.
void op_stop(m68k_cpu& c, uint32_t) {
    // The check comes first, so user mode neither reads the extension word nor stops.
    if (!privileged(c)) return;
    uint32_t sr = c.fetch16();
    c.set_sr(sr);
    c.m_stopped = true;
    c.m_icount -= 4;
}

// RESET pulses the reset line for the devices; nothing here listens.
void op_reset(m68k_cpu& c, uint32_t) {
    if (!privileged(c)) return;
    // Only the cycles are charged.
    c.m_icount -= 132;
}

void op_nop(m68k_cpu& c, uint32_t) { c.m_icount -= 4; }

void op_trap(m68k_cpu& c, uint32_t op) {
    // The low 4 bits pick one of 16 vectors: TRAP #5 (0x4E45) uses vec_trap + 5.
    c.exception(m68k_cpu::vec_trap + (op & 15), c.m_pc);
    c.m_icount -= 34;
}

void op_trapv(m68k_cpu& c, uint32_t) {
    // Only a set V flag traps, at 34 cycles; otherwise 4.
    if (c.m_v) {
        c.exception(m68k_cpu::vec_trapv, c.m_pc);
        c.m_icount -= 34;
    } else {
        c.m_icount -= 4;
    }
}

}  // namespace

// These report at the instruction, as privilege violations do, while TRAP and TRAPV pass m_pc.
void op_illegal(m68k_cpu& c, uint32_t) { c.exception_at_instruction(m68k_cpu::vec_illegal); }
void op_line_a(m68k_cpu& c, uint32_t) { c.exception_at_instruction(m68k_cpu::vec_line_a); }
void op_line_f(m68k_cpu& c, uint32_t) { c.exception_at_instruction(m68k_cpu::vec_line_f); }

void add_system_patterns(pattern_list& l) {
    l.push_back({0xFFC0, 0x40C0, ea_data_alterable, 0, op_move_from_sr});
    l.push_back({0xFFC0, 0x44C0, ea_data, 0, op_move_to_ccr});
    l.push_back({0xFFC0, 0x46C0, ea_data, 0, op_move_to_sr});
    l.push_back({0xFFFF, 0x003C, 0, 0, op_imm_ccr<k_or>});
    l.push_back({0xFFFF, 0x023C, 0, 0, op_imm_ccr<k_and>});
    l.push_back({0xFFFF, 0x0A3C, 0, 0, op_imm_ccr<k_eor>});
    l.push_back({0xFFFF, 0x007C, 0, 0, op_imm_sr<k_or>});
    l.push_back({0xFFFF, 0x027C, 0, 0, op_imm_sr<k_and>});
    l.push_back({0xFFFF, 0x0A7C, 0, 0, op_imm_sr<k_eor>});
    // 0xFFF0 leaves free the direction bit 3 and the address register; TRAP's 0xFFF0 below leaves
    // its 4-bit vector free.
    l.push_back({0xFFF0, 0x4E60, 0, 0, op_move_usp});
    l.push_back({0xFFFF, 0x4E70, 0, 0, op_reset});
    l.push_back({0xFFFF, 0x4E71, 0, 0, op_nop});
    l.push_back({0xFFFF, 0x4E72, 0, 0, op_stop});
    l.push_back({0xFFFF, 0x4E73, 0, 0, op_rte});
    l.push_back({0xFFFF, 0x4E76, 0, 0, op_trapv});
    l.push_back({0xFFF0, 0x4E40, 0, 0, op_trap});
    l.push_back({0xFFFF, 0x4AFC, 0, 0, op_illegal});
}

}  // namespace m68k
