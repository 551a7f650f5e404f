/*
 * Checks the operand and instruction encoders: each operand helper yields the bytes of one operand
 * field plus an m bit, the format and layout builders join an opcode, a second byte and those
 * fields, and assembly collects bytes, records labels and fills branch displacements when finish
 * runs. Inputs that cannot be encoded throw std::invalid_argument, some at once and some at
 * finish.
 */
#include "v60_assembly.h"
#include "v60_encoder.h"

#include <gtest/gtest.h>

namespace {

using namespace v60_asm;

// One operand helper call with the field bytes and m bit it must yield.
struct field_case {
	const char *name;
	operand op;
	bytes field;
	bool m;
};

// The low five bits of the first field byte name the register (Disp16[SP] is 0x20|31, [FP] is
// 0x60|30), displacements and addresses follow little-endian, and indexed forms begin with 0xC0
// plus the index register before the inner field.
const field_case field_cases[] = {
	{"Disp8[R3]", disp_r(3, -2, 8), {0x03, 0xFE}, false},
	{"Disp16[SP]", disp_r(31, 0x1234, 16), {0x3F, 0x34, 0x12}, false},
	{"Disp32[R0]", disp_r(0, 0x12345678, 32), {0x40, 0x78, 0x56, 0x34, 0x12}, false},
	{"[FP]", reg_indirect(30), {0x7E}, false},
	{"[Disp16[R1]]", disp_indirect_r(1, 2, 16), {0xA1, 0x02, 0x00}, false},
	{"Disp8[Disp8[R2]]", dbl_disp_r(2, 1, 2, 8), {0x02, 0x01, 0x02}, true},
	{"R7", reg(7), {0x67}, true},
	{"[R7+]", autoinc(7), {0x87}, true},
	{"[-R7]", autodec(7), {0xA7}, true},
	{"Disp8[R1](R2)", disp_r_indexed(1, 2, 4, 8), {0xC2, 0x01, 0x04}, true},
	{"[R1](R2)", reg_indirect_indexed(1, 2), {0xC2, 0x61}, true},
	{"[Disp32[R1]](R2)", disp_indirect_r_indexed(1, 2, 1, 32), {0xC2, 0xC1, 1, 0, 0, 0}, true},
	{"#15", imm_quick(15), {0xEF}, false},
	{"Disp8[PC]", disp_pc(5, 8), {0xF0, 0x05}, false},
	{"direct", direct(0xAABBCC), {0xF3, 0xCC, 0xBB, 0xAA, 0x00}, false},
	{"#halfword", imm(0xBEEF, 1), {0xF4, 0xEF, 0xBE}, false},
	{"[Disp16[PC]]", disp_indirect_pc(-1, 16), {0xF9, 0xFF, 0xFF}, false},
	{"[direct]", direct_deferred(0x10), {0xFB, 0x10, 0, 0, 0}, false},
	{"Disp32[Disp32[PC]]", dbl_disp_pc(1, 2, 32), {0xFE, 1, 0, 0, 0, 2, 0, 0, 0}, false},
	{"Disp16[PC](R4)", disp_pc_indexed(4, 0x100, 16), {0xC4, 0xF1, 0x00, 0x01}, true},
	{"direct(R4)", direct_indexed(4, 0x20), {0xC4, 0xF3, 0x20, 0, 0, 0}, true},
	{"[Disp8[PC]](R4)", disp_indirect_pc_indexed(4, 8, 8), {0xC4, 0xF8, 0x08}, true},
	{"[direct](R4)", direct_deferred_indexed(4, 0x20), {0xC4, 0xFB, 0x20, 0, 0, 0}, true},
};

TEST(v60_encoder, fields)
{
	for (const field_case &f : field_cases) {
		SCOPED_TRACE(f.name);
		EXPECT_EQ(f.op.field, f.field);
		EXPECT_EQ(f.op.m, f.m);
	}
}

TEST(v60_encoder, formats)
{
	// add.w R3, [R1+]: format I, register first (d = 0), field m = 1.
	EXPECT_EQ(format1(0x84, 3, false, autoinc(1)), (bytes{0x84, 0x43, 0x81}));
	// mov.w Disp8[R2], R5: register second (d = 1), field m = 0.
	EXPECT_EQ(format1(0x2D, 5, true, disp_r(2, 8, 8)), (bytes{0x2D, 0x25, 0x02, 0x08}));
	// The second byte carries operand 1's m in bit 6 and operand 2's in bit 5, here over 0x80: #1
	// then R4 give 0xA0, R1 then Disp8[R2] give 0xC0.
	EXPECT_EQ(format2(0x2D, imm_quick(1), reg(4)), (bytes{0x2D, 0xA0, 0xE1, 0x64}));
	EXPECT_EQ(format2(0x2D, reg(1), disp_r(2, 3, 8)), (bytes{0x2D, 0xC0, 0x61, 0x02, 0x03}));
	// The builder sets the opcode's low bit for R2 and clears it for [R2].
	EXPECT_EQ(format3(0xF4, reg(2)), (bytes{0xF5, 0x62}));
	EXPECT_EQ(format3(0xF5, reg_indirect(2)), (bytes{0xF4, 0x62}));
	EXPECT_EQ(single(0xCD), (bytes{0xCD}));
	EXPECT_EQ(branch8(0x6A, -2), (bytes{0x6A, 0xFE}));
	EXPECT_EQ(branch16(0x7A, -0x8000), (bytes{0x7A, 0x00, 0x80}));
	// The count 5 lands in the top three bits of the second byte and register 3 in the low five:
	// 0xA0|3 is 0xA3.
	EXPECT_EQ(decrement_branch(0xC6, 5, 3, -4), (bytes{0xC6, 0xA3, 0xFC, 0xFF}));
	EXPECT_EQ(two_fields(0x5C, 0x18, reg(1), reg(2)), (bytes{0x5C, 0x78, 0x61, 0x62}));
	// A length in register 3 is coded 0x80|3, a constant length as itself.
	EXPECT_EQ(layout_a(0x58, 0x08, reg_indirect(1), 4, reg_indirect(2), len_reg(3)),
		  (bytes{0x58, 0x08, 0x61, 0x04, 0x62, 0x83}));
	EXPECT_EQ(layout_b2(0x5D, 0x09, reg(1), 8, reg(2)), (bytes{0x5D, 0x69, 0x61, 0x08, 0x62}));
	EXPECT_EQ(layout_c(0x59, 0x00, reg(1), reg_indirect(2), 0), (bytes{0x59, 0x40, 0x61, 0x62, 0x00}));
	EXPECT_EQ(join({single(0xCD), branch8(0x6A, 0)}), (bytes{0xCD, 0x6A, 0x00}));
}

// A register number of 32, a quick immediate of 16, a 12-bit displacement and an immediate size
// code of 3 are each out of range.
TEST(v60_encoder, refuses_what_cannot_be_encoded)
{
	EXPECT_THROW(reg(32), std::invalid_argument);
	EXPECT_THROW(imm_quick(16), std::invalid_argument);
	EXPECT_THROW(disp_r(1, 0, 12), std::invalid_argument);
	EXPECT_THROW(imm(0, 3), std::invalid_argument);
}

// Branches count from their own opcode byte, to labels on either side.
TEST(v60_encoder, assembly_fills_branches_to_labels_before_and_after)
{
	assembly a(0x200000);
	a.label("top");
	a.add(single(0xCD));
	a.branch(0x74, "out");  // at offset 1
	a.add(single(0xCD));
	a.branch(0x7A, "top");  // at offset 5
	a.label("out");
	EXPECT_EQ(a.here(), 0x200008u);
	// finish fills each branch with label offset minus its own offset: 8-1=7, and 0-5=-5 as
	// 0xFFFB.
	EXPECT_EQ(a.finish(), (bytes{0xCD, 0x74, 0x07, 0x00, 0xCD, 0x7A, 0xFB, 0xFF}));
}

TEST(v60_encoder, assembly_refuses_labels_it_cannot_reach)
{
	assembly missing(0);
	missing.branch(0x7A, "nowhere");
	EXPECT_THROW(missing.finish(), std::invalid_argument);

	assembly twice(0);
	twice.label("here");
	EXPECT_THROW(twice.label("here"), std::invalid_argument);

	// The label lands at 3+0x8000, beyond the 16-bit displacement range, so finish throws.
	assembly far(0);
	far.branch(0x7A, "far");
	far.add(bytes(0x8000, 0xCD));
	far.label("far");
	EXPECT_THROW(far.finish(), std::invalid_argument);

	// branch refuses 0x6A at once, the opcode branch8 takes with an 8-bit displacement.
	assembly short_form(0);
	EXPECT_THROW(short_form.branch(0x6A, "x"), std::invalid_argument);
}

} // namespace
