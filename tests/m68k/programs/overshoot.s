| Known instruction lengths for the run loop: a MOVE.W #imm,Dn (8 cycles),
| then MULU with all 16 multiplier bits set (70) and a BRA (10) for ever.
        .include "prelude.s"

start:
        move.w  #0xFFFF,%d1
loop:
        mulu    %d1,%d0
        bra.s   loop
