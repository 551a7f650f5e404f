| A sound-driver-like loop for the benchmark: eight channels stepped through
| a note table with indexed reads, chip register writes at odd addresses, a
| small envelope, a subroutine saving registers with MOVEM, and a level 2
| handler that takes command bytes from the latch. Memory as on the sound
| board: ROM from 0, RAM at 0xF00000.
        .equ    RAM, 0xF00000
        .equ    LATCH, 0xC20001
        .equ    STATUS, 0xC20003
        .equ    PCM, 0xC40001
        .equ    FM, 0xD00001

        .text
        .org    0
        dc.l    RAM+0x10000
        dc.l    start
        .org    0x68
        dc.l    level2

        .org    0x400
start:
        lea     RAM,%a5
        moveq   #7,%d7
        move.w  #0x2000,%sr
init:   move.w  %d7,%d0
        lsl.w   #4,%d0
        move.w  %d7,(0,%a5,%d0.w)       | staggered timers
        addq.w  #1,(0,%a5,%d0.w)
        dbra    %d7,init

main:
        lea     song(%pc),%a1
        moveq   #7,%d7
channel:
        move.w  %d7,%d0
        lsl.w   #4,%d0
        lea     (0,%a5,%d0.w),%a0       | 16-byte channel record
        subq.w  #1,(%a0)
        bne.s   envelope
        move.w  2(%a0),%d1              | next event from the song
        addq.w  #2,2(%a0)
        and.w   #0x3E,%d1
        move.w  (0,%a1,%d1.w),%d2
        move.w  %d2,%d3
        and.w   #0x0F,%d3
        addq.w  #1,%d3
        move.w  %d3,(%a0)
        lsr.w   #4,%d2
        move.b  %d7,FM                  | register, then data
        move.b  %d2,FM+2
        move.b  %d7,PCM
        move.b  %d2,PCM+2
        move.w  %d2,6(%a0)
envelope:
        move.w  4(%a0),%d4
        add.w   6(%a0),%d4
        asr.w   #1,%d4
        move.w  %d4,4(%a0)
        cmp.w   #0x100,%d4
        bls.s   1f
        move.b  %d4,PCM+4
1:      dbra    %d7,channel
        bsr.s   housekeeping
        btst    #1,STATUS
        bra.s   main

housekeeping:
        movem.l %d0-%d3/%a0,-(%sp)
        move.l  0x100(%a5),%d0
        addq.l  #1,%d0
        move.l  %d0,0x100(%a5)
        btst    #0,%d0
        beq.s   1f
        eor.w   #0x55,0x104(%a5)
1:      tst.w   0x10A(%a5)
        beq.s   2f
        clr.w   0x10A(%a5)
        move.b  0x108(%a5),%d1
        ext.w   %d1
        add.w   %d1,0x106(%a5)
2:      movem.l (%sp)+,%d0-%d3/%a0
        rts

level2:
        move.b  LATCH,0x108(%a5)
        addq.w  #1,0x10A(%a5)
        rte

song:
        .irp    n, 0x123,0x234,0x345,0x456,0x567,0x678,0x789,0x89A,0x9AB,0xABC,0xBCD,0xCDE,0xDEF,0xEF1,0xF12,0x121
        dc.w    \n
        .endr
        .irp    n, 0x212,0x323,0x434,0x545,0x656,0x767,0x878,0x989,0xA9A,0xBAB,0xCBC,0xDCD,0xEDE,0xFEF,0x1F1,0x2A2
        dc.w    \n
        .endr
