| Interrupts against the mask, nested levels and the level 7 edge. Each
| handler reports 0x10 + level on entry and 0x20 + level on exit.
        .include "prelude.s"
        .equ    NEST, 0x9000            | set: level 2 raises level 5 inside itself

start:
        lea     AUTOVECTOR+4,%a0
        move.l  #level1,(%a0)+
        move.l  #level2,(%a0)+
        move.l  #level3,(%a0)+
        move.l  #level4,(%a0)+
        move.l  #level5,(%a0)+
        move.l  #level6,(%a0)+
        move.l  #level7,(%a0)+

| Mask 3: levels 2 and 3 wait, level 4 is taken at once.
        move.w  #0x2300,%sr
        move.b  #1,REPORT
        move.b  #2,IRQ
        nop
        move.b  #3,IRQ
        nop
        move.b  #2,REPORT
        move.b  #4,IRQ                  | taken before the next instruction
        move.b  #3,REPORT

| A waiting level is taken as soon as the mask drops below it.
        move.b  #2,IRQ
        move.b  #4,REPORT
        move.w  #0x2100,%sr
        move.b  #5,REPORT

| Nested: level 2 raises 5 (taken inside 2), 5 raises 3 (waits until 5
| returns, then interrupts 2 again).
        move.w  #0x2000,%sr
        st      NEST
        move.b  #2,IRQ
        move.b  #6,REPORT

| Level 7 cannot be masked but is taken once per rising edge.
        move.w  #0x2700,%sr
        move.b  #7,IRQ
        move.b  #7,REPORT
        nop
        move.b  #0,IRQ
        move.b  #7,IRQ
        move.b  #8,REPORT
        move.b  #0,IRQ
        bra     done

| The handlers drop the request line before returning.
level1: move.b  #0x11,REPORT
        move.b  #0,IRQ
        move.b  #0x21,REPORT
        rte

level2: move.b  #0x12,REPORT
        moveq   #1,%d7
        move.w  %sr,%d0                 | the mask rose to the level taken
        and.w   #0x0700,%d0
        cmp.w   #0x0200,%d0
        bne     fail
        move.b  #0,IRQ
        tst.b   NEST
        beq.s   1f
        clr.b   NEST
        move.b  #5,IRQ                  | nested: taken inside this handler
1:      move.b  #0x22,REPORT
        rte

level3: move.b  #0x13,REPORT
        move.b  #0,IRQ
        move.b  #0x23,REPORT
        rte

level4: move.b  #0x14,REPORT
        move.b  #0,IRQ
        move.b  #0x24,REPORT
        rte

level5: move.b  #0x15,REPORT
        moveq   #2,%d7
        move.w  %sr,%d0
        and.w   #0x0700,%d0
        cmp.w   #0x0500,%d0
        bne     fail
        moveq   #3,%d7
        move.w  (%sp),%d0               | the stacked SR holds level 2's mask
        and.w   #0x0700,%d0
        cmp.w   #0x0200,%d0
        bne     fail
        move.b  #3,IRQ                  | below the mask: waits
        nop
        move.b  #0x25,REPORT
        rte

level6: move.b  #0x16,REPORT
        move.b  #0,IRQ
        move.b  #0x26,REPORT
        rte

| Level 7 leaves its line up: only a new edge brings it back.
level7: move.b  #0x17,REPORT
        move.b  #0x27,REPORT
        rte
