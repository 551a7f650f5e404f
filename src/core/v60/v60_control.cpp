// One-byte control instructions: HALT, BRK, CLRTLBA, BRKV and TRAPFL.
#include "v60_operands.h"

using namespace v60_ops;

// The processor does not stop: halting code loops on its own.
v60_cpu::u32 v60_cpu::op_halt()
{
	return 1;
}

v60_cpu::u32 v60_cpu::op_brk()
{
	v60_debug_log("Skipping BRK opcode! PC=%x", pc());
	return 1;
}

// No address translation, so no TLB to clear.
v60_cpu::u32 v60_cpu::op_clrtlba()
{
	v60_debug_log("Skipping CLRTLBA opcode! PC=%x\n", pc());
	return 1;
}

// Vector 21, unconditionally; the frame from the final SP upwards is the
// return address, PSW, the code word and the BRKV's own address.
v60_cpu::u32 v60_cpu::op_brkv()
{
	const u32 at = pc();
	const u32 old = software_exception_psw(*this, 0);
	push32(*this, at);
	push32(*this, 0x15010004);
	push32(*this, old);
	push32(*this, at + 1);
	pc() = vector_entry(*this, 21);
	return 0;
}

// A floating-point exception flagged in PSW whose trap TKCW enables is not
// something the game expects to raise: stop.
v60_cpu::u32 v60_cpu::op_trapfl()
{
	const u32 psw = pack_psw();
	if ((psw >> 4) & m_reg[reg_tkcw] & 0x1F0)
		v60_fatal("Hit TRAPFL! PC=%x\n", pc());
	return 1;
}
