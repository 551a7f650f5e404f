// The decode table: one handler per opcode, filled at start-up from the
// families' pattern lists. Undefined opcodes trap as illegal instructions.
#include "m68k_decode.h"

#include <algorithm>
#include <bit>

m68k_cpu::handler_t m68k_cpu::s_table[65536];
bool m68k_cpu::s_table_built = false;

namespace m68k {
namespace {

bool ea_allowed(uint16_t ok, int mode, int reg) {
    if (!ok) return true;
    int index = mode < 7 ? mode : 7 + reg;
    return index < 16 && (ok >> index & 1);
}

}  // namespace
}  // namespace m68k

void m68k_cpu::build_table() {
    using namespace m68k;
    pattern_list list;
    add_alu_patterns(list);
    add_unary_patterns(list);
    add_muldiv_patterns(list);
    add_move_patterns(list);
    add_shift_patterns(list);
    add_bit_patterns(list);
    add_flow_patterns(list);
    add_system_patterns(list);
    // The most specific pattern wins where two match.
    std::stable_sort(list.begin(), list.end(), [](const pattern_t& a, const pattern_t& b) {
        return std::popcount(a.mask) > std::popcount(b.mask);
    });
    for (uint32_t op = 0; op < 65536; op++) {
        handler_t h = op >> 12 == 0xA ? op_line_a : op >> 12 == 0xF ? op_line_f : op_illegal;
        for (const pattern_t& p : list) {
            if ((op & p.mask) != p.match) continue;
            if (!ea_allowed(p.ea_ok, op >> 3 & 7, op & 7)) continue;
            if (!ea_allowed(p.ea2_ok, op >> 6 & 7, op >> 9 & 7)) continue;
            h = p.handler;
            break;
        }
        s_table[op] = h;
    }
    s_table_built = true;
}
