// The table ports on synthetic tables whose words show the index read.
#include "tgp_lle_fixture.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using tgp_lle = torvik::tgp_lle;
constexpr uint32_t sign = 0x80000000u;

struct tgp_lle_synthetic : testing::Test {
    std::vector<uint8_t> bytes = synthetic_tables();
    tgp_lle::table_view t{bytes.data(), bytes.size() / 4};
};

uint32_t f2w(float f) { return std::bit_cast<uint32_t>(f); }

// The table word at `index` with its exponent replaced, as the reciprocal
// and inverse square root ports give it.
uint32_t with_exp(uint32_t index, uint32_t exp) { return (table_word(index) & 0x807FFFFF) | exp << 23; }

}  // namespace

TEST_F(tgp_lle_synthetic, sine_and_cosine_quadrants) {
    struct row {
        uint16_t port;
        uint32_t arg;
        uint32_t index;
        bool flipped;
    };
    const row rows[] = {
        {32, 0x0000, 0x0000, false},  // sin 0
        {32, 0x2345, 0x2345, false},
        {32, 0x3FFF, 0x3FFF, false},
        {32, 0x4000, 0x3FFF, false},  // second quadrant: index 0 reads the last word
        {32, 0x4001, 0x3FFF, false},
        {32, 0x4002, 0x3FFE, false},
        {32, 0x7FFF, 0x0001, false},
        {32, 0x8000, 0x0000, true},   // lower half: sign inverted
        {32, 0xC000, 0x3FFF, true},
        {32, 0xFFFF, 0x0001, true},
        {32, 0x12345, 0x2345, false}, // bits above 15 ignored
        {33, 0x0000, 0x3FFF, false},  // cos 0
        {33, 0x4000, 0x0000, true},   // cos of a quarter turn: -0 side
        {34, 0x0000, 0x0000, true},
        {35, 0x0000, 0x3FFF, true},
        {35, 0x4000, 0x0000, false},  // wraps to a whole turn
        {35, 0xFFFFFFFF, 0x3FFF, true},  // 0xC000 + arg wraps in 32 bits to 0xBFFF
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "port " << r.port << " arg " << std::hex << r.arg);
        EXPECT_EQ(tgp_lle::table_sincos(t, r.port, r.arg), table_word(r.index) ^ (r.flipped ? sign : 0));
    }
}

TEST_F(tgp_lle_synthetic, arctangent_index_and_octants) {
    // Index: bits 14 and 15 of the fourth operand select the last word.
    const struct {
        uint32_t d, index;
    } index_rows[] = {{0, 0x4000}, {0x1234, 0x5234}, {0x3FFF, 0x7FFF}, {0x4000, 0x7FFF},
                      {0x8001, 0x7FFF}, {0x10005, 0x4005}};
    for (const auto& r : index_rows) {
        const uint32_t args[4] = {0, 0, 0, r.d};
        EXPECT_EQ(tgp_lle::table_atan(t, args), r.index) << std::hex << r.d;
    }

    // Octants: d = 0x123 reads the word with low half 0x4123, high 0xBEDD.
    const uint32_t lo = 0x4123, hi = 0xBEDD;
    const struct {
        bool s0, s1, s2;
        uint32_t expected;
    } octants[] = {
        {0, 0, 0, lo},
        {1, 0, 0, (hi + 0x8000) & 0xFFFF},
        {0, 1, 0, hi},
        {1, 1, 0, lo + 0x8000},
        {0, 0, 1, (hi + 0x4000) & 0xFFFF},
        {1, 0, 1, lo + 0x4000},
        {0, 1, 1, (lo + 0xC000) & 0xFFFF},
        {1, 1, 1, (hi + 0xC000) & 0xFFFF},
    };
    for (const auto& r : octants) {
        const uint32_t args[4] = {r.s0 ? sign | 5 : 5, r.s1 ? 0xFFFFFFFF : 0x7FFFFFFF, r.s2 ? sign : 0, 0x123};
        EXPECT_EQ(tgp_lle::table_atan(t, args), r.expected) << r.s0 << r.s1 << r.s2;
    }
}

TEST(tgp_lle_tables, arctangent_corrections_from_the_word_itself) {
    // One-word tables at 0x4000: each row's word, and its two halves after
    // the corrections (low half read with all signs clear, high half with
    // only sign0 set, which also adds 0x8000).
    const struct {
        const char* what;
        uint32_t word, lo, hi;
    } rows[] = {
        {"no correction", 0xC0004000, 0x4000, 0xC000},
        {"bit 0, nibble E: low - 1", 0x0001000E, 0x000D, 0x0001},
        {"bit 0, other nibble: high - 1", 0x00010000, 0x0000, 0x0000},
        {"bit 4, nibble E: low - 0x10", 0x001000E0, 0x00D0, 0x0010},
        {"bit 4, other nibble: high - 0x10", 0x00100000, 0x0000, 0x0000},
        {"bit 8, nibble E: low - 0x100", 0x01000E00, 0x0D00, 0x0100},
        {"bit 8, other nibble: high - 0x100", 0x01000000, 0x0000, 0x0000},
        // s = 0x1001F sets bits 0 and 4 once, before either correction.
        {"two corrections from one sum", 0x0001001E, 0x001D, 0xFFF1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint8_t> bytes(0x4001 * 4);
        for (int k = 0; k < 4; k++) bytes[0x4000 * 4 + k] = uint8_t(r.word >> (8 * k));
        const tgp_lle::table_view t{bytes.data(), 0x4001};
        const uint32_t low_args[4] = {0, 0, 0, 0};
        const uint32_t high_args[4] = {sign, 0, 0, 0};
        EXPECT_EQ(tgp_lle::table_atan(t, low_args), r.lo);
        EXPECT_EQ(tgp_lle::table_atan(t, high_args), (r.hi + 0x8000) & 0xFFFF);
    }
}

TEST_F(tgp_lle_synthetic, reciprocal_pairs_and_exponents) {
    const struct {
        const char* what;
        uint32_t x, index, exp;
        bool flipped;
    } rows[] = {
        {"1.0", f2w(1.0f), 0x8000, 127, false},
        {"1.5", f2w(1.5f), 0xA000, 127, false},
        {"4.0", f2w(4.0f), 0x8000, 125, false},
        {"-2.0 flips the sign", f2w(-2.0f), 0x8000, 126, true},
        {"top mantissa bits all set", 0x3FFFFFFF, 0xBFFE, 127, false},
        {"bit 9 of the mantissa picks nothing", 0x3F800200, 0x8000, 127, false},
        {"bit 10 picks the next pair", 0x3F800400, 0x8002, 127, false},
        {"exponent 0", 0x00000001, 0x8000, 254, false},
        {"exponent 255 wraps", 0x7F800000, 0x8000, 255, false},
        {"exponent 254 gives 0", 0x7F000000, 0x8000, 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        for (uint16_t port : {40, 41}) {
            const uint32_t index = r.index + (port & 1);
            EXPECT_EQ(tgp_lle::table_recip(t, port, r.x), with_exp(index, r.exp) ^ (r.flipped ? sign : 0))
                << "port " << port;
        }
    }
}

TEST_F(tgp_lle_synthetic, inverse_square_root_pairs_and_exponents) {
    const struct {
        const char* what;
        uint32_t x, index, exp;
    } rows[] = {
        {"1.0: odd exponent", f2w(1.0f), 0xC000, 127},
        {"2.0: even exponent", f2w(2.0f), 0xE000, 126},
        {"4.0", f2w(4.0f), 0xC000, 126},
        {"-4.0: the sign of x is ignored", f2w(-4.0f), 0xC000, 126},
        {"mantissa bit 11 picks the next pair", 0x40000800, 0xE002, 126},
        {"top mantissa bits all set", 0x3FFFFFFF, 0xDFFE, 127},
        {"exponent 0", 0x00000010, 0xE000, 190},
        {"exponent 255", 0x7F800000, 0xC000, 63},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Port 42 clears the sign, port 43 keeps the table's.
        EXPECT_EQ(tgp_lle::table_rsqrt(t, 42, r.x), with_exp(r.index, r.exp) & ~sign);
        EXPECT_EQ(tgp_lle::table_rsqrt(t, 43, r.x), with_exp(r.index + 1, r.exp));
    }
    // A word with its sign set: bit 1 of the index, from mantissa bit 11.
    EXPECT_NE(table_word(0xE002) & sign, 0u);
    EXPECT_EQ(tgp_lle::table_rsqrt(t, 42, 0x40000800) & sign, 0u);
}

TEST(tgp_lle_tables, short_tables_read_zero_past_their_end) {
    // 16 words: every lookup beyond them reads 0, and the sanitizer build
    // would catch a read past the buffer.
    std::vector<uint8_t> bytes = synthetic_tables(16);
    const tgp_lle::table_view t{bytes.data(), 16};
    const uint32_t args[4] = {0, 0, 0, 0};
    EXPECT_EQ(tgp_lle::table_sincos(t, 32, 5), table_word(5));
    EXPECT_EQ(tgp_lle::table_sincos(t, 33, 0), 0u);
    EXPECT_EQ(tgp_lle::table_sincos(t, 34, 0), table_word(0) ^ sign);
    EXPECT_EQ(tgp_lle::table_atan(t, args), 0u);
    EXPECT_EQ(tgp_lle::table_recip(t, 41, 0x3FFFFFFF), 0u);
    EXPECT_EQ(tgp_lle::table_rsqrt(t, 43, 0x3FFFFFFF), 0u);
    const tgp_lle::table_view none{};
    EXPECT_EQ(tgp_lle::table_sincos(none, 32, 0), 0u);
}
