#pragma once
// Instruction-stepped Z80 interpreter. It reaches memory and ports only
// through the four callbacks its owner installs after reset.
#include <cstdint>

class z80_cpu {
public:
    using u8 = uint8_t;
    using u16 = uint16_t;
    using u32 = uint32_t;

    using read_fn = u8 (*)(void* user, u16 address);
    using write_fn = void (*)(void* user, u16 address, u8 value);
    using port_in_fn = u8 (*)(z80_cpu* cpu, u8 port);
    using port_out_fn = void (*)(z80_cpu* cpu, u8 port, u8 value);

    // Flag bits as held in m_f: the standard order reversed, so that bit 0
    // is S and bit 7 is C. standard_flags() gives the usual order.
    static constexpr u8 flag_s = 0x01;
    static constexpr u8 flag_z = 0x02;
    static constexpr u8 flag_y = 0x04;   // flag bit 5
    static constexpr u8 flag_h = 0x08;
    static constexpr u8 flag_x = 0x10;   // flag bit 3
    static constexpr u8 flag_pv = 0x20;
    static constexpr u8 flag_n = 0x40;
    static constexpr u8 flag_c = 0x80;

    // Bits of m_state.
    static constexpr u8 state_iff1 = 0x01;
    static constexpr u8 state_iff2 = 0x02;
    static constexpr u8 state_halted = 0x04;
    static constexpr u8 state_irq = 0x08;
    static constexpr u8 state_nmi = 0x10;

    // The callbacks are never null: until the owner installs its own, reads
    // give 0xFF and writes go nowhere.
    read_fn m_read;
    write_fn m_write;
    port_in_fn m_port_in;
    port_out_fn m_port_out;
    void* m_user = nullptr;

    u32 m_cycles = 0;   // T-states since reset; wraps
    u16 m_pc = 0, m_sp = 0xFFFF, m_ix = 0, m_iy = 0;
    u16 m_wz = 0;       // MEMPTR
    u8 m_a = 0xFF, m_b = 0, m_c = 0, m_d = 0, m_e = 0, m_h = 0, m_l = 0;
    u8 m_a2 = 0, m_b2 = 0, m_c2 = 0, m_d2 = 0, m_e2 = 0, m_h2 = 0, m_l2 = 0, m_f2 = 0;
    u8 m_i = 0, m_r = 0;
    u8 m_f = 0xFF;      // reversed bit order, see flag_s..flag_c
    u8 m_ei_delay = 0;
    u8 m_im = 0;
    u8 m_irq_data = 0;
    u8 m_state = 0;

    z80_cpu();

    void reset();
    void step();
    void set_nmi() { m_state |= state_nmi; }
    void set_irq(u8 data) {
        m_irq_data = data;
        m_state |= state_irq;
    }
    void dump() const;

    // F as the program sees it in AF (S Z Y H X P/V N C from bit 7 down).
    u8 standard_flags() const { return reverse_bits(m_f); }
    void set_standard_flags(u8 value) { m_f = reverse_bits(value); }

    static constexpr u8 reverse_bits(u8 v) {
        v = static_cast<u8>((v & 0xF0) >> 4 | (v & 0x0F) << 4);
        v = static_cast<u8>((v & 0xCC) >> 2 | (v & 0x33) << 2);
        return static_cast<u8>((v & 0xAA) >> 1 | (v & 0x55) << 1);
    }

    // Register pairs.
    u16 bc() const { return static_cast<u16>(m_b << 8 | m_c); }
    u16 de() const { return static_cast<u16>(m_d << 8 | m_e); }
    u16 hl() const { return static_cast<u16>(m_h << 8 | m_l); }
    void set_bc(u16 v) { m_b = v >> 8, m_c = v & 0xFF; }
    void set_de(u16 v) { m_d = v >> 8, m_e = v & 0xFF; }
    void set_hl(u16 v) { m_h = v >> 8, m_l = v & 0xFF; }

    // Which register stands in for HL while an instruction runs.
    enum index_t : u8 { use_hl, use_ix, use_iy };

private:
    // Bus access.
    u8 read8(u16 address) { return m_read(m_user, address); }
    void write8(u16 address, u8 value) { m_write(m_user, address, value); }
    u16 read16(u16 address) {
        u8 lo = read8(address);
        return static_cast<u16>(lo | read8(static_cast<u16>(address + 1)) << 8);
    }
    void write16(u16 address, u16 value) {
        write8(address, value & 0xFF);
        write8(static_cast<u16>(address + 1), value >> 8);
    }
    u8 fetch_opcode() {
        step_r();
        return read8(m_pc++);
    }
    u8 fetch8() { return read8(m_pc++); }
    u16 fetch16() {
        u16 v = read16(m_pc);
        m_pc = static_cast<u16>(m_pc + 2);
        return v;
    }
    void push(u16 value) {
        m_sp = static_cast<u16>(m_sp - 2);
        write16(m_sp, value);
    }
    u16 pop() {
        u16 v = read16(m_sp);
        m_sp = static_cast<u16>(m_sp + 2);
        return v;
    }
    u8 port_read(u8 port) { return m_port_in(this, port); }
    void port_write(u8 port, u8 value) { m_port_out(this, port, value); }
    void step_r() { m_r = static_cast<u8>((m_r & 0x80) | ((m_r + 1) & 0x7F)); }

    // Register access by the 3-bit field of an opcode (6 is never passed).
    u8 reg8(int r, index_t x) const;
    void set_reg8(int r, index_t x, u8 v);
    // The 16-bit register by the 2-bit field: BC DE HL SP, or with AF for 3.
    u16 reg16(int p, index_t x) const;
    void set_reg16(int p, index_t x, u16 v);
    u16 reg16_af(int p, index_t x) const;
    void set_reg16_af(int p, index_t x, u16 v);
    u16 index_reg(index_t x) const { return x == use_hl ? hl() : x == use_ix ? m_ix : m_iy; }
    void set_index_reg(index_t x, u16 v);
    // Address of the (HL) operand: (IX+d) and (IY+d) read d and set MEMPTR.
    u16 memory_operand(index_t x);
    bool condition(int cc) const;

    // Instruction families.
    void execute(u8 op);
    void execute_main(u8 op, index_t x);
    void execute_cb();
    void execute_index_cb(index_t x);
    void execute_ed(u8 op);
    void execute_index(index_t x);
    void execute_alu(int op, u8 value);
    u8 execute_rotate(int op, u8 value);
    void execute_block(u8 op);
    void interrupts();
    void call_unknown_ed(u8 op);
};
