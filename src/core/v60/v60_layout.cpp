// The recompiler's generated code reaches v60_cpu members by offset: pin the
// layout it was written against (x86-64, libstdc++).
#include "v60_cpu.h"

#include <type_traits>

// These fail the build if v60_cpu gains a copy or move constructor or a copy or move assignment.
static_assert(!std::is_copy_constructible_v<v60_cpu> && !std::is_move_constructible_v<v60_cpu>);
static_assert(!std::is_copy_assignable_v<v60_cpu> && !std::is_move_assignable_v<v60_cpu>);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each AT fails the build, naming the member, if its offset or size no longer matches; reordering
// members or changing a member's type also means changing the offsets the generated code uses.
#define AT(member, offset, width)                                                     \
	static_assert(offsetof(v60_cpu, member) == (offset), #member " moved");       \
	static_assert(sizeof(v60_cpu::member) == (width), #member " changed width")

AT(m_icount_ptr, 0, 8);
AT(m_irq_ack, 8, 32);
AT(m_insn_hook, 40, 32);
AT(m_irq_trace, 72, 32);
AT(m_irq_taken, 104, 1);
AT(m_bus, 112, 8);
AT(m_program_space, 120, 16);
AT(m_io_space, 136, 16);
AT(m_program, 152, 8);
AT(m_io, 160, 8);
AT(m_start_pc, 168, 4);
// 68 words of 4 bytes span bytes 172 to 444, so m_cy follows the last register with no gap.
AT(m_reg, 172, 68 * 4);
AT(m_cy, 444, 1);
AT(m_ov, 445, 1);
AT(m_s, 446, 1);
AT(m_z, 447, 1);
AT(m_irq_line, 448, 1);
AT(m_nmi_line, 449, 1);
AT(m_ppc, 452, 4);
AT(m_icount, 456, 4);
AT(m_stall, 460, 4);
AT(m_op1, 464, 4);
AT(m_op2, 468, 4);
AT(m_op1_reg, 472, 1);
AT(m_op2_reg, 473, 1);
AT(m_subop_flags, 474, 1);
AT(m_len1, 476, 4);
AT(m_len2, 480, 4);
AT(m_subop, 484, 1);
AT(m_op1_bitoffset, 488, 4);
AT(m_op2_bitoffset, 492, 4);
AT(m_amflag, 496, 1);
AT(m_amresult, 500, 4);
AT(m_ambitoffset, 504, 4);
AT(m_oplength1, 508, 4);
AT(m_oplength2, 512, 4);
AT(m_modeaddr, 516, 4);
AT(m_modebit, 520, 1);
AT(m_modebyte, 521, 1);
AT(m_modebyte2, 522, 1);
AT(m_amwrite8, 523, 1);
AT(m_amwrite16, 524, 2);
AT(m_amwrite32, 528, 4);
AT(m_opsize, 532, 1);
// m_opsize ends at byte 533, and the 8-byte pointer members round the whole size up to 536.
static_assert(sizeof(v60_cpu) == 536);

#undef AT
#pragma GCC diagnostic pop
