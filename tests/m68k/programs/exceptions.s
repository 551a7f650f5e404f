| Every exception vector a program can raise. Each handler reports its
| vector number, checks the stacked PC against EXPECT, runs in supervisor
| mode without trace, and returns SKIP bytes past the stacked PC, always to
| supervisor mode with trace off.
        .include "prelude.s"
        .equ    EXPECT, 0x9000
        .equ    SKIP, 0x9004
        .equ    handler_size, 12        | MOVE.B #v,abs.l and BRA.W

        .macro  expect at, skip
        move.l  #\at,EXPECT
        move.l  #\skip,SKIP
        .endm

start:
        lea     handlers,%a0
        lea     4*4,%a1                 | vectors 4-11
        moveq   #8-1,%d0
1:      move.l  %a0,(%a1)+
        lea     handler_size(%a0),%a0
        dbra    %d0,1b
        lea     32*4,%a1                | vectors 32-47, TRAP #0-15
        moveq   #16-1,%d0
2:      move.l  %a0,(%a1)+
        lea     handler_size(%a0),%a0
        dbra    %d0,2b

| TRAP #n stacks the address of the next instruction.
        .irp    n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        expect  9f, 0
        trap    #\n
9:
        .endr

| ILLEGAL, an opcode the 68000 lacks, line A and line F stack their own address.
        expect  9f, 2
9:      illegal
        expect  9f, 2
9:      dc.w    0x4E7B                  | MOVEC, a later processor's
        expect  9f, 2
9:      dc.w    0xA123
        expect  9f, 2
9:      dc.w    0xF123

| Divide by zero, CHK and TRAPV stack the next instruction.
        moveq   #0,%d1
        expect  9f, 0
        divu    %d1,%d0
9:
        expect  9f, 0
        divs    #0,%d0
9:
        moveq   #-1,%d0
        expect  9f, 0
        chk     #10,%d0
9:
        moveq   #11,%d0
        expect  9f, 0
        chk     #10,%d0
9:
        moveq   #10,%d0
        chk     #10,%d0                 | in bounds: no exception
        expect  9f, 0
        move.w  #0x02,%ccr
        trapv
9:
        move.w  #0x00,%ccr
        trapv                           | V clear: no exception

| A privileged instruction in user mode stacks its own address.
        move.l  #0x7000,%a0
        move.l  %a0,%usp
        move.w  #0x0000,%sr             | user mode, own stack
        moveq   #50,%d7
        cmp.l   #0x7000,%sp
        bne     fail
        expect  9f, 4
9:      move.w  #0x2700,%sr

| Trace: set by MOVE to SR, taken after the next instruction.
        expect  9f, 0
        move.w  #0xA700,%sr
        nop
9:
        bra     done

| One handler per vector, all the same length.
handlers:
        .irp    v, 4,5,6,7,8,9,10,11,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47
        move.b  #\v,REPORT
        bra.w   common
        .endr

common:
        moveq   #60,%d7
        move.w  %sr,%d0
        and.w   #0xA000,%d0
        cmp.w   #0x2000,%d0
        bne     fail
        moveq   #61,%d7
        move.l  2(%sp),%d0
        cmp.l   EXPECT,%d0
        bne     fail
        add.l   SKIP,%d0
        move.l  %d0,2(%sp)
        and.w   #0x7FFF,(%sp)
        or.w    #0x2000,(%sp)
        rte
