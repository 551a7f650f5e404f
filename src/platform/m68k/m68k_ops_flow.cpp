// Program flow: Bcc, BRA, BSR, DBcc, JMP, JSR, RTS, RTR, LINK and UNLK.
#include "m68k_decode.h"
#include "m68k_ea.h"

namespace m68k {
namespace {

// Bcc/BRA/BSR: an 8-bit displacement in the opcode, or a word after it when
// that byte is 0. The base is the address just past the opcode.
void op_bcc(m68k_cpu& c, uint32_t op) {
    // The base is taken before the word displacement is fetched. For example, BRA.S at 0x1000 with
    // displacement byte 0x10 jumps to 0x1012. BSR pushes the address past any displacement word.
    uint32_t base = c.m_pc;
    int32_t disp = int8_t(op);
    bool word = disp == 0;
    if (word) disp = int16_t(c.fetch16());
    uint32_t cc = op >> 8 & 15;
    if (cc == 1) {  // BSR
        c.push32(c.m_pc);
        c.m_pc = base + uint32_t(disp);
        c.m_icount -= 18;
        return;
    }
    if (c.condition(cc)) {
        c.m_pc = base + uint32_t(disp);
        c.m_icount -= 10;
    } else {
        // An untaken branch costs 8 in the short form and 12 with a word displacement.
        c.m_icount -= word ? 12 : 8;
    }
}

// A true condition exits at once for 12 cycles. Otherwise only the low word is decremented: D0 =
// 0x00010000 becomes 0x0001FFFF, the count reads as 0xFFFF, and the loop ends without branching.
void op_dbcc(m68k_cpu& c, uint32_t op) {
    uint32_t base = c.m_pc;
    int32_t disp = int16_t(c.fetch16());
    if (c.condition(op >> 8)) {
        c.m_icount -= 12;
        return;
    }
    uint32_t& d = c.m_d[reg0(op)];
    uint32_t count = (d - 1) & 0xFFFF;
    d = (d & 0xFFFF0000) | count;
    if (count == 0xFFFF) {
        c.m_icount -= 14;
        return;
    }
    c.m_pc = base + uint32_t(disp);
    c.m_icount -= 10;
}

void op_jmp(m68k_cpu& c, uint32_t op) {
    // Indexed by EA mode. The zero entries belong to modes outside ea_control, which the pattern
    // never admits.
    static constexpr uint8_t cycles[16] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14};
    int index = ea_index_of_op(op);
    c.m_pc = ea_address<4>(c, mode3(op), reg0(op));
    c.m_icount -= cycles[index];
}

void op_jsr(m68k_cpu& c, uint32_t op) {
    static constexpr uint8_t cycles[16] = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22};
    int index = ea_index_of_op(op);
    uint32_t target = ea_address<4>(c, mode3(op), reg0(op));
    // The target is computed first, so the pushed return address lies past the extension words.
    c.push32(c.m_pc);
    c.m_pc = target;
    c.m_icount -= cycles[index];
}

void op_rts(m68k_cpu& c, uint32_t) {
    c.m_pc = c.pop32();
    c.m_icount -= 16;
}

void op_rtr(m68k_cpu& c, uint32_t) {
    // The CCR word is popped before the PC, the reverse of the push order.
    c.set_ccr(c.pop16());
    c.m_pc = c.pop32();
    c.m_icount -= 20;
}

// For example, LINK A6,#-8 with SP = 0x2000 stores A6 at 0x1FFC, sets A6 to 0x1FFC, and leaves SP
// at 0x1FF4.
void op_link(m68k_cpu& c, uint32_t op) {
    int r = reg0(op);
    c.push32(c.m_a[r]);
    c.m_a[r] = c.m_a[7];
    c.m_a[7] += uint32_t(int32_t(int16_t(c.fetch16())));
    c.m_icount -= 16;
}

void op_unlk(m68k_cpu& c, uint32_t op) {
    int r = reg0(op);
    // This undoes LINK: SP returns to the frame pointer, then the saved value is popped back into
    // An.
    c.m_a[7] = c.m_a[r];
    c.m_a[r] = c.pop32();
    c.m_icount -= 12;
}

}  // namespace

void add_flow_patterns(pattern_list& l) {
    // The mask leaves all 16 conditions free, so BRA (0) and BSR (1) are handled by op_bcc too.
    l.push_back({0xF000, 0x6000, 0, 0, op_bcc});
    // The mask fixes the mode field to 1 and leaves the condition and Dn free.
    l.push_back({0xF0F8, 0x50C8, 0, 0, op_dbcc});
    l.push_back({0xFFC0, 0x4EC0, ea_control, 0, op_jmp});
    l.push_back({0xFFC0, 0x4E80, ea_control, 0, op_jsr});
    l.push_back({0xFFFF, 0x4E75, 0, 0, op_rts});
    l.push_back({0xFFFF, 0x4E77, 0, 0, op_rtr});
    l.push_back({0xFFF8, 0x4E50, 0, 0, op_link});
    l.push_back({0xFFF8, 0x4E58, 0, 0, op_unlk});
}

}  // namespace m68k
