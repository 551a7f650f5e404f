; The serial EEPROM routines both I/O board test programs use; the including
; program defines port0, port6, cmdreg and datareg.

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
