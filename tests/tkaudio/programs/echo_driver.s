| A small sound driver: every command byte is echoed back to the main
| board; command 1 keys an FM channel, command 2 a sample voice of the
| first player.
        .text
        .org    0
        .long   0x00F10000              | stack at the top of RAM
        .long   start
        .org    0x68                    | level 2 autovector
        .long   level2
        .org    0x100
start:  move.w  #0x2000,%sr
idle:   bra.s   idle

level2: move.b  0xC20001,%d0            | take the command (drops the level)
        move.b  %d0,0xC20001            | and echo it
        cmp.b   #1,%d0
        bne.s   1f
        bsr.s   key_fm
1:      cmp.b   #2,%d0
        bne.s   2f
        bsr.s   key_pcm
2:      rte

key_fm: lea     fm_table,%a0
3:      move.b  (%a0)+,%d1
        cmp.b   #0xFF,%d1
        beq.s   4f
        move.b  %d1,0xD00001            | register
        move.b  (%a0)+,0xD00003         | value
        bra.s   3b
4:      rts

key_pcm:
        lea     pcm_table,%a0
5:      move.b  (%a0)+,%d1
        cmp.b   #0xFF,%d1
        beq.s   6f
        move.b  #0,0xC40003             | voice 0
        move.b  %d1,0xC40005            | register
        move.b  (%a0)+,0xC40001         | value
        bra.s   5b
6:      rts

| Channel 1, algorithm 7, one loud operator, about 440 Hz, keyed.
fm_table:
        .byte   0x30,0x01, 0x40,0x00, 0x50,0x1F, 0x60,0x00, 0x70,0x00, 0x80,0x0F
        .byte   0xB0,0x07, 0xB4,0xC0, 0xA4,0x22, 0xA0,0x69, 0x28,0xF0, 0xFF
| Sample 0 at octave 1, F-number 0, full level, keyed.
pcm_table:
        .byte   0,0x00, 1,0x00, 2,0x00, 3,0x10, 5,0x01, 4,0x80, 0xFF
        .even
