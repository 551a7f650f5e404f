// The disassembler and the interpreter must agree on how long every
// instruction is: the analyser walks code by the disassembler's lengths and
// the generated code resumes the interpreter by them.
#include "v60_cpu.h"
#include "v60_disassembler.h"
#include "v60_encoder.h"
#include "v60_test_buses.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace v60_asm;

// Load address for every instruction under test. Register-based operands point at 0x4000 and
// above, well clear of it.
constexpr uint32_t code = 0x1000;

// One opcode of the format I/II table, with the size code that picks the immediate width in
// sources().
struct opcode_t {
    uint8_t opcode;
    int size;  // immediate size code of the source: 0 byte, 1 halfword, 2 word; -1 none
    const char* name;
    bool format1_only = false;  // the exchanges exist only with a register operand
};

// Two-operand instructions whose PC simply moves past them.
const opcode_t format12[] = {
    {0x09, 0, "mov.b"},   {0x0A, 0, "movs.bh"}, {0x0B, 0, "movz.bh"}, {0x0C, 0, "movs.bw"},
    {0x0D, 0, "movz.bw"}, {0x1B, 1, "mov.h"},   {0x1C, 1, "movs.hw"}, {0x1D, 1, "movz.hw"},
    {0x2D, 2, "mov.w"},   {0x38, 0, "not.b"},   {0x39, 0, "neg.b"},   {0x3A, 1, "not.h"},
    {0x3B, 1, "neg.h"},   {0x3C, 2, "not.w"},   {0x3D, 2, "neg.w"},   {0x41, -1, "xch.b", true},
    {0x43, -1, "xch.h", true},  {0x45, -1, "xch.w", true},  {0x40, -1, "movea.b"}, {0x44, -1, "movea.w"},
    {0x80, 0, "add.b"},   {0x81, 0, "mul.b"},   {0x82, 1, "add.h"},   {0x84, 2, "add.w"},
    {0x88, 0, "or.b"},    {0x89, 0, "rot.b"},   {0x8C, 2, "or.w"},    {0x90, 0, "addc.b"},
    {0x91, 0, "mulu.b"},  {0x98, 0, "subc.b"},  {0x99, 0, "rotc.b"},  {0xA0, 0, "and.b"},
    {0xA1, 0, "div.b"},   {0xA5, 2, "div.w"},   {0xA8, 0, "sub.b"},   {0xA9, 0, "shl.b"},
    {0xAD, 0, "shl.w"},   {0xB0, 0, "xor.b"},   {0xB3, 1, "divu.h"},  {0xB8, 0, "cmp.b"},
    {0xB9, 0, "sha.b"},   {0xBC, 2, "cmp.w"},   {0x50, 0, "rem.b"},   {0x55, 2, "remu.w"},
};

// Sources in every mode family, and destinations that can be written.
std::vector<std::pair<const char*, operand>> sources(int size) {
    // Source and destination modes use different registers, 3–7 here and 8–11 there, so an
    // auto-increment source and a destination never share a register.
    std::vector<std::pair<const char*, operand>> s = {
        {"R", reg(3)},
        {"Disp8[R]", disp_r(4, -8, 8)},
        {"Disp16[R]", disp_r(4, 0x1234, 16)},
        {"Disp32[R]", disp_r(4, 0x20000, 32)},
        {"[R]", reg_indirect(5)},
        {"[R+]", autoinc(6)},
        {"[-R]", autodec(7)},
        {"[Disp8[R]]", disp_indirect_r(4, 16, 8)},
        {"[Disp32[R]]", disp_indirect_r(4, 16, 32)},
        {"Disp2[Disp1[R]]", dbl_disp_r(4, 16, 8, 8)},
        {"Disp16[R](X)", disp_r_indexed(4, 2, 0x100, 16)},
        {"[R](X)", reg_indirect_indexed(5, 2)},
        {"[Disp8[R]](X)", disp_indirect_r_indexed(4, 2, 8, 8)},
        {"Disp16[PC]", disp_pc(0x400, 16)},
        {"/addr", direct(0x8000)},
        {"[/addr]", direct_deferred(0x8000)},
        {"[Disp8[PC]]", disp_indirect_pc(0x40, 8)},
        {"Disp2[Disp1[PC]]", dbl_disp_pc(0x40, 4, 16)},
        {"Disp8[PC](X)", disp_pc_indexed(2, 0x20, 8)},
        {"/addr(X)", direct_indexed(2, 0x8000)},
        {"[/addr](X)", direct_deferred_indexed(2, 0x8000)},
    };
    // Only sized sources get the quick and full immediates. Exchanges, movea and the float tests
    // pass -1. The value is masked to the width, so size 1 gives 0x5678.
    if (size >= 0) {
        s.push_back({"#quick", imm_quick(5)});
        s.push_back({"#imm", imm(0x12345678u & (size == 0 ? 0xFF : size == 1 ? 0xFFFF : 0xFFFFFFFF), size)});
    }
    return s;
}

// Writable destinations only: no immediates and no PC-relative modes.
std::vector<std::pair<const char*, operand>> destinations() {
    return {
        {"R", reg(8)},
        {"Disp16[R]", disp_r(9, 0x80, 16)},
        {"[R]", reg_indirect(9)},
        {"[R+]", autoinc(10)},
        {"[-R]", autodec(11)},
        {"Disp32[R](X)", disp_r_indexed(9, 2, 0x10, 32)},
        {"/addr", direct(0x9000)},
        {"[/addr](X)", direct_deferred_indexed(2, 0x9000)},
    };
}

// One bus and one CPU, reset once and reused for every encoding. lengths() reloads the bytes,
// registers and PC before each step.
struct checker {
    v60_flat_bus bus;
    v60_cpu cpu{bus};

    checker() { cpu.reset(); }

    // Runs the instruction on the interpreter and returns how far PC moved,
    // and the disassembler's length for the same bytes.
    std::pair<uint32_t, uint32_t> lengths(const bytes& insn) {
        bus.load(code, insn);
        // Registers are reset on every run, so auto-increments and results from an earlier
        // instruction cannot move later addresses.
        for (int r = 0; r < 29; r++) cpu.m_reg[r] = 0x4000 + 0x100 * uint32_t(r);
        cpu.m_reg[2] = 2;  // the index register
        cpu.m_reg[3] = 7;  // a small non-zero source, so divides do not trap
        cpu.pc() = code;
        cpu.step();
        // Every opcode under test moves PC past itself, so the distance stepped equals the bytes
        // consumed.
        const uint32_t moved = cpu.pc() - code;
        v60_disassembler d;
        std::ostringstream text;
        const uint32_t result = d.disassemble(text, code, [&](uint32_t a) { return bus.peek8(a); });
        // The result also carries transfer flags above the length, so they are masked off before
        // comparing.
        return {moved, result & v60_disassembler::length_mask};
    }
};

}  // namespace

TEST(disasm_length, format_i_and_ii_agree_with_the_interpreter) {
    checker c;
    int checked = 0;
    for (const auto& op : format12) {
        for (const auto& [sname, src] : sources(op.size)) {
            for (const auto& [dname, dst] : destinations()) {
                const bool src_is_reg = std::string(sname) == "R";
                const bool dst_is_reg = std::string(dname) == "R";
                std::vector<bytes> forms;
                if (src_is_reg) forms.push_back(format1(op.opcode, 3, false, dst));
                if (dst_is_reg) forms.push_back(format1(op.opcode, 8, true, src));
                if (!op.format1_only) forms.push_back(format2(op.opcode, src, dst));
                for (const auto& insn : forms) {
                    const auto [moved, length] = c.lengths(insn);
                    EXPECT_EQ(moved, length) << op.name << " " << sname << ", " << dname;
                    EXPECT_EQ(length, insn.size()) << op.name << " " << sname << ", " << dname;
                    checked++;
                }
            }
        }
    }
    // The minimum count guards against the loops silently shrinking, for example if sources() lost
    // its modes.
    EXPECT_GT(checked, 8000);
}

// Single-operand opcodes go through format3 with each writable destination. The float group shares
// opcode 0x5C, with the operation chosen by the sub-op byte, and uses sources(-1) because its
// tests take no immediates.
TEST(disasm_length, single_operand_and_float_forms_agree_with_the_interpreter) {
    checker c;
    const struct {
        uint8_t opcode;
        const char* name;
    } singles[] = {{0xD8, "inc.b"}, {0xDA, "inc.h"}, {0xDC, "inc.w"}, {0xD0, "dec.b"},
                   {0xD4, "dec.w"}, {0xF0, "test.b"}, {0xF4, "test.w"}, {0xEE, "push"},
                   {0xE6, "pop"},   {0xF6, "getpsw"}};
    for (const auto& s : singles) {
        for (const auto& [dname, dst] : destinations()) {
            const bytes insn = format3(s.opcode, dst);
            const auto [moved, length] = c.lengths(insn);
            EXPECT_EQ(moved, length) << s.name << " " << dname;
            EXPECT_EQ(length, insn.size()) << s.name << " " << dname;
        }
    }
    const struct {
        uint8_t subop;
        const char* name;
    } floats[] = {{0x08, "movf.s"}, {0x09, "negf.s"}, {0x0A, "absf.s"}, {0x18, "addf.s"},
                  {0x19, "subf.s"}, {0x1A, "mulf.s"}, {0x00, "cmpf.s"}};
    for (const auto& f : floats) {
        for (const auto& [sname, src] : sources(-1)) {
            for (const auto& [dname, dst] : destinations()) {
                const bytes insn = two_fields(0x5C, f.subop, src, dst);
                const auto [moved, length] = c.lengths(insn);
                EXPECT_EQ(moved, length) << f.name << " " << sname << ", " << dname;
                EXPECT_EQ(length, insn.size()) << f.name << " " << sname << ", " << dname;
            }
        }
    }
}
