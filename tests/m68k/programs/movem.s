| MOVEM, MOVEP, LINK and UNLK. Each group reports its number when it passes.
        .include "prelude.s"
        .equ    BUF, 0x9000

start:
| Every register out through -(SP) and back through (SP)+.
        moveq   #10,%d7
        move.l  #0x11111111,%d0
        move.l  #0x22222222,%d1
        move.l  #0x33333333,%d2
        move.l  #0x44444444,%d3
        move.l  #0x55555555,%d4
        move.l  #0x66666666,%d5
        move.l  #0x77777777,%d6
        move.l  #0x0000A0A0,%a0
        move.l  #0x0000A1A1,%a1
        move.l  #0x0000A2A2,%a2
        move.l  #0x0000A3A3,%a3
        move.l  #0x0000A4A4,%a4
        move.l  #0x0000A5A5,%a5
        move.l  #0x0000A6A6,%a6
        move.l  %sp,%a5
        movem.l %d0-%d6/%a0-%a4/%a6,-(%sp)
        moveq   #11,%d7
        move.l  %a5,%d0
        sub.l   %sp,%d0
        cmp.l   #13*4,%d0               | 13 registers below the old SP
        bne     fail
        moveq   #12,%d7
        cmp.l   #0x11111111,(%sp)       | D0 lowest, A6 highest
        bne     fail
        cmp.l   #0x0000A6A6,48(%sp)
        bne     fail
        moveq   #0,%d0
        moveq   #0,%d1
        moveq   #0,%d6
        sub.l   %a0,%a0
        sub.l   %a6,%a6
        movem.l (%sp)+,%d0-%d6/%a0-%a4/%a6
        moveq   #13,%d7
        cmp.l   %a5,%sp
        bne     fail
        cmp.l   #0x11111111,%d0
        bne     fail
        cmp.l   #0x22222222,%d1
        bne     fail
        cmp.l   #0x77777777,%d6
        bne     fail
        cmp.l   #0x0000A0A0,%a0
        bne     fail
        cmp.l   #0x0000A6A6,%a6
        bne     fail
        move.b  #1,REPORT

| Words load sign-extended into the whole register, data registers too.
        moveq   #20,%d7
        lea     BUF,%a0
        move.w  #0x8001,(%a0)
        move.w  #0x7FFF,2(%a0)
        moveq   #0,%d3
        movem.w (%a0),%d3/%a1
        cmp.l   #0xFFFF8001,%d3
        bne     fail
        moveq   #21,%d7
        cmp.l   #0x00007FFF,%a1
        bne     fail
| Through (An)+ the register ends past the last word; stores to a control
| address leave the register alone.
        moveq   #22,%d7
        movem.w (%a0)+,%d3-%d4
        cmp.l   #BUF+4,%a0
        bne     fail
        moveq   #23,%d7
        lea     BUF+0x100,%a1
        movem.w %d3-%d4,(%a1)
        cmp.l   #BUF+0x100,%a1
        bne     fail
        cmp.l   #0x80017FFF,(%a1)
        bne     fail
| The 68000 stores the address register of -(An) with its starting value.
        moveq   #24,%d7
        lea     BUF+0x200,%a3
        movem.l %a3,-(%a3)
        cmp.l   #BUF+0x200,(%a3)
        bne     fail
        cmp.l   #BUF+0x1FC,%a3
        bne     fail
        move.b  #2,REPORT

| MOVEP: every other byte, high byte first.
        moveq   #30,%d7
        lea     BUF+0x300,%a1
        move.l  #0,(%a1)
        move.l  #0,4(%a1)
        move.l  #0x12345678,%d0
        movep.l %d0,(1,%a1)
        cmp.l   #0x00120034,(%a1)
        bne     fail
        cmp.l   #0x00560078,4(%a1)
        bne     fail
        moveq   #31,%d7
        move.l  #0xFFFFFFFF,%d1
        movep.w (3,%a1),%d1
        cmp.l   #0xFFFF3456,%d1
        bne     fail
        moveq   #32,%d7
        movep.l (1,%a1),%d2
        cmp.l   #0x12345678,%d2
        bne     fail
        moveq   #33,%d7
        move.w  #0xABCD,%d0
        movep.w %d0,(0,%a1)
        cmp.l   #0xAB12CD34,(%a1)
        bne     fail
        move.b  #3,REPORT

| LINK and UNLK frame a subroutine's locals.
        moveq   #40,%d7
        move.l  %sp,%a5
        move.l  #0xF00DF00D,%a6
        bsr.s   framed
        moveq   #43,%d7
        cmp.l   %a5,%sp
        bne     fail
        cmp.l   #0xF00DF00D,%a6
        bne     fail
        move.b  #4,REPORT
        bra     done

framed:
        link    %a6,#-16
        moveq   #41,%d7
        move.l  %a5,%d0
        sub.l   %a6,%d0
        cmp.l   #8,%d0                  | return address and old A6 below the caller's SP
        bne     fail
        cmp.l   #0xF00DF00D,(%a6)
        bne     fail
        moveq   #42,%d7
        move.l  %a6,%d0
        sub.l   %sp,%d0
        cmp.l   #16,%d0
        bne     fail
        move.l  #0x5A5A5A5A,-4(%a6)     | a local
        unlk    %a6
        rts
