// Emitting one V60 function body as one native function. Most instructions
// call the runtime's one-instruction interpreter and keep control flow
// native; a few frequent forms run as native operations on the V60 state.
#include "recompile.h"

#include "text_match.h"
#include "v60_cpu.h"

namespace rec {

namespace {

using namespace x64;

constexpr signature no_args{};
constexpr signature word_arg{1, signature::result::none};

operand pc_of(v60_cpu& cpu) { return mem(&cpu.m_reg[v60_cpu::reg_pc]); }
operand counter() { return mem(cycle_counter()); }

// The counter register to memory and back, around calls and returns.
void counter_out(compiler& c) { c.op1(move::mov32, counter(), S0); }
void counter_in(compiler& c) { c.op1(move::mov32, S0, counter()); }

void set_pc(function_emitter& f, std::uint32_t value)
{
    f.c.op1(move::mov32, pc_of(f.cpu), imm(value));
    f.pc_due.reset();
}

// The PC store a run of inline instructions put off, before anything that
// reads PC or leaves the straight line.
void flush_pc(function_emitter& f)
{
    if (f.pc_due)
        set_pc(f, *f.pc_due);
}

void call_out(function_emitter& f, const void* function, signature sig)
{
    flush_pc(f);
    counter_out(f.c);
    f.c.icall(function, sig);
    counter_in(f.c);
}

void return_out(function_emitter& f)
{
    flush_pc(f);
    counter_out(f.c);
    f.c.return_void();
}

// A jump to an instruction label, where PC must be exact.
void jump_to(function_emitter& f, std::uint32_t target)
{
    flush_pc(f);
    f.pending.push_back({f.c.jmp(), target});
}

// The counter register -= one instruction's cycles; spent is taken when it
// is now <= 0, asked when the interrupt line is up.
struct charge_jumps {
    jump spent, asked;
};
charge_jumps charge(compiler& c, const v60_cpu& cpu)
{
    c.op2(alu::sub, S0, S0, imm(v60_cpu::cycles_per_instruction));
    const jump spent = c.cmp(cond::sig_less_equal, S0, imm(0));
    return {spent, c.cmp_byte(cond::not_equal, mem(&cpu.m_irq_line), 0)};
}

// Jumps to T's label when R0 holds T and T lies in the body.
void follow(function_emitter& f, std::uint32_t target, const std::set<std::uint32_t>& body)
{
    if (body.count(target))
        f.pending.push_back({f.c.cmp(cond::equal, R0, imm(target)), target});
}

void emit_byte_load(function_emitter& f, std::uint32_t address, std::uint32_t reg)
{
    compiler& c = f.c;
    const operand r = mem(&f.cpu.m_reg[reg]);
    c.op1(move::mov_word, R0, imm(address));
    call_out(f, reinterpret_cast<const void*>(&read_byte), {1, signature::result::u32});
    c.op1(move::mov32, R1, r);
    c.op2(alu::and_, R1, R1, imm(0xFFFFFF00));
    c.op2(alu::and_, R0, R0, imm(0xFF));
    c.op2(alu::or_, R1, R1, R0);
    c.op1(move::mov32, r, R1);
}

void emit_bit_test(function_emitter& f, std::uint32_t bit, std::uint32_t reg)
{
    compiler& c = f.c;
    c.op1(move::mov32, R1, mem(&f.cpu.m_reg[reg]));
    if (bit)
        c.op2(alu::shr, R1, R1, imm(bit));
    c.op2(alu::and_, R1, R1, imm(1));
    c.op1(move::mov8, mem(&f.cpu.m_cy), R1);
    c.op2(alu::xor_, R1, R1, imm(1));
    c.op1(move::mov8, mem(&f.cpu.m_z), R1);
}

// After an instruction whose outcome is a known PC: the store put off, the
// cycle check, and the fall-through.
void go_on(function_emitter& f, std::uint32_t next)
{
    f.pc_due = next;
    emit_cycle_check(f, next);
}

// Leaves the straight line for PC = target, stored already: its label when
// the body holds it, otherwise the exit block.
void take(function_emitter& f, std::uint32_t target, const std::set<std::uint32_t>& body)
{
    if (body.count(target))
        f.pending.push_back({f.c.jmp(), target});
    else
        f.exits.push_back(f.c.jmp());
}

// BE or BNE: the flag bytes become 0 or 1 as the handlers would leave them,
// then PC is the target or the next instruction, each way with its own
// cycle check.
void emit_equal_branch(function_emitter& f, const insn& in, bool on_equal, const std::set<std::uint32_t>& body)
{
    compiler& c = f.c;
    const std::uint32_t next = in.pc + in.length, target = in.targets[0];
    for (std::uint8_t* flag : {&f.cpu.m_cy, &f.cpu.m_ov, &f.cpu.m_s, &f.cpu.m_z}) {
        c.op1(move::mov_u8, R1, mem(flag));
        c.op2u(alu::sub, R1, imm(0));
        c.op_flags(reg::r1, cond::not_equal);
        c.op1(move::mov8, mem(flag), R1);
    }
    if (target != next) {
        const jump not_taken = c.cmp(on_equal ? cond::equal : cond::not_equal, R1, imm(0));
        set_pc(f, target);
        emit_cycle_check(f, target);
        take(f, target, body);
        c.set_label(not_taken, c.emit_label());
    }
    go_on(f, next);
}

// R0 = what interpret_one would return. The handler is known from the
// opcode byte of the image (code lies in ROM), and the call goes to a piece
// of code shared by every instruction of the function with that handler, so
// that each instruction costs a few bytes of code. A piece for a normal
// instruction also takes the exit unless the handler returned the
// instruction's length, leaving the body only the call. Without a plain
// handler to call, interpret_one itself. True when the exit test is done.
bool emit_handler_call(function_emitter& f, const insn& in)
{
    compiler& c = f.c;
    if (!handler_of(in.opcode).function) {
        call_out(f, reinterpret_cast<const void*>(&interpret_one), {0, signature::result::u32});
        return false;
    }
    flush_pc(f);
    const bool exits = in.kind == insn_kind::normal;
    f.handler_calls[{in.opcode, exits ? in.length : 0}].push_back(c.call_local());
    return exits;
}

// The shared piece for one handler: the handler, PC += its length (a
// handler that set PC returned 0), the cycle charge, and the yield with the
// length it leaves in R0.
void emit_handler_piece(function_emitter& f, std::uint8_t opcode, std::uint32_t length,
                        const std::vector<jump>& calls, label exit)
{
    compiler& c = f.c;
    const direct_handler h = handler_of(opcode);
    const label piece = c.emit_label();
    for (const jump& j : calls)
        c.set_label(j, piece);
    c.enter_local();
    counter_out(c);
    // Only 32-bit operations read the length below, so its upper half may
    // stay as the handler left it.
    c.icall_address(h.function, {1, signature::result::u32_low},
                    reinterpret_cast<const std::uint8_t*>(&f.cpu) + h.adjust);
    c.op2(alu::add, pc_of(f.cpu), pc_of(f.cpu), R0);
    counter_in(c);
    const charge_jumps check = charge(c, f.cpu);
    const label done = c.emit_label();
    jump leaves{};
    if (length)
        leaves = c.cmp(cond::not_equal, R0, imm(length));
    c.return_local();
    const label yield = c.emit_label();
    c.set_label(check.spent, yield);
    c.set_label(check.asked, yield);
    call_out(f, reinterpret_cast<const void*>(&yield_after), {1, signature::result::u32});
    c.set_label(c.jmp(), done);
    if (length) {
        c.set_label(leaves, c.emit_label());
        c.drop_local();
        c.set_label(c.jmp(), exit);
    }
}

void emit_interpreted(function_emitter& f, const insn& in, const std::set<std::uint32_t>& body)
{
    compiler& c = f.c;
    const std::uint32_t next = in.pc + in.length;
    const bool exit_tested = emit_handler_call(f, in);
    switch (in.kind) {
    case insn_kind::normal:
        if (!exit_tested)
            f.exits.push_back(c.cmp(cond::equal, R0, imm(0)));
        break;
    case insn_kind::branch:
    case insn_kind::jump: {
        const jump not_taken = c.cmp(cond::not_equal, R0, imm(0));
        c.op1(move::mov32, R0, pc_of(f.cpu));
        for (std::uint32_t t : in.targets)
            follow(f, t, body);
        for (std::uint32_t t : in.indirect_targets)
            follow(f, t, body);
        f.exits.push_back(c.jmp());
        if (in.kind == insn_kind::branch)
            c.set_label(not_taken, c.emit_label());
        else
            f.exits.push_back(not_taken);
        break;
    }
    case insn_kind::call: {
        // Both ways end with PC checked against the next instruction: a call
        // that did not transfer may still have met an interrupt that moved PC.
        const jump no_transfer = c.cmp(cond::not_equal, R0, imm(0));
        call_out(f, reinterpret_cast<const void*>(&resume), no_args);
        c.set_label(no_transfer, c.emit_label());
        c.op1(move::mov32, R0, pc_of(f.cpu));
        f.exits.push_back(c.cmp(cond::not_equal, R0, imm(next)));
        break;
    }
    case insn_kind::ret:
        return_out(f);
        break;
    case insn_kind::bad:
        break;
    }
}

// NOP's handler does nothing but give its length: only PC moves (put off)
// and the cycles are charged.
bool is_plain_nop(const insn& in)
{
    return v60_cpu::opcode_table[in.opcode] == &v60_cpu::op_nop && in.length == 1 && in.kind == insn_kind::normal;
}

} // namespace

void emit_cycle_check(function_emitter& f, std::uint32_t expected_pc)
{
    const charge_jumps check = charge(f.c, f.cpu);
    f.yields.push_back({check.spent, check.asked, f.c.emit_label(), expected_pc, f.pc_due.has_value()});
}

std::uint64_t emit_function(function_emitter& f, const analysis& result, const function_body& fb,
                            std::size_t number, bool native_ops)
{
    compiler& c = f.c;
    const std::set<std::uint32_t> body(fb.pcs.begin(), fb.pcs.end());
    std::uint64_t native = 0;

    // The base sits halfway between PC and the interrupt line, so that PC,
    // the flag bytes and the line take one-byte displacements.
    const auto* pc_byte = reinterpret_cast<const std::uint8_t*>(&f.cpu.m_reg[v60_cpu::reg_pc]);
    c.enter_with_bases(pc_byte + (&f.cpu.m_irq_line - pc_byte) / 2, cycle_counter());
    counter_in(c);
    c.op1(move::mov32, R0, pc_of(f.cpu));
    f.exits.push_back(c.cmp(cond::not_equal, R0, imm(fb.entry)));

    for (std::size_t k = 0; k < fb.pcs.size(); k++) {
        const std::uint32_t a = fb.pcs[k];
        const insn& in = result.insns.at(a);
        const std::uint32_t next = a + in.length;
        f.labels.emplace(a, c.emit_label());

        const std::uint8_t family = in.opcode & 0xEF;
        const bool one_target = in.targets.size() == 1;
        std::uint32_t value = 0, reg = 0;
        if (in.kind == insn_kind::bad) {
            c.op1(move::mov_word, R0, imm(a));
            call_out(f, reinterpret_cast<const void*>(&undecodable), word_arg);
            return_out(f);
            continue;
        } else if (native_ops && is_plain_nop(in)) {
            go_on(f, next);
        } else if (native_ops && match_byte_load(in.text, &value, &reg)) {
            emit_byte_load(f, value, reg);
            go_on(f, next);
            native++;
        } else if (native_ops && match_bit_test(in.text, &value, &reg)) {
            emit_bit_test(f, value, reg);
            go_on(f, next);
            native++;
        } else if (native_ops && (family == 0x64 || family == 0x65) && one_target) {
            emit_equal_branch(f, in, family == 0x64, body);
            native++;
        } else if (native_ops && family == 0x6A && one_target) {
            set_pc(f, in.targets[0]);
            emit_cycle_check(f, in.targets[0]);
            take(f, in.targets[0], body);
            native++;
            continue; // an unconditional branch has no fall-through
        } else {
            emit_interpreted(f, in, body);
        }

        if (in.kind == insn_kind::jump || in.kind == insn_kind::ret)
            continue;
        if (k + 1 < fb.pcs.size() && fb.pcs[k + 1] == next)
            continue; // falls into the next instruction's code
        if (body.count(next)) {
            jump_to(f, next);
        } else {
            c.op1(move::mov_word, R0, imm(next));
            call_out(f, reinterpret_cast<const void*>(&continue_at), word_arg);
            return_out(f);
        }
    }
    f.pc_due.reset(); // every way out of the loop above stored it

    // Exit block: re-enter at the current PC's label when this function has
    // it, otherwise leave through dispatch. PC is exact here.
    const label exit = c.emit_label();
    c.op1(move::mov_word, R0, imm(number));
    call_out(f, reinterpret_cast<const void*>(&reentry_lookup), {1, signature::result::word});
    const jump none = c.cmp(cond::equal, R0, imm(0), true);
    c.ijump(reg::r0);
    c.set_label(none, c.emit_label());
    c.op1(move::mov_word, R0, imm(number));
    call_out(f, reinterpret_cast<const void*>(&leave), word_arg);
    return_out(f);

    // The yield calls: PC stored when it was put off, then one piece shared
    // by the function, which leaves 0 in R0 when the yield moved PC.
    std::vector<jump> yield_calls;
    for (const function_emitter::yield_call& y : f.yields) {
        const label call = c.emit_label();
        c.set_label(y.spent, call);
        c.set_label(y.asked, call);
        if (y.store_pc)
            set_pc(f, y.expected_pc);
        yield_calls.push_back(c.call_local());
        f.exits.push_back(c.cmp(cond::equal, R0, imm(0)));
        c.set_label(c.jmp(), y.back);
    }
    if (!yield_calls.empty()) {
        const label piece = c.emit_label();
        for (const jump& j : yield_calls)
            c.set_label(j, piece);
        c.enter_local();
        c.op1(move::mov32, R0, imm(1));
        call_out(f, reinterpret_cast<const void*>(&yield_after), {1, signature::result::u32});
        c.return_local();
    }
    for (const auto& [key, calls] : f.handler_calls)
        emit_handler_piece(f, key.first, key.second, calls, exit);

    for (const jump& j : f.exits)
        c.set_label(j, exit);
    for (const auto& [j, target] : f.pending)
        c.set_label(j, f.labels.at(target));
    return native;
}

} // namespace rec
