| Shared start of the test programs: the vector table (every vector lands
| on `unexpected` until a program installs its own handler), the ports and
| the ways to finish.
        .equ    REPORT, 0xC20001        | write: a report byte; read: the command latch
        .equ    LATCH, 0xC20001
        .equ    IRQ, 0xC30001           | write: interrupt level
        .equ    AUTOVECTOR, 0x60        | vector 24; level n at 0x60 + 4n

        .text
        .org    0
        dc.l    0x8000                  | supervisor stack
        dc.l    start
        .rept   254
        dc.l    unexpected
        .endr

        .org    0x400
| An exception nobody asked for: report 0xEE 0xFF and stay.
unexpected:
        move.b  #0xEE,REPORT
        move.b  #0xFF,REPORT
        bra.s   halt

| A failed check: report 0xEE and the check number held in d7.
fail:
        move.b  #0xEE,REPORT
        move.b  %d7,REPORT
        bra.s   halt

| Every check passed: report 0xAA.
done:
        move.b  #0xAA,REPORT
halt:
        stop    #0x2700
        bra.s   halt
