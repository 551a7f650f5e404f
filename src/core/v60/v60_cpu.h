// NEC V60 interpreter: bus interface, address spaces and the processor state.
//
// The recompiler's generated code addresses members of v60_cpu by their offset
// in the object, so the member order and widths below are fixed (checked in
// v60_layout.cpp). Add nothing between existing members.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// The emulated machine's memory as the V60 sees it. Wide defaults are
// little-endian and built from the next narrower slot of the same object; the
// byte after 0xFFFFFF wraps to 0x000000 so a bus backed by 16 MiB is never
// asked for 0x1000000.
class v60_bus {
public:
	virtual ~v60_bus() = default;

	virtual uint8_t read8(uint32_t address) = 0;
	virtual void write8(uint32_t address, uint8_t data) = 0;
	virtual uint16_t read16(uint32_t address);
	virtual void write16(uint32_t address, uint16_t data);
	virtual uint32_t read32(uint32_t address);
	virtual void write32(uint32_t address, uint32_t data);

	virtual uint8_t io_read8(uint32_t address);
	virtual void io_write8(uint32_t address, uint8_t data);
	virtual uint16_t io_read16(uint32_t address);
	virtual void io_write16(uint32_t address, uint16_t data);
	virtual uint32_t io_read32(uint32_t address);
	virtual void io_write32(uint32_t address, uint32_t data);

	// The address k bytes after address, kept inside the 24-bit space.
	static uint32_t next(uint32_t address, uint32_t k)
	{
		return (address & 0xFF000000u) | ((address + k) & 0xFFFFFFu);
	}
};

// One V60 address space: data accesses masked to 24 bits, routed to the
// program or the I/O slots of the bus.
struct address_space {
	v60_bus *bus;
	bool io;

	uint8_t read8(uint32_t a) const { a &= 0xFFFFFF; return io ? bus->io_read8(a) : bus->read8(a); }
	uint16_t read16(uint32_t a) const { a &= 0xFFFFFF; return io ? bus->io_read16(a) : bus->read16(a); }
	uint32_t read32(uint32_t a) const { a &= 0xFFFFFF; return io ? bus->io_read32(a) : bus->read32(a); }
	void write8(uint32_t a, uint8_t d) const { a &= 0xFFFFFF; io ? bus->io_write8(a, d) : bus->write8(a, d); }
	void write16(uint32_t a, uint16_t d) const { a &= 0xFFFFFF; io ? bus->io_write16(a, d) : bus->write16(a, d); }
	void write32(uint32_t a, uint32_t d) const { a &= 0xFFFFFF; io ? bus->io_write32(a, d) : bus->write32(a, d); }
};

// Diagnostics. v60_debug_log prints only while V60_LOG is set (read on every
// call) and adds nothing; v60_fatal adds one newline and aborts.
void v60_debug_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void v60_fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A failed check of an impossible emulated state, reported like a failed
// assertion; it stops in every build type.
[[noreturn]] void v60_check_failed(const char *condition, const char *file, int line,
				   const char *function);
#define V60_CHECK(condition)                                                              \
	((condition) ? static_cast<void>(0)                                               \
		     : v60_check_failed(#condition, __FILE__, __LINE__, __PRETTY_FUNCTION__))

class v60_cpu {
public:
	using u8 = uint8_t;
	using u16 = uint16_t;
	using u32 = uint32_t;
	using i32 = int32_t;

	using instruction_handler = u32 (v60_cpu::*)();
	// The decrement-and-branch handlers get the counter register number.
	using counter_handler = u32 (v60_cpu::*)(u32 reg);

	// m_reg indices.
	enum reg_index : u32 {
		reg_ap = 29, reg_fp = 30, reg_sp = 31, reg_pc = 32, reg_psw = 33,
		reg_isp = 36, reg_l0sp = 37, reg_l1sp = 38, reg_l2sp = 39, reg_l3sp = 40,
		reg_sbr = 41, reg_tr = 42, reg_sycw = 43, reg_tkcw = 44, reg_pir = 45,
		reg_psw2 = 51,
		reg_atbr0 = 52, reg_atlr0 = 53, reg_atbr1 = 54, reg_atlr1 = 55,
		reg_atbr2 = 56, reg_atlr2 = 57, reg_atbr3 = 58, reg_atlr3 = 59,
		reg_trmode = 60, reg_adtr0 = 61, reg_adtr1 = 62, reg_adtmr0 = 63, reg_adtmr1 = 64,
		reg_count = 68
	};

	// PSW bits the core uses.
	static constexpr u32 psw_z = 1u << 0, psw_s = 1u << 1, psw_ov = 1u << 2, psw_cy = 1u << 3;
	static constexpr u32 psw_ie = 1u << 18, psw_is = 1u << 28, psw_el_shift = 24;

	static constexpr int cycles_per_instruction = 8;

	// ---- state shared with the recompiler and the board (fixed layout) ----
	i32 *m_icount_ptr;
	std::function<int()> m_irq_ack;
	std::function<void(u32 pc)> m_insn_hook;
	std::function<void(int vector, u32 old_pc, u32 new_pc)> m_irq_trace;
	bool m_irq_taken;
	v60_bus *m_bus;
	address_space m_program_space;
	address_space m_io_space;
	address_space *m_program;
	address_space *m_io;
	u32 m_start_pc;
	u32 m_reg[reg_count];
	u8 m_cy, m_ov, m_s, m_z;
	u8 m_irq_line;
	u8 m_nmi_line;
	u32 m_ppc;
	i32 m_icount;
	i32 m_stall;

	// ---- decoder scratch ----
	u32 m_op1, m_op2;
	u8 m_op1_reg, m_op2_reg;
	u8 m_subop_flags;
	u32 m_len1, m_len2;
	u8 m_subop;
	u32 m_op1_bitoffset, m_op2_bitoffset;
	u8 m_amflag;
	u32 m_amresult;
	u32 m_ambitoffset;
	u32 m_oplength1, m_oplength2;
	u32 m_modeaddr;
	u8 m_modebit;
	u8 m_modebyte, m_modebyte2;
	u8 m_amwrite8;
	u16 m_amwrite16;
	u32 m_amwrite32;
	u8 m_opsize;

	// The owner's construction: the core points into itself, so it is neither
	// copied nor moved. Registers are undefined until reset().
	explicit v60_cpu(v60_bus &bus);
	v60_cpu(const v60_cpu &) = delete;
	v60_cpu &operator=(const v60_cpu &) = delete;
	v60_cpu(v60_cpu &&) = delete;
	v60_cpu &operator=(v60_cpu &&) = delete;

	// ---- state, run loop and interrupts (v60_state.cpp, v60_run.cpp, v60_interrupts.cpp) ----
	void reset();
	void set_irq_line(int state);
	void set_nmi_line(int state);
	int run(int cycles);
	u32 step();
	void check_interrupts();
	void enter_interrupt(u32 vector);

	// ---- PSW and stack-pointer banking (v60_psw.cpp) ----
	u32 pack_psw();
	void write_psw(u32 value);
	u32 exception_psw(bool is_interrupt, u32 level);
	void save_sp();
	void load_sp();

	u32 &pc() { return m_reg[reg_pc]; }
	u32 &sp() { return m_reg[reg_sp]; }
	u32 &psw() { return m_reg[reg_psw]; }

	// A general register named by decoder scratch (m_op1, m_op2, m_amresult
	// with its register flag set). The index is masked to the 32 registers an
	// addressing mode can name, so a stale or junk value never leaves m_reg.
	u32 &operand_reg(u32 n) { return m_reg[n & 0x1F]; }

	// ---- addressing modes (v60_addressing.cpp) ----
	u32 read_am();
	u32 read_am_address();
	u32 write_am();
	u32 bit_read_am();
	u32 bit_read_am_address();

	// The five decoder families, in the order of their tables.
	enum am_family : int { am_read, am_address, am_write, am_bit_read, am_bit_address, am_family_count };
	// Decoder table entries: a family's handler for one mode (see v60_addressing.cpp).
	template <int family, int mode> u32 am_handler();
	static const std::array<instruction_handler, 16> am_first[am_family_count];
	static const std::array<instruction_handler, 8> am_group6[am_family_count];
	static const std::array<instruction_handler, 32> am_group7[am_family_count];
	static const std::array<instruction_handler, 16> am_group7a[am_family_count];

	// ---- opcode tables (v60_opcodes.cpp) ----
	static const instruction_handler opcode_table[256];
	static const instruction_handler op58_table[32];
	static const instruction_handler op59_table[32];
	static const instruction_handler op5a_table[32];
	static const instruction_handler op5b_table[32];
	static const instruction_handler op5c_table[32];
	static const instruction_handler op5d_table[32];
	static const instruction_handler op5f_table[32];
	static const counter_handler opc6_table[8];
	static const counter_handler opc7_table[8];

	u32 unhandled_opcode();
	u32 dispatch_58();
	u32 dispatch_59();
	u32 dispatch_5a();
	u32 dispatch_5b();
	u32 dispatch_5c();
	u32 dispatch_5d();
	u32 dispatch_5f();
	u32 dispatch_c6();
	u32 dispatch_c7();
	u32 unhandled_58();
	u32 unhandled_59();
	u32 unhandled_5a();
	u32 unhandled_5b();
	u32 unhandled_5c();
	u32 unhandled_5d();
	u32 unhandled_5f();

	// ---- instruction handlers ----
	// One member per instruction, named after its mnemonic. Those not written
	// yet are defined in pending_<family>.cpp and stop exactly as an undefined
	// byte of their table does; a handler's own file takes its line from there.
	// Handlers that index m_reg with a decoded register number use operand_reg.
	// Branches and control.
	u32 op_halt(); u32 op_clrtlba(); u32 op_bsr(); u32 op_brk(); u32 op_brkv();
	u32 op_rsr(); u32 op_trapfl(); u32 op_dispose();
	u32 op_bv8(); u32 op_bnv8(); u32 op_bl8(); u32 op_bnl8(); u32 op_be8(); u32 op_bne8();
	u32 op_bnh8(); u32 op_bh8(); u32 op_bn8(); u32 op_bp8(); u32 op_br8(); u32 op_blt8();
	u32 op_bge8(); u32 op_ble8(); u32 op_bgt8();
	u32 op_bv16(); u32 op_bnv16(); u32 op_bl16(); u32 op_bnl16(); u32 op_be16(); u32 op_bne16();
	u32 op_bnh16(); u32 op_bh16(); u32 op_bn16(); u32 op_bp16(); u32 op_br16(); u32 op_blt16();
	u32 op_bge16(); u32 op_ble16(); u32 op_bgt16();
	u32 op_dbv(u32 reg); u32 op_dbl(u32 reg); u32 op_dbe(u32 reg); u32 op_dbnh(u32 reg);
	u32 op_dbn(u32 reg); u32 op_dbr(u32 reg); u32 op_dblt(u32 reg); u32 op_dble(u32 reg);
	u32 op_dbnv(u32 reg); u32 op_dbnl(u32 reg); u32 op_dbne(u32 reg); u32 op_dbh(u32 reg);
	u32 op_dbp(u32 reg); u32 op_tb(u32 reg); u32 op_dbge(u32 reg); u32 op_dbgt(u32 reg);

	// Two-operand (formats I and II).
	u32 op_ldtask(); u32 op_stpr(); u32 op_rvbit(); u32 op_mov_b(); u32 op_movs_bh();
	u32 op_movz_bh(); u32 op_movs_bw(); u32 op_movz_bw(); u32 op_ldpr(); u32 op_updpsw_w();
	u32 op_movt_hb(); u32 op_mov_h(); u32 op_movs_hw(); u32 op_movz_hw();
	u32 op_in_b(); u32 op_out_b(); u32 op_in_h(); u32 op_out_h(); u32 op_in_w(); u32 op_out_w();
	u32 op_movt_wb(); u32 op_movt_wh(); u32 op_rvbyt(); u32 op_mov_w();
	u32 op_not_b(); u32 op_neg_b(); u32 op_not_h(); u32 op_neg_h(); u32 op_not_w(); u32 op_neg_w();
	u32 op_mov_d(); u32 op_movea_b(); u32 op_xch_b(); u32 op_movea_h(); u32 op_xch_h();
	u32 op_movea_w(); u32 op_xch_w(); u32 op_setf(); u32 op_call(); u32 op_updpsw_h();
	u32 op_chlvl(); u32 op_chkar(); u32 op_chkaw(); u32 op_chkae();
	u32 op_rem_b(); u32 op_remu_b(); u32 op_rem_h(); u32 op_remu_h(); u32 op_rem_w(); u32 op_remu_w();
	u32 op_add_b(); u32 op_mul_b(); u32 op_add_h(); u32 op_mul_h(); u32 op_add_w(); u32 op_mul_w();
	u32 op_mulx(); u32 op_test1();
	u32 op_or_b(); u32 op_rot_b(); u32 op_or_h(); u32 op_rot_h(); u32 op_or_w(); u32 op_rot_w();
	u32 op_addc_b(); u32 op_mulu_b(); u32 op_addc_h(); u32 op_mulu_h(); u32 op_addc_w(); u32 op_mulu_w();
	u32 op_mulux(); u32 op_set1();
	u32 op_subc_b(); u32 op_rotc_b(); u32 op_subc_h(); u32 op_rotc_h(); u32 op_subc_w(); u32 op_rotc_w();
	u32 op_and_b(); u32 op_div_b(); u32 op_and_h(); u32 op_div_h(); u32 op_and_w(); u32 op_div_w();
	u32 op_divx(); u32 op_clr1();
	u32 op_sub_b(); u32 op_shl_b(); u32 op_sub_h(); u32 op_shl_h(); u32 op_sub_w(); u32 op_shl_w();
	u32 op_xor_b(); u32 op_divu_b(); u32 op_xor_h(); u32 op_divu_h(); u32 op_xor_w(); u32 op_divu_w();
	u32 op_divux(); u32 op_not1();
	u32 op_cmp_b(); u32 op_sha_b(); u32 op_cmp_h(); u32 op_sha_h(); u32 op_cmp_w(); u32 op_sha_w();

	// Single-operand (format III); both opcodes of a pair share one handler.
	u32 op_nop(); u32 op_dec_b(); u32 op_dec_h(); u32 op_dec_w(); u32 op_jmp();
	u32 op_inc_b(); u32 op_inc_h(); u32 op_inc_w(); u32 op_prepare(); u32 op_tasi(); u32 op_ret();
	u32 op_popm(); u32 op_pop(); u32 op_jsr(); u32 op_retiu(); u32 op_pushm(); u32 op_push();
	u32 op_test_b(); u32 op_test_h(); u32 op_test_w(); u32 op_getpsw(); u32 op_trap();
	u32 op_retis(); u32 op_sttask(); u32 op_clrtlb();

	// ---- operand layout of formats I and II (v60_operands.cpp) ----
	// decoder1/decoder2 are &v60_cpu::read_am or &v60_cpu::read_am_address.
	void decode_operands(instruction_handler decoder1, u8 size1, instruction_handler decoder2, u8 size2);
	void decode_first_operand(instruction_handler decoder, u8 size);
	void write_second_operand(u8 size);
	// ---- end of operand layout ----

	// Strings (58 bytes, 5A halfwords) and bit strings (5B).
	u32 op_cmpc_b(); u32 op_cmpcf_b(); u32 op_cmpcs_b(); u32 op_movcu_b(); u32 op_movcd_b();
	u32 op_movcfu_b(); u32 op_movcfd_b(); u32 op_movcs_b(); u32 op_schcu_b(); u32 op_schcd_b();
	u32 op_skpcu_b(); u32 op_skpcd_b();
	u32 op_cmpc_h(); u32 op_cmpcf_h(); u32 op_cmpcs_h(); u32 op_movcu_h(); u32 op_movcd_h();
	u32 op_movcfu_h(); u32 op_movcfd_h(); u32 op_movcs_h(); u32 op_schcu_h(); u32 op_schcd_h();
	u32 op_skpcu_h(); u32 op_skpcd_h();
	u32 op_sch0bsu(); u32 op_sch1bsu(); u32 op_movbsu(); u32 op_movbsd();

	// Floating point (5C) and conversions (5F).
	u32 op_cmpf_s(); u32 op_movf_s(); u32 op_negf_s(); u32 op_absf_s(); u32 op_sclf_s();
	u32 op_addf_s(); u32 op_subf_s(); u32 op_mulf_s(); u32 op_divf_s();
	u32 op_cvt_ws(); u32 op_cvt_sw();

	// Decimal (59) and bit fields (5D).
	u32 op_adddc(); u32 op_subdc(); u32 op_subrdc(); u32 op_cvtd_pz(); u32 op_cvtd_zp();
	u32 op_extbfs(); u32 op_extbfz(); u32 op_extbfl(); u32 op_insbfr(); u32 op_insbfl();

	// ---- operand layouts of the 58-5F families (v60_operand_layouts.cpp) ----
	// Each decodes the fields and length bytes of one layout into m_op1/m_op2,
	// m_op1_reg/m_op2_reg, m_len1/m_len2, the bit offsets and m_oplength1/2;
	// the handler adds the family's fixed bytes to form its length.
	void decode_second_operand(instruction_handler decoder, u8 size);
	void decode_operand_length(instruction_handler decoder, u8 size);
	void decode_operands_lengths(instruction_handler decoder1, u8 size1,
				     instruction_handler decoder2, u8 size2);
	void decode_operand_length_operand(instruction_handler decoder1, u8 size1,
					   instruction_handler decoder2, u8 size2);
	void decode_operands_length(instruction_handler decoder1, u8 size1,
				    instruction_handler decoder2, u8 size2);
	// A length byte: bit 7 names a register whose whole value is the length.
	u32 length_operand(u32 address);
	u32 write_operand_after_length(u32 value);

private:
	void clear_scratch();
	struct am_operand;
	template <int family, int mode> am_operand am_locate();
	template <int family> u32 am_apply(const am_operand &op);
	[[noreturn]] void am_error(int family, int error);
	u32 am_entry(int family);
	u32 am_group6_entry(int family);
	u32 am_group7_entry(int family);
	u32 am_group7a_entry(int family);
};
