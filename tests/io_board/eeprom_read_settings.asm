; I/O board test program: reads EEPROM words 4, 8 and 10 through the serial
; protocol and stores each, low byte first, in shared RAM from 130h, then
; sets the output byte.
chip:    equ 8000h
port0:   equ chip + 0          ; bit 7 CLK, bit 6 CS, bit 5 DI
port5:   equ chip + 5
port6:   equ chip + 6          ; bit 7 DO
dirreg:  equ chip + 8
cmdreg:  equ chip + 9
datareg: equ chip + 10

        org 0
        ld sp, 6000h
        ld a, 4eh               ; port 6 reads DO
        ld (dirreg), a
        ld hl, 0c200h           ; start bit, READ word 4 (10 000100)
        ld e, 30h
        call read_store
        ld hl, 0c400h           ; READ word 8
        ld e, 32h
        call read_store
        ld hl, 0c500h           ; READ word 10
        ld e, 34h
        call read_store
        ld a, 5ah
        ld (port5), a
done:   jr done

; HL = READ command; the word goes to shared RAM 100h + E (low) and E + 1 (high)
read_store:
        call select
        ld c, 9
        call send
        call receive
        xor a
        ld (port0), a           ; deselect
        ld a, e
        ld b, 00h
        call store_shared
        ld a, 01h
        ld b, 01h
        call store_shared
        ld a, l
        ld b, 07h
        call store_shared
        inc e
        ld a, e
        ld b, 00h
        call store_shared
        ld a, h
        ld b, 07h
        call store_shared
        ret

; data register = A, then command B
store_shared:
        ld (datareg), a
        ld a, b
        ld (cmdreg), a
        ret

; CS low, then high
select: xor a
        ld (port0), a
        ld a, 40h
        ld (port0), a
        ret

; clocks C bits out of HL, highest first, with CS high
send:   ld a, 40h
        add hl, hl
        jr nc, send_zero
        or 20h
send_zero:
        ld (port0), a
        or 80h
        ld (port0), a
        dec c
        jr nz, send
        ret

; clocks 16 data bits into HL
receive:
        ld b, 16
        ld hl, 0
receive_bit:
        ld a, 40h
        ld (port0), a
        ld a, 0c0h
        ld (port0), a
        ld a, (port6)
        rla
        adc hl, hl
        djnz receive_bit
        ret
