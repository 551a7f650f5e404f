// Geometry functions whose results the other tests only counted words of:
// the y and z rotations, the slot flattening product, the matrix from RAM,
// the matrix read-back, the slot load and the stack clear. Fed through the
// FIFO port as the V60 does; expected values from the formulas written out.
#include "board_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

using mat = std::array<float, 12>;

uint32_t f2w(float f) { return std::bit_cast<uint32_t>(f); }
float w2f(uint32_t w) { return std::bit_cast<float>(w); }
uint32_t cmd(unsigned n) { return uint32_t(n) << 23; }
const float inf = std::numeric_limits<float>::infinity();

struct tgp_port {
    std::unique_ptr<torvik> b = make_plain_board();
    tgp_port() { b->reset(); }

    void push(uint32_t w)
    {
        b->write16(0xD80000, uint16_t(w));
        b->write16(0xD80002, uint16_t(w >> 16));
    }
    void send(std::initializer_list<uint32_t> words)
    {
        for (uint32_t w : words) push(w);
    }
    uint32_t pop()
    {
        const uint32_t lo = b->read16(0xD80000);
        return lo | uint32_t(b->read16(0xD80002)) << 16;
    }
    void write_matrix(const mat& m)
    {
        push(cmd(0x07));
        for (float f : m) push(f2w(f));
    }
    // 0x11: the twelve elements in order.
    mat read_matrix()
    {
        push(cmd(0x11));
        EXPECT_EQ(b->tgp_out.words.size(), 12u);
        mat m{};
        for (float& f : m) f = w2f(pop());
        EXPECT_TRUE(b->tgp_out.words.empty());
        return m;
    }
    mat read_slot(uint32_t n)
    {
        send({cmd(0x4e), n});
        mat m{};
        for (float& f : m) f = w2f(pop());
        return m;
    }
    // TGP RAM through its address and data ports, advancing.
    void write_ram(uint16_t address, const std::vector<uint32_t>& words)
    {
        b->write16(0xD00000, uint16_t(0x8000 | address));
        for (uint32_t w : words) {
            b->write16(0xD20000, uint16_t(w));
            b->write16(0xD20002, uint16_t(w >> 16));
        }
    }
};

// Bit-for-bit comparison, NaN included.
void expect_bits(const mat& got, const mat& want, const char* what)
{
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(f2w(got[size_t(i)]), f2w(want[size_t(i)])) << what << " element " << i << ": " << got[size_t(i)]
                                                             << " want " << want[size_t(i)];
}

const mat start = {1.5f, -2.0f, 3.25f, 4.0f, 5.5f, -6.0f, 7.0f, 8.75f, -9.0f, 10.0f, 11.0f, -12.5f};

}  // namespace

// 0x15: r0' = c·r0 + s·r2, r2' = c·r2 − s·r0. 0x16: r0' = c·r0 − s·r1,
// r1' = s·r0 + c·r1. The translation never moves.
TEST(tgp_matrix, y_and_z_rotations)
{
    const float e = float(std::sin(0x2000 * M_PI / 32768.0));  // an eighth turn: c = s
    const float c30 = float(std::cos(0x1555 * M_PI / 32768.0)), s30 = float(std::sin(0x1555 * M_PI / 32768.0));
    const mat& m = start;
    const struct {
        const char* what;
        unsigned fn;
        uint32_t angle;
        mat want;
    } cases[] = {
        {"y, eighth turn", 0x15, 0x2000,
         {e * m[0] + e * m[6], e * m[1] + e * m[7], e * m[2] + e * m[8], m[3], m[4], m[5], e * m[6] - e * m[0],
          e * m[7] - e * m[1], e * m[8] - e * m[2], m[9], m[10], m[11]}},
        {"y, 0x1555", 0x15, 0x1555,
         {c30 * m[0] + s30 * m[6], c30 * m[1] + s30 * m[7], c30 * m[2] + s30 * m[8], m[3], m[4], m[5],
          c30 * m[6] - s30 * m[0], c30 * m[7] - s30 * m[1], c30 * m[8] - s30 * m[2], m[9], m[10], m[11]}},
        {"y, quarter turn is exact", 0x15, 0x4000,
         {m[6], m[7], m[8], m[3], m[4], m[5], -m[0], -m[1], -m[2], m[9], m[10], m[11]}},
        {"y, only the low 16 bits", 0x15, 0x00034000,
         {m[6], m[7], m[8], m[3], m[4], m[5], -m[0], -m[1], -m[2], m[9], m[10], m[11]}},
        {"y, half turn", 0x15, 0x8000,
         {-m[0], -m[1], -m[2], m[3], m[4], m[5], -m[6], -m[7], -m[8], m[9], m[10], m[11]}},
        {"z, eighth turn", 0x16, 0x2000,
         {e * m[0] - e * m[3], e * m[1] - e * m[4], e * m[2] - e * m[5], e * m[0] + e * m[3], e * m[1] + e * m[4],
          e * m[2] + e * m[5], m[6], m[7], m[8], m[9], m[10], m[11]}},
        {"z, 0x1555", 0x16, 0x1555,
         {c30 * m[0] - s30 * m[3], c30 * m[1] - s30 * m[4], c30 * m[2] - s30 * m[5], s30 * m[0] + c30 * m[3],
          s30 * m[1] + c30 * m[4], s30 * m[2] + c30 * m[5], m[6], m[7], m[8], m[9], m[10], m[11]}},
        {"z, minus a quarter is exact", 0x16, 0xC000,
         {m[3], m[4], m[5], -m[0], -m[1], -m[2], m[6], m[7], m[8], m[9], m[10], m[11]}},
    };
    tgp_port d;
    for (const auto& c : cases) {
        d.write_matrix(start);
        d.send({cmd(c.fn), c.angle});
        expect_bits(d.read_matrix(), c.want, c.what);
    }
    // The exact zero still multiplies: an infinite element becomes NaN.
    mat m2 = start;
    m2[0] = inf;
    d.write_matrix(m2);
    d.send({cmd(0x15), 0x4000});
    const mat got = d.read_matrix();
    EXPECT_TRUE(std::isnan(got[0])) << "0 × inf + r2";
    EXPECT_EQ(got[6], -inf) << "0 × r2 − inf";
    d.write_matrix(m2);
    d.send({cmd(0x16), 0x4000});  // r0' = 0·r0 − r1, r1' = r0 + 0·r1
    const mat got_z = d.read_matrix();
    EXPECT_TRUE(std::isnan(got_z[0]));
    EXPECT_EQ(got_z[3], inf);
}

// 0x5f: slot k = F × M for k = 0..15, F being slot k with the y of each row
// and of the translation set to 0; slots 16 to 20 stay.
TEST(tgp_matrix, flatten_multiply_of_the_slots)
{
    tgp_port d;
    auto slot_value = [](int k) {
        mat s{};
        for (int i = 0; i < 12; i++) s[size_t(i)] = float(k + 1) * 0.5f + float(i) * (i % 2 ? -1.25f : 0.75f);
        return s;
    };
    for (int k = 0; k <= 20; k++) {
        d.write_matrix(slot_value(k));
        d.send({cmd(0x4a), uint32_t(k)});
    }
    const mat M = {2.0f, 0.5f, -1.0f, 3.0f, -4.0f, 0.25f, 1.5f, 6.0f, -2.5f, 100.0f, -50.0f, 25.0f};
    d.write_matrix(M);
    d.send({cmd(0x5f)});
    for (int k = 0; k <= 20; k++) {
        const mat s = slot_value(k);
        mat want = s;
        if (k < 16) {
            const float z = 0.0f;
            // Row i of F: (s[3i], 0, s[3i+2]); translation (s[9], 0, s[11]).
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++)
                    want[size_t(3 * i + j)] = s[size_t(3 * i)] * M[size_t(j)] + z * M[size_t(3 + j)] +
                                              s[size_t(3 * i + 2)] * M[size_t(6 + j)];
            for (int j = 0; j < 3; j++)
                want[size_t(9 + j)] = s[9] * M[size_t(j)] + z * M[size_t(3 + j)] + s[11] * M[size_t(6 + j)] +
                                      M[size_t(9 + j)];
        }
        expect_bits(d.read_slot(uint32_t(k)), want, k < 16 ? "flattened slot" : "slot 16-20 untouched");
    }
    expect_bits(d.read_matrix(), M, "M itself stays");

    // The zeroed terms still multiply row r1 of M: an infinite element there
    // makes every element of that column NaN.
    tgp_port& e = d;
    e.write_matrix(start);
    e.send({cmd(0x4a), 0});
    mat Minf = M;
    Minf[4] = inf;  // r1's y
    e.write_matrix(Minf);
    e.send({cmd(0x5f)});
    const mat got = e.read_slot(0);
    for (int i : {1, 4, 7, 10}) EXPECT_TRUE(std::isnan(got[size_t(i)])) << i;
    for (int i : {0, 2, 3, 5, 6, 8, 9, 11}) EXPECT_FALSE(std::isnan(got[size_t(i)])) << i;
}

// 0x60: M = twelve RAM words from address a, bit for bit; 0x11 reads M back.
TEST(tgp_matrix, matrix_from_ram_and_read_back)
{
    tgp_port d;
    std::vector<uint32_t> words;
    for (int i = 0; i < 12; i++) words.push_back(f2w(float(i * i) - 7.5f));
    words[5] = 0x80000000;  // -0 stays -0
    words[7] = 0x00000001;  // a denormal stays itself
    d.write_ram(0x1234, {0xDEADBEEF});
    d.write_ram(0x1235, words);
    d.write_ram(0x1241, {0xCAFEF00D});
    d.send({cmd(0x60), 0x1235});
    d.push(cmd(0x11));
    std::vector<uint32_t> got;
    while (!d.b->tgp_out.words.empty()) got.push_back(d.pop());
    EXPECT_EQ(got, words);
    // Another address, another matrix; the read is of M as it is now.
    d.send({cmd(0x60), 0x1234});
    const mat m = d.read_matrix();
    EXPECT_EQ(f2w(m[0]), 0xDEADBEEFu);
    EXPECT_EQ(f2w(m[1]), words[0]);
    EXPECT_EQ(f2w(m[11]), words[10]);
}

// 0x4b: M = slot n for n up to 20; any larger word, however it would read
// as a signed number, leaves M alone.
TEST(tgp_matrix, slot_load)
{
    tgp_port d;
    d.write_matrix(start);
    d.send({cmd(0x4a), 20, cmd(0x10)});
    d.send({cmd(0x4b), 20});
    expect_bits(d.read_matrix(), start, "slot 20");
    const mat other = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2};
    d.write_matrix(other);
    d.send({cmd(0x4a), 0, cmd(0x10)});
    d.send({cmd(0x4b), 0});
    expect_bits(d.read_matrix(), other, "slot 0");
    for (uint32_t n : {21u, 0x80000000u, 0xFFFFFFFFu, 0x10000u}) {
        d.write_matrix(start);
        d.send({cmd(0x4b), n});
        expect_bits(d.read_matrix(), start, "slot number out of range");
    }
}

// 0x08: the depth goes to 0 but the entries stay; a pop at depth 0 does nothing.
TEST(tgp_matrix, stack_clear_keeps_the_entries)
{
    tgp_port d;
    const mat a = start;
    mat b2 = start;
    b2[9] = 77.0f;
    d.write_matrix(a);
    d.push(cmd(0x05));
    d.write_matrix(b2);
    d.push(cmd(0x05));
    ASSERT_EQ(d.b->tgp_stack_depth, 2);
    d.push(cmd(0x08));
    EXPECT_EQ(d.b->tgp_stack_depth, 0);
    d.send({cmd(0x10), cmd(0x06)});
    const mat id = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    expect_bits(d.read_matrix(), id, "a pop after the clear restores nothing");
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(d.b->tgp_stack[0][i], a[size_t(i)]) << i;
        EXPECT_EQ(d.b->tgp_stack[1][i], b2[size_t(i)]) << i;
    }
    // The next push starts again at the bottom.
    d.push(cmd(0x05));
    EXPECT_EQ(d.b->tgp_stack_depth, 1);
    expect_bits(mat(std::to_array(d.b->tgp_stack[0])), id, "entry 0 overwritten");
    EXPECT_EQ(d.b->tgp_stack[1][9], 77.0f);
}
