; I/O board test program: copies the three input bytes into shared RAM,
; enables the EEPROM, writes 0BEEFh to word 7, waits for it, reads it back
; and stores it in shared RAM at 123h, then sets the output byte.
chip:    equ 8000h
port0:   equ chip + 0          ; bit 7 CLK, bit 6 CS, bit 5 DI, bit 0 inputs off
port5:   equ chip + 5
port6:   equ chip + 6          ; bit 7 DO
dirreg:  equ chip + 8
cmdreg:  equ chip + 9
datareg: equ chip + 10

        org 0
        ld sp, 6000h
        ld a, 4eh               ; ports 1, 2, 3 and 6 read their inputs
        ld (dirreg), a
        ld a, (chip + 1)
        ld b, 70h
        call store_shared
        ld a, (chip + 2)
        ld b, 71h
        call store_shared
        ld a, (chip + 3)
        ld b, 72h
        call store_shared

        call select
        ld hl, 9800h            ; start bit, EWEN (00 11xxxx)
        ld c, 9
        call send
        call select
        ld hl, 0a380h           ; start bit, WRITE word 7 (01 000111)
        ld c, 9
        call send
        ld hl, 0beefh
        ld c, 16
        call send
        call wait_ready
        ld hl, 0c380h           ; start bit, READ word 7 (10 000111)
        ld c, 9
        call send
        call receive
        xor a
        ld (port0), a           ; deselect

        ld a, 23h               ; address register = 123h
        ld b, 00h
        call store_shared
        ld a, 01h
        ld b, 01h
        call store_shared
        ld a, l
        ld b, 07h
        call store_shared
        ld a, 24h
        ld b, 00h
        call store_shared
        ld a, h
        ld b, 07h
        call store_shared
        ld a, 5ah
        ld (port5), a
done:   jr done

; reselects and polls DO until the EEPROM is ready
wait_ready:
        call select
wait_loop:
        ld a, (port6)
        rla
        jr nc, wait_loop
        ret

include "eeprom_serial.asm"
