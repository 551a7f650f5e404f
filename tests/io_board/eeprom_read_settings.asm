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

include "eeprom_serial.asm"
