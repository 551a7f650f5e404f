// The V60 instruction forms: each prints its mnemonic and operands and gives
// the instruction's length and transfer flags.

#include "v60_disassembler.h"

#include "v60_disasm_tables.h"
#include "v60_disasm_text.h"

using std::uint32_t;
using std::uint8_t;
using namespace v60_disasm;

namespace {

// Prints one instruction at m_pc and returns its length ORed with the entry's transfer flags;
// operands go through decode_am with m_pc as the instruction address.
class instruction_printer {
public:
    instruction_printer(uint32_t pc, const v60_disassembler::reader& read, std::ostream& out)
        : m_pc(pc), m_read(read), m_out(out)
    {
    }

    // Returns the length and the transfer flags.
    uint32_t print(const op_t& op, uint8_t opcode)
    {
        switch (op.shape) {
        case form::none: m_out << op.name; return 1 | op.flags;
        case form::f1: return f1(op);
        // For these opcodes, bit 7 of the second byte selects the two-operand layout.
        case form::f1_f2: return m_read(m_pc + 1) & 0x80 ? f2(op) : f1(op);
        case form::f2: return f2(op);
        case form::single: return single(op, opcode);
        case form::rel8: return relative(op, 1);
        case form::rel16: return relative(op, 2);
        case form::db: return loop_branch(op);
        case form::string: return counted(op, true);
        case form::bits: return counted(op, false);
        case form::decimal: return f2(op, true);
        case form::group:    // resolved by the caller
        case form::reserved: // "$58" to "$5F"
        case form::undefined:
            break;
        }
        // Group, reserved and undefined entries print as "$" and the opcode byte, with length 1;
        // for a reserved sub-opcode the byte printed is the group's opcode.
        put(m_out, "$%02X", unsigned(opcode));
        return 1;
    }

private:
    void mnemonic(const op_t& op) { put(m_out, "%-8s", op.name); }
    uint32_t operand(uint32_t at, bool m, int size)
    {
        return v60_disassembler::decode_am(m_pc, at, m, size, m_read, m_out);
    }
    void separator() { m_out << ", "; }

    uint32_t f1(const op_t& op)
    {
        const uint8_t b2 = m_read(m_pc + 1);
        const char* reg = v60_disassembler::register_name(b2 & 0x1F);
        const bool m = b2 & 0x40;
        mnemonic(op);
        uint32_t length;
        // Bit 5 of the second byte sets the order. When it is set, the general operand comes first
        // and uses size1; otherwise the register comes first and the operand uses size2.
        if (b2 & 0x20) {
            length = operand(m_pc + 2, m, op.size1);
            separator();
            m_out << reg;
        } else {
            m_out << reg;
            separator();
            length = operand(m_pc + 2, m, op.size2);
        }
        return (2 + length) | op.flags;
    }

    // operand1, operand2; the decimal form adds a count.
    uint32_t f2(const op_t& op, bool count = false)
    {
        const uint8_t b2 = m_read(m_pc + 1);
        mnemonic(op);
        const uint32_t first = operand(m_pc + 2, b2 & 0x40, op.size1);
        separator();
        const uint32_t second = operand(m_pc + 2 + first, b2 & 0x20, op.size2);
        if (count)
            count_at(m_pc + 2 + first + second);
        // count converts to 1 when set, adding the count byte; two register operands and a count
        // give 2 + 1 + 1 + 1 = 5.
        return (2 + count + first + second) | op.flags;
    }

    uint32_t single(const op_t& op, uint8_t opcode)
    {
        mnemonic(op);
        return (1 + operand(m_pc + 1, opcode & 1, op.size1)) | op.flags;
    }

    uint32_t relative(const op_t& op, int width)
    {
        // Displacements are from the instruction's own address; at pc 0x100 an 8-bit 0xFE gives
        // target 0xFE and length 2.
        const uint32_t target = m_pc + uint32_t(read_signed(m_read, m_pc + 1, width));
        put(m_out, "%-8s%X", op.name, target);
        return (1 + width) | op.flags;
    }

    uint32_t loop_branch(const op_t& op)
    {
        const uint8_t b2 = m_read(m_pc + 1);
        // The 16-bit displacement sits after the register byte, so the instruction is always four
        // bytes long.
        const uint32_t target = m_pc + uint32_t(read_signed(m_read, m_pc + 2, 2));
        put(m_out, "%-8s%s, %X[PC]", op.name, v60_disassembler::register_name(b2 & 0x1F), target);
        return 4 | op.flags;
    }

    // operand1, count, operand2; the string form adds a second count.
    uint32_t counted(const op_t& op, bool second_count)
    {
        const uint8_t b2 = m_read(m_pc + 1);
        mnemonic(op);
        const uint32_t first = operand(m_pc + 2, b2 & 0x40, op.size1);
        count_at(m_pc + 2 + first);
        separator();
        // The second operand starts one byte later than in f2 because the count byte sits between
        // the operands.
        const uint32_t second = operand(m_pc + 3 + first, b2 & 0x20, op.size2);
        if (second_count)
            count_at(m_pc + 3 + first + second);
        return (3 + second_count + first + second) | op.flags;
    }

    // ", " and the count byte at the address.
    void count_at(uint32_t at)
    {
        separator();
        put_count(m_out, m_read(at));
    }

    uint32_t m_pc;
    const v60_disassembler::reader& m_read;
    std::ostream& m_out;
};

} // namespace

uint32_t v60_disassembler::disassemble(std::ostream& stream, uint32_t pc, const reader& read)
{
    const uint8_t opcode = read(pc);
    const op_t* op = &main_op(opcode);
    // Group opcodes are resolved here with the second byte, and the sub-tables hold no group
    // entries, so print never sees form::group.
    if (op->shape == form::group)
        op = &sub_op(opcode, read(pc + 1));
    // supported is set on every result, undefined opcodes included.
    return instruction_printer(pc, read, stream).print(*op, opcode) | supported;
}
