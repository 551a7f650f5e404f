| A jump table through the indexed modes: d8(PC,Xn.W) for the offsets and
| the jump, d8(An,Xn.L) with a negative index, and LEA through an index.
        .include "prelude.s"

start:
        moveq   #0,%d0
next:
        move.w  %d0,%d1
        add.w   %d1,%d1
        move.w  (table,%pc,%d1.w),%d2
        jmp     (table,%pc,%d2.w)
table:
        dc.w    case0-table, case1-table, case2-table, case3-table
case0:  move.b  #0x30,REPORT
        bra.s   back
case1:  move.b  #0x31,REPORT
        bra.s   back
case2:  move.b  #0x32,REPORT
        bra.s   back
case3:  move.b  #0x33,REPORT
back:
        addq.w  #1,%d0
        cmp.w   #4,%d0
        bne.s   next

| Negative long index from an address register: the last entry first.
        lea     table+8,%a0             | just past the table
        move.l  #-2,%d3
        moveq   #1,%d7
        move.w  (0,%a0,%d3.l),%d2       | case3-table
        cmp.w   #case3-table,%d2
        bne     fail
        moveq   #2,%d7
        move.l  #-8,%d3
        move.w  (2,%a0,%d3.l),%d2       | d8 and index add up: case1-table
        cmp.w   #case1-table,%d2
        bne     fail
| Only the low word of a .W index counts, sign-extended.
        moveq   #3,%d7
        move.l  #0x1234FFFE,%d3
        move.w  (0,%a0,%d3.w),%d2
        cmp.w   #case3-table,%d2
        bne     fail
        moveq   #4,%d7
        lea     (-8,%a0,%d3.w),%a1
        cmp.l   #table-2,%a1
        bne     fail
| An address register as the index, through JSR.
        lea     subs,%a2
        move.w  #sub1-subs,%a3
        jsr     (0,%a2,%a3.w)
        move.b  #0x42,REPORT
        bra     done

subs:
sub0:   move.b  #0x40,REPORT
        rts
sub1:   move.b  #0x41,REPORT
        rts
