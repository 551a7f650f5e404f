// NOP: one byte, nothing else.
#include "v60_cpu.h"

v60_cpu::u32 v60_cpu::op_nop()
{
	return 1;
}
