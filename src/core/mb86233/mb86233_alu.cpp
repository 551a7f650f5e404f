// The ALU: each operation computes its result (and, for the multiply-and-add
// forms, the product) and the status bits it sets, from the registers as they
// were before the instruction. The post steps store what the kind says.
#include <bit>
#include <cmath>

#include "mb86233.h"
#include "mb86233_log.h"

namespace {

using alu_in_t = mb86233_cpu::alu_in_t;
using alu_out_t = mb86233_cpu::alu_out_t;
using kind = mb86233_cpu::alu_kind;

float f(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

uint32_t bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// Zero when the whole word is 0, else negative from bit 31.
uint32_t int_flags(uint32_t r)
{
    return r == 0 ? mb86233_cpu::st_zero : (r >> 31) ? mb86233_cpu::st_negative : 0;
}

// As above, but -0.0 counts as zero.
uint32_t float_flags(uint32_t r)
{
    return (r & 0x7FFFFFFF) == 0 ? mb86233_cpu::st_zero
           : (r >> 31)           ? mb86233_cpu::st_negative
                                 : 0;
}

alu_out_t int_result(uint32_t r)
{
    alu_out_t out;
    out.result = r;
    out.flags = int_flags(r);
    return out;
}

alu_out_t float_result(float r)
{
    alu_out_t out;
    out.result = bits(r);
    out.flags = float_flags(out.result);
    return out;
}

alu_out_t float_pair(float r, float product)
{
    alu_out_t out = float_result(r);
    out.result2 = bits(product);
    return out;
}

alu_out_t andd(const alu_in_t &in) { return int_result(in.d & in.a); }
alu_out_t ord(const alu_in_t &in) { return int_result(in.d | in.a); }
alu_out_t xord(const alu_in_t &in) { return int_result(in.d ^ in.a); }
alu_out_t notd(const alu_in_t &in) { return int_result(~in.d); }
alu_out_t fcmp(const alu_in_t &in) { return float_result(f(in.d) - f(in.a)); }
alu_out_t fadd_da(const alu_in_t &in) { return float_result(f(in.d) + f(in.a)); }
alu_out_t fsub_da(const alu_in_t &in) { return float_result(f(in.d) - f(in.a)); }

alu_out_t fmul(const alu_in_t &in)
{
    alu_out_t out;
    out.result = bits(f(in.b) * f(in.a));
    out.mask = 0;
    out.flags = 0;
    return out;
}

alu_out_t fmac_add(const alu_in_t &in) { return float_pair(f(in.p) + f(in.d), f(in.b) * f(in.a)); }
alu_out_t fmac_sub(const alu_in_t &in) { return float_pair(f(in.d) - f(in.p), f(in.b) * f(in.a)); }

alu_out_t fabsd(const alu_in_t &in)
{
    alu_out_t out;
    out.result = in.d & 0x7FFFFFFF;
    out.flags = out.result == 0 ? mb86233_cpu::st_zero : 0;
    return out;
}

alu_out_t fadd_pd(const alu_in_t &in) { return float_result(f(in.p) + f(in.d)); }

alu_out_t fmul_keep_p(const alu_in_t &in)
{
    alu_out_t out;
    out.result = in.p;
    out.result2 = bits(f(in.b) * f(in.a));
    out.flags = float_flags(in.p);
    return out;
}

alu_out_t itof(const alu_in_t &in) { return int_result(bits(float(int32_t(in.d)))); }

alu_out_t ftoi(const alu_in_t &in)
{
    return int_result(mb86233_cpu::float_to_int(in.d, in.control));
}

alu_out_t fdiv(const alu_in_t &in) { return float_result(f(in.d) / f(in.a)); }

alu_out_t fneg(const alu_in_t &in)
{
    if ((in.d & 0x7FFFFFFF) == 0)
        return int_result(0);
    alu_out_t out;
    out.result = in.d ^ 0x80000000;
    out.flags = float_flags(out.result);
    return out;
}

alu_out_t fadd_ab(const alu_in_t &in) { return float_result(f(in.a) + f(in.b)); }
alu_out_t fsub_ba(const alu_in_t &in) { return float_result(f(in.b) - f(in.a)); }
alu_out_t lsr(const alu_in_t &in) { return int_result(in.d >> (in.shift & 31)); }
alu_out_t lsl(const alu_in_t &in) { return int_result(in.d << (in.shift & 31)); }

alu_out_t asr(const alu_in_t &in)
{
    return int_result(uint32_t(int32_t(in.d) >> (in.shift & 31)));
}

alu_out_t iadd(const alu_in_t &in) { return int_result(in.a + in.d); }
alu_out_t isub(const alu_in_t &in) { return int_result(in.d - in.a); }

// The operation computed into the latches. One copy per operation, so the
// operation inlines and its result goes straight to the latches.
template <alu_out_t (*F)(const alu_in_t &)>
void latch(mb86233_cpu &c)
{
    const alu_out_t out = F({c.m_a, c.m_b, c.m_d, c.m_p, c.m_shift, c.m_control});
    c.m_alu_result = out.result;
    c.m_alu_result2 = out.result2;
    c.m_alu_mask = out.mask;
    c.m_alu_flags = out.flags;
}

template <alu_out_t (*F)(const alu_in_t &)>
constexpr mb86233_cpu::alu_op_t op(kind k)
{
    return {k, &latch<F>};
}

constexpr mb86233_cpu::alu_op_t missing = {kind::none, nullptr};

} // namespace

const mb86233_cpu::alu_op_t mb86233_cpu::alu_table[32] = {
    missing,                       // 0
    op<andd>(kind::integer),       // 1  D & A
    op<ord>(kind::integer),        // 2  D | A
    op<xord>(kind::integer),       // 3  D ^ A
    op<notd>(kind::integer),       // 4  ~D
    op<fcmp>(kind::compare),       // 5  D - A, status only
    op<fadd_da>(kind::floating),   // 6  D + A
    op<fsub_da>(kind::floating),   // 7  D - A
    op<fmul>(kind::product),       // 8  P = B * A
    op<fmac_add>(kind::pair),      // 9  D = P + D, P = B * A
    op<fmac_sub>(kind::pair),      // 10 D = D - P, P = B * A
    op<fabsd>(kind::floating),     // 11 |D|
    op<fadd_pd>(kind::floating),   // 12 P + D
    op<fmul_keep_p>(kind::pair),   // 13 D = P, P = B * A
    op<itof>(kind::integer),       // 14 int -> float
    op<ftoi>(kind::integer),       // 15 float -> int
    op<fdiv>(kind::floating),      // 16 D / A
    op<fneg>(kind::floating),      // 17 -D
    missing,                       // 18
    op<fadd_ab>(kind::floating),   // 19 A + B
    op<fsub_ba>(kind::floating),   // 20 B - A
    missing,                       // 21
    op<lsr>(kind::integer),        // 22
    op<lsl>(kind::integer),        // 23
    op<asr>(kind::integer),        // 24
    op<lsl>(kind::integer),        // 25
    op<iadd>(kind::integer),       // 26 A + D
    op<isub>(kind::integer),       // 27 D - A
    missing,                       // 28
    missing,                       // 29
    missing,                       // 30
    missing,                       // 31
};

uint32_t mb86233_cpu::float_to_int(uint32_t value, uint16_t control)
{
    const float x = f(value);
    float r;
    switch (control >> 1 & 3) {
    case 0:
        r = std::roundf(x);  // halves away from zero
        break;
    case 1:
        r = std::ceil(x);
        break;
    case 2:
        r = std::floor(x);
        break;
    default:
        r = std::trunc(x);
        break;
    }
    // NaN fails both comparisons; converting it or an out-of-range value in
    // C++ is undefined, so both give the integer indefinite value.
    if (!(r >= -2147483648.0f && r < 2147483648.0f))
        return 0x80000000;
    return uint32_t(int32_t(r));
}

void mb86233_cpu::alu_pre(uint32_t op)
{
    const alu_op_t &entry = alu_table[op & 31];
    m_alu_kind = entry.kind;
    if (entry.pre)
        entry.pre(*this);
    else if (op != 0)
        mb86233_log("unhandled alu pre %02x\n", unsigned(op));
}

void mb86233_cpu::alu_post_int()
{
    if (m_alu_kind != alu_kind::integer)
        return;
    m_d = m_alu_result;
    set_status_from_alu();
}

void mb86233_cpu::alu_post_float()
{
    switch (m_alu_kind) {
    case alu_kind::compare:
        set_status_from_alu();
        break;
    case alu_kind::floating:
        m_d = m_alu_result;
        set_status_from_alu();
        break;
    case alu_kind::pair:
        m_d = m_alu_result;
        m_p = m_alu_result2;
        set_status_from_alu();
        break;
    case alu_kind::product:
        m_p = m_alu_result;
        break;
    default:
        return;
    }
    // A stored float result costs a second cycle.
    m_budget -= 1;
}
