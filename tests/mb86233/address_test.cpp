// The address units, and the address spaces each transfer form reads and
// writes, in order.
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "mb86233_asm.h"
#include "mb86233_fake_bus.h"

using namespace mb86233_asm;
using ak = mb86233_fake_bus::access_kind;
using access_t = mb86233_fake_bus::access_t;

namespace {

// Describes one case. The base goes in m_ar[unit] and the index in m_ar[unit + 2]. modulo_exp is
// written to reg::modulo, and inc is the unit's increment. address is the expected result of
// address(), and index_after is the expected index once post_modify() has run.
struct address_row {
    int unit;
    uint16_t field;
    uint16_t base, index;
    uint8_t modulo_exp;
    uint16_t inc;
    uint16_t address;
    uint16_t index_after;
};

// For example, offset(0x05) on base 0x100 and index 0x20 gives 0x100 + 0x20 + 5 = 0x125. On base
// 0xFFFF with index 2, offset(0x7F) gives 0x10080, which is cut to 16 bits as 0x80. An offset_inc
// with increment 0xFFFF takes index 0x10 to 0x0F.
const address_row address_rows[] = {
    // unit field                              base    index   mod inc     address index after
    {0, direct(0x45),                          0x100,  0x20,   0,  1,      0x45,   0x20},
    {1, direct(0x7F),                          0x100,  0x20,   0,  1,      0x7F,   0x20},
    {0, offset(0x05),                          0x100,  0x20,   0,  1,      0x125,  0x20},
    {1, offset(0x7F),                          0xFFFF, 0x02,   0,  1,      0x80,   0x02},   // 16-bit wrap
    {0, offset_inc(0x05),                      0x100,  0x20,   0,  3,      0x125,  0x23},
    {1, offset_inc(0x00),                      0x200,  0x10,   0,  0xFFFF, 0x210,  0x0F},
    {0, indirect(ind::base_index, 0),          0x100,  0x20,   0,  1,      0x120,  0x20},
    {0, indirect(ind::base_index, 15),         0x100,  0x20,   0,  1,      0x120,  0x2F},
    {1, indirect(ind::base_index, -16),        0x100,  0x20,   0,  1,      0x120,  0x10},
    {0, indirect(ind::index, -1),              0x100,  0x00,   0,  1,      0x000,  0xFFFF},
    {0, indirect(ind::modulo_base, 1),         0x100,  0x1F,   3,  1,      0x11F,  0x20},
    {1, indirect(ind::modulo_base, 1),         0x100,  0x47,   3,  1,      0x107,  0x48},
    {0, indirect(ind::modulo, 2),              0x100,  0x3FF,  0,  1,      0x007,  0x401},
    {1, indirect(ind::modulo, 0),              0x100,  0x3FF,  7,  1,      0x3FF,  0x3FF},
};

TEST(mb86233_address, table)
{
    // A fresh rig for each row means one row's registers can't leak into the next.
    for (const address_row &row : address_rows) {
        SCOPED_TRACE(testing::Message() << "unit " << row.unit << " field " << std::hex << row.field);
        mb86233_rig rig;
        mb86233_cpu &c = rig.cpu;
        // Filler values (0x7777, 0x6666, 0x5555) make a read of the wrong unit or the wrong
        // increment show up as a wrong address.
        c.m_ar[0] = c.m_ar[1] = 0x7777;
        c.m_ar[2] = c.m_ar[3] = 0x6666;
        c.m_ar[row.unit] = row.base;
        c.m_ar[row.unit + 2] = row.index;
        c.write_reg(reg::modulo, row.modulo_exp);
        c.m_inc1 = c.m_inc2 = 0x5555;
        (row.unit == 0 ? c.m_inc1 : c.m_inc2) = row.inc;

        // address() leaves the index unchanged, and post_modify() then applies the change. Neither
        // call ever touches the base.
        EXPECT_EQ(c.address(row.unit, row.field), row.address);
        c.post_modify(row.unit, row.field);
        EXPECT_EQ(c.m_ar[row.unit + 2], row.index_after);
        EXPECT_EQ(c.m_ar[row.unit], row.base);
        EXPECT_EQ(c.m_ar[(row.unit ^ 1) + 2], 0x6666);  // the other unit is left alone
    }
}

// Which spaces each form of types 0x00 and 0x07 touches, with the second
// data RAM at + 512 and the program word loads through unit 1.
struct form_row {
    // The fields are the form's name, the instruction word, the bus accesses it should make in
    // order, and the A and B registers expected afterwards.
    const char *what;
    uint32_t word;
    std::vector<access_t> accesses;
    uint32_t a, b;  // A and B afterwards
};

TEST(mb86233_address, transfer_forms)
{
    // r0 = 0x10, r2 = 1 (unit 1); r1 = 0x20, r3 = 2 (unit 2).
    const uint16_t f1 = offset(3);  // unit 1: 0x14, unit 2: 0x25
    // On unit 2, 0x20 + 2 + 4 gives 0x26.
    const uint16_t f2 = offset(4);  // unit 2: 0x26
    // The memory fills make every value name its source: 0xD014 is data RAM at 0x14, 0xE026 is
    // port 0x26 and 0xF014 is program word 0x14. Unhandled subops must make no access and leave A
    // and B unchanged.
    const form_row rows[] = {
        {"lab ram, port", lab(alu::none, lab_from::ram_port, f1, f2),
         {{ak::data_read, 0x14, 0xD014}, {ak::io_read, 0x26, 0xE026}}, 0xD014, 0xE026},
        {"lab ram, ram b", lab(alu::none, lab_from::ram_ram_b, f1, f2),
         {{ak::data_read, 0x14, 0xD014}, {ak::data_read, 0x226, 0xD226}}, 0xD014, 0xD226},
        {"lab ram b, ram", lab(alu::none, lab_from::ram_b_ram, f1, f2),
         {{ak::data_read, 0x214, 0xD214}, {ak::data_read, 0x26, 0xD026}}, 0xD214, 0xD026},
        {"mov ram to port", mov(alu::none, mov_kind::ram_to_port, f1, f2),
         {{ak::data_read, 0x14, 0xD014}, {ak::io_write, 0x26, 0xD014}}, 0xA, 0xB},
        {"mov port to ram", mov(alu::none, mov_kind::port_to_ram, f1, f2),
         {{ak::io_read, 0x14, 0xE014}, {ak::data_write, 0x26, 0xE014}}, 0xA, 0xB},
        {"mov ram to ram b", mov(alu::none, mov_kind::ram_to_ram_b, f1, f2),
         {{ak::data_read, 0x14, 0xD014}, {ak::data_write, 0x226, 0xD014}}, 0xA, 0xB},
        {"mov ram b to ram", mov(alu::none, mov_kind::ram_b_to_ram, f1, f2),
         {{ak::data_read, 0x214, 0xD214}, {ak::data_write, 0x26, 0xD214}}, 0xA, 0xB},
        {"mov program to ram", mov(alu::none, mov_kind::program_to_ram, f1, f2),
         {{ak::data_write, 0x26, 0xF014}}, 0xA, 0xB},
        {"register to ram", mov_reg(alu::none, mov_reg_kind::reg_to_ram, reg::a, f1),
         {{ak::data_write, 0x25, 0xA}}, 0xA, 0xB},
        {"register to port", mov_reg(alu::none, mov_reg_kind::reg_to_port, reg::b, f1),
         {{ak::io_write, 0x25, 0xB}}, 0xA, 0xB},
        {"ram b to register", mov_reg(alu::none, mov_reg_kind::ram_b_to_reg, reg::a, f1),
         {{ak::data_read, 0x225, 0xD225}}, 0xD225, 0xB},
        {"ram to register", mov_reg(alu::none, mov_reg_kind::ram_to_reg, reg::b, f1),
         {{ak::data_read, 0x25, 0xD025}}, 0xA, 0xD025},
        {"port to register", mov_reg(alu::none, mov_reg_kind::port_to_reg, reg::a, f1),
         {{ak::io_read, 0x25, 0xE025}}, 0xE025, 0xB},
        {"program to register", mov_reg(alu::none, mov_reg_kind::program_to_reg, reg::b, f1),
         {}, 0xA, 0xF014},
        {"register to register", mov_reg(alu::none, mov_reg_kind::reg_to_reg, reg::a, reg::b),
         {}, 0xB, 0xB},
        {"unhandled lab subop", lab(alu::none, 2, f1, f2), {}, 0xA, 0xB},
        {"unhandled mov subop", mov(alu::none, 6, f1, f2), {}, 0xA, 0xB},
        {"unhandled mov reg subop", mov_reg(alu::none, 7, reg::a, f1), {}, 0xA, 0xB},
    };
    for (const form_row &row : rows) {
        SCOPED_TRACE(row.what);
        mb86233_rig rig;
        // The program fill starts at 0x10, clear of the instruction word loaded at address 0
        // below.
        for (unsigned i = 0; i < 0x400; i++) {
            rig.bus.data[i] = 0xD000 + i;
            rig.bus.ports[i] = 0xE000 + i;
            rig.bus.program[0x10 + i] = 0xF010 + i;
        }
        rig.bus.load({row.word});
        // Recording starts just before the run, so the log holds only the instruction's own
        // accesses.
        rig.bus.record = true;
        mb86233_cpu &c = rig.cpu;
        c.m_ar[0] = 0x10;
        c.m_ar[2] = 1;
        c.m_ar[1] = 0x20;
        c.m_ar[3] = 2;
        c.m_a = 0xA;
        c.m_b = 0xB;
        // Every form, the unhandled ones included, runs as one instruction and leaves the PC at 1.
        EXPECT_EQ(rig.run(1), 1);
        EXPECT_EQ(rig.bus.accesses, row.accesses);
        EXPECT_EQ(c.m_a, row.a);
        EXPECT_EQ(c.m_b, row.b);
        EXPECT_EQ(c.m_pc, 1);
    }
}

// Post-modify happens once per completed run, on the unit the form names.
TEST(mb86233_address, post_modify_follows_the_form)
{
    mb86233_rig rig;
    // With increments 10 and 100, the four instructions trace to these values: unit 1's index
    // becomes 0 + 10, then 15, stays 15, then 18; unit 2's index becomes 0 - 2, then + 100, then +
    // 3, then stays.
    rig.bus.load({
        lab(alu::none, lab_from::ram_port, offset_inc(0), indirect(ind::index, -2)),
        mov(alu::none, mov_kind::ram_to_ram_b, indirect(ind::index, 5), offset_inc(0)),
        mov_reg(alu::none, mov_reg_kind::ram_to_reg, reg::a, indirect(ind::index, 3)),
        mov_reg(alu::none, mov_reg_kind::program_to_reg, reg::a, indirect(ind::index, 3)),
    });
    mb86233_cpu &c = rig.cpu;
    c.m_inc1 = 10;
    c.m_inc2 = 100;
    rig.run(1);
    EXPECT_EQ(c.m_ar[2], 10);
    // 0 minus 2 wraps to 0xFFFE in 16 bits.
    EXPECT_EQ(c.m_ar[3], 0xFFFE);
    rig.run(1);
    EXPECT_EQ(c.m_ar[2], 15);
    // 0xFFFE plus 100 wraps to 98.
    EXPECT_EQ(c.m_ar[3], 98);
    rig.run(1);  // through F1 but on unit 2
    EXPECT_EQ(c.m_ar[2], 15);
    EXPECT_EQ(c.m_ar[3], 101);
    rig.run(1);  // program words go through unit 1
    EXPECT_EQ(c.m_ar[2], 18);
    EXPECT_EQ(c.m_ar[3], 101);
}

} // namespace
