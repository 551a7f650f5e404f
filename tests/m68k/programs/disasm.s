| Instructions for the disassembler test, from address 0: each line's
| comment is the text our disassembler must give for it.
        .text
        .org    0
start:
        dbra    %d0,start               | dbra d0,$0
        dbne    %d1,start               | dbne d1,$0
        bra.s   start                   | bra.s $0
        bne.w   start                   | bne.w $0
        bsr.w   start                   | bsr.w $0
        move.l  %d0,(%a1)+              | move.l d0,(a1)+
        move.w  -(%a2),(8,%a3)          | move.w -(a2),$8(a3)
        move.b  (-2,%a4,%d5.l),%d6      | move.b -$2(a4,d5.l),d6
        movea.l #0x12345678,%a0         | movea.l #$12345678,a0
        movea.w 0x1234.w,%a1            | movea.w $1234.w,a1
        move.l  0x00FF1234,%d2          | move.l $FF1234,d2
        move.w  (start,%pc),%d3         | move.w $0(pc),d3
        move.b  (start,%pc,%a1.w),%d4   | move.b $0(pc,a1.w),d4
        moveq   #-1,%d7                 | moveq #-1,d7
        add.b   #0x12,%d0               | addi.b #$12,d0
        addq.l  #8,%a3                  | addq.l #8,a3
        subq.w  #1,(%a0)                | subq.w #1,(a0)
        adda.w  %d1,%a2                 | adda.w d1,a2
        suba.l  %a1,%a2                 | suba.l a1,a2
        addx.l  %d1,%d2                 | addx.l d1,d2
        subx.b  -(%a1),-(%a2)           | subx.b -(a1),-(a2)
        add.w   %d1,(%a1)               | add.w d1,(a1)
        sub.l   (%a1),%d3               | sub.l (a1),d3
        cmp.b   %d1,%d2                 | cmp.b d1,d2
        cmpa.l  %a1,%a2                 | cmpa.l a1,a2
        cmpm.w  (%a1)+,(%a2)+           | cmpm.w (a1)+,(a2)+
        cmpi.l  #1,%d5                  | cmpi.l #$1,d5
        and.w   %d1,%d2                 | and.w d1,d2
        or.l    %d3,(%a4)               | or.l d3,(a4)
        eor.b   %d5,%d6                 | eor.b d5,d6
        andi.w  #0xFF00,%d0             | andi.w #$FF00,d0
        ori.b   #1,%ccr                 | ori #$1,ccr
        andi.w  #0xF8FF,%sr             | andi #$F8FF,sr
        eori.l  #0x80000000,%d1         | eori.l #$80000000,d1
        mulu.w  %d1,%d2                 | mulu.w d1,d2
        muls.w  #-2,%d3                 | muls.w #$FFFE,d3
        divu.w  (%a0),%d4               | divu.w (a0),d4
        divs.w  %d5,%d6                 | divs.w d5,d6
        abcd    %d1,%d2                 | abcd d1,d2
        sbcd    -(%a1),-(%a2)           | sbcd -(a1),-(a2)
        nbcd    (%a3)                   | nbcd (a3)
        exg     %d1,%a2                 | exg d1,a2
        exg     %a3,%a4                 | exg a3,a4
        neg.l   %d0                     | neg.l d0
        negx.w  (%a1)                   | negx.w (a1)
        not.b   %d2                     | not.b d2
        clr.l   -(%sp)                  | clr.l -(a7)
        tst.w   %d3                     | tst.w d3
        tas     (%a0)                   | tas (a0)
        ext.w   %d1                     | ext.w d1
        ext.l   %d2                     | ext.l d2
        swap    %d3                     | swap d3
        chk.w   #100,%d4                | chk.w #$64,d4
        lea     (4,%a0,%d1.w),%a2       | lea $4(a0,d1.w),a2
        pea     (%a3)                   | pea (a3)
        movem.l %d0-%d3/%a0/%a6,-(%sp)  | movem.l d0-d3/a0/a6,-(a7)
        movem.w (%sp)+,%d1/%d3-%d4      | movem.w (a7)+,d1/d3-d4
        movep.l %d1,(2,%a3)             | movep.l d1,$2(a3)
        movep.w (0,%a4),%d2             | movep.w $0(a4),d2
        btst    %d1,%d2                 | btst d1,d2
        bset    #7,(%a0)                | bset #$7,(a0)
        bclr    %d3,(%a1)+              | bclr d3,(a1)+
        bchg    #0,%d4                  | bchg #$0,d4
        asl.w   #2,%d1                  | asl.w #2,d1
        lsr.l   %d2,%d3                 | lsr.l d2,d3
        roxl.b  #8,%d4                  | roxl.b #8,d4
        ror.w   (%a0)                   | ror.w (a0)
        seq     %d1                     | seq d1
        sf      (%a1)                   | sf (a1)
        jmp     (%a0)                   | jmp (a0)
        jsr     0x1000.w                | jsr $1000.w
        rts                             | rts
        rte                             | rte
        rtr                             | rtr
        trap    #15                     | trap #15
        trapv                           | trapv
        link    %a6,#-8                 | link a6,#-$8
        unlk    %a6                     | unlk a6
        move.l  %a0,%usp                | move a0,usp
        move.l  %usp,%a1                | move usp,a1
        move.w  %sr,%d0                 | move sr,d0
        move.w  %d0,%ccr                | move d0,ccr
        move.w  #0x2700,%sr             | move #$2700,sr
        stop    #0x2000                 | stop #$2000
        reset                           | reset
        nop                             | nop
        illegal                         | illegal
        dc.w    0x4E7A                  | dc.w $4E7A
        dc.w    0xA000                  | dc.w $A000
        dc.w    0xFFFF                  | dc.w $FFFF
