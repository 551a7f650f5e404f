| STOP and wake-up: the test sends command bytes through the latch; the
| level 2 handler reads the latch (dropping the request) and reports it.
        .include "prelude.s"

start:
        move.l  #level2,AUTOVECTOR+8
        move.l  #level4,AUTOVECTOR+16
        move.b  #1,REPORT
        stop    #0x2300                 | level 2 cannot wake this one
        move.b  #2,REPORT
        stop    #0x2000                 | any level wakes this one
        move.b  #3,REPORT
        bra     done

level2: move.b  LATCH,REPORT
        rte

level4: move.b  #0x14,REPORT
        move.b  #0,IRQ
        rte
