// Conditional branches, their conditions, the loop counters they step and
// the four-entry PC stack.
#include "mb86233.h"
#include "mb86233_log.h"

namespace {

// Condition numbers come from bits 20-24 of a branch word; only these and 10, 11, 12 and 18 are
// recognised.
constexpr uint32_t cond_zero = 0;
constexpr uint32_t cond_not_negative = 1;
constexpr uint32_t cond_zero_or_negative = 2;
constexpr uint32_t cond_c0_running = 16;
constexpr uint32_t cond_c1_running = 17;
constexpr uint32_t cond_always = 22;

} // namespace

// Any condition not listed is logged and counts as false. A 0x2F branch on it is then not taken,
// but a 0x3F branch, which is taken when the condition fails, is.
bool mb86233_cpu::condition(uint32_t c) const
{
    switch (c) {
    case cond_zero:
        return m_st & st_zero;
    case cond_not_negative:
        return !(m_st & st_negative);
    case cond_zero_or_negative:
        return m_st & (st_zero | st_negative);
    // Each of these reads one m_cond entry, and any nonzero entry counts as true.
    case 10:
        return m_cond[0];
    case 11:
        return m_cond[1];
    case 12:
        return m_cond[2];
    case 18:
        return m_cond[3];
    // A loop condition holds until its counter has reached 1 and set its done bit.
    case cond_c0_running:
        return !(m_st & st_c0_done);
    case cond_c1_running:
        return !(m_st & st_c1_done);
    case cond_always:
        return true;
    default:
        mb86233_log("unimplemented condition %x (%x)\n", unsigned(c), unsigned(m_ppc));
        return false;
    }
}

// A counter counts down to 1 and then stays there with its done bit set.
void mb86233_cpu::step_counter(uint32_t c)
{
    // Any c other than cond_c0_running picks counter 1; op_branch only calls this with 16 or 17.
    uint8_t &counter = c == cond_c0_running ? m_c0 : m_c1;
    const uint32_t done = c == cond_c0_running ? st_c0_done : st_c1_done;
    // Example: a counter at 3 steps to 2, then to 1 and sets its done bit, then stays. A counter
    // written as 0 wraps to 255 and needs 254 steps to reach 1.
    if (counter == 1)
        return;
    counter -= 1;
    if (counter == 1)
        m_st |= done;
}

void mb86233_cpu::push_pc(uint16_t address)
{
    // A fifth push shifts the oldest entry out of the top 16 bits.
    m_pc_stack = (m_pc_stack << 16) | address;
}

// The oldest entry stays where it is, so returning more often than calling
// keeps giving the oldest address.
uint16_t mb86233_cpu::pop_pc()
{
    const uint16_t address = uint16_t(m_pc_stack);
    // Example: 0x0004000300020001 returns 0x0001 and becomes 0x0004000400030002, because the top
    // entry is copied rather than cleared.
    m_pc_stack = (m_pc_stack >> 16) | (m_pc_stack & 0xFFFF000000000000ull);
    return address;
}

void mb86233_cpu::op_branch(uint32_t w)
{
    // The subtype u is in bits 17-19. Type 0x2F branches when the condition holds, and 0x3F
    // branches when it fails.
    const uint32_t c = (w >> 20) & 31;
    const uint32_t u = (w >> 17) & 7;
    const bool taken = condition(c) == ((w >> 26) == 0x2F);
    // Only subtypes 0 and 1 on a loop condition step the counter, and they step it whether or not
    // the branch is taken.
    const bool counted = (c == cond_c0_running || c == cond_c1_running) && u <= 1;

    if (taken) {
        switch (u) {
        case 0:
            m_pc = uint16_t(w);
            break;
        case 1:
        case 3: {
            uint16_t target;
            // Bit 14 takes the target from the register in bits 0-5. Otherwise the target is read
            // from data memory through unit 0 and F1.
            if (w & 0x4000) {
                target = uint16_t(read_reg(w & 63));
                if (m_stalling)
                    return;
            } else {
                const uint16_t f1 = w & 0x1FF;
                target = uint16_t(m_bus->data_read(address(0, f1)));
                // A stalled jump runs again: nothing of it may happen twice,
                // the counter step included.
                if (m_stalling)
                    return;
                post_modify(0, f1);
            }
            // Subtype 3 is the indirect call. m_pc already holds the next address, so the call
            // returns past this instruction.
            if (u == 3)
                push_pc(m_pc);
            m_pc = target;
            break;
        }
        case 2:
            push_pc(m_pc);
            m_pc = uint16_t(w);
            break;
        case 5:
            m_pc = pop_pc();
            break;
        case 6: {
            // Subtype 6 is a conditional load: the data word goes to the register in bits 9-14.
            const uint16_t f1 = w & 0x1FF;
            const uint32_t value = m_bus->data_read(address(0, f1));
            if (m_stalling)
                return;
            post_modify(0, f1);
            write_reg((w >> 9) & 63, value);
            break;
        }
        default:
            mb86233_log("unimplemented branch subtype %x (%x)\n", unsigned(u), unsigned(m_ppc));
            break;
        }
    }
    // The counter step comes last, so the early returns on a stall leave the counter unchanged
    // until the jump is retried.
    if (counted)
        step_counter(c);
}
