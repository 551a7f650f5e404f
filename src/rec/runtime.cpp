// The runtime's process-wide state, the host side and dispatch.
#include "runtime.h"

#include "fiber.h"
#include "recompile.h"
#include "v60_cpu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rec {

namespace {

// Generated code reads and writes these at fixed addresses.
std::int32_t cycles = 0;
// Set by start and cleared by stop for the same core; null means unbound, and run then refuses.
v60_cpu* core = nullptr;
// Points at the PC slot in core->m_reg, so reading it gives the V60 PC directly.
std::uint32_t* pc_reg = nullptr;

fiber_stack stack;
// Each switch saves into one of these two and resumes the other.
void* fiber_sp = nullptr;
void* host_sp = nullptr;
// The host's stack as fiber_started reports it: null and 0 outside the address sanitizer. yield
// passes it back to switch_context.
const void* host_stack = nullptr;
std::size_t host_stack_size = 0;

// Borrowed from recompile's sorted dispatch_vector. When it is empty, dispatch interprets
// everything.
const dispatch_entry* table = nullptr;
std::size_t table_count = 0;

std::set<std::uint32_t>& entries_noted()
{
    static std::set<std::uint32_t> noted;
    return noted;
}

std::set<std::pair<std::uint32_t, std::uint32_t>>& leaves_noted()
{
    static std::set<std::pair<std::uint32_t, std::uint32_t>> noted;
    return noted;
}

// Opcodes whose handler, when it sets PC itself, enters or leaves a V60
// subroutine.
bool is_call(std::uint8_t op)
{
    return op == 0x48 || op == 0x49 || op == 0xE8 || op == 0xE9 || op == 0xF8 || op == 0xF9 || op == 0xC9;
}

bool is_return(std::uint8_t op)
{
    // Opcodes below 0xCA wrap to a large unsigned k and fail k < 64. For the rest, bit k of the
    // mask picks the returns.
    const unsigned k = unsigned(op) - 0xCA;
    return k < 64 && ((0x3000303000001ull >> k) & 1);
}

void fiber_entry(std::uintptr_t) noexcept
{
    // Must come first: it completes the switch and records the host's stack, which yield needs to
    // switch back.
    fiber_started(&host_stack, &host_stack_size);
    fiber_main();
}

// Records an address the runtime had to interpret, once per process.
void note_entry(std::uint32_t pc)
{
    // insert gives false for an address already noted, so each address is reported at most once
    // per process.
    if (!entries_noted().insert(pc).second)
        return;
    if (FILE* file = std::fopen("build/cov/runtime_entries.txt", "a")) {
        std::fprintf(file, "entry %06x\n", unsigned(pc));
        std::fclose(file);
    }
    if (std::getenv("REC_VERBOSE"))
        std::fprintf(stderr, "rec: interpreting %06x (not recompiled yet; noted for the next build)\n",
                     unsigned(pc));
}

// One instruction on the interpreter: fetch, execute, advance, charge, and
// yield when the line is spent or an interrupt is asked for. Returns the
// handler's length; *opcode gets the byte it ran.
std::uint32_t step(std::uint8_t* opcode)
{
    const std::uint8_t op = core->m_bus->read8(*pc_reg);
    // A length of 0 means the handler set PC itself, so PC is not advanced.
    const std::uint32_t length = (core->*v60_cpu::opcode_table[op])();
    if (length)
        *pc_reg += length;
    *opcode = op;
    cycles -= v60_cpu::cycles_per_instruction;
    // yield_after returns 0 instead of the length when the yield moved PC, which dispatch treats
    // as a jump.
    if (cycles <= 0 || core->m_irq_line)
        return yield_after(length);
    return length;
}

bool take_interrupt()
{
    if (!core->m_irq_line)
        return false;
    // Cleared first so that only check_interrupts setting it counts as taken.
    core->m_irq_taken = false;
    core->check_interrupts();
    return core->m_irq_taken;
}

} // namespace

std::int32_t* cycle_counter() { return &cycles; }
v60_cpu* bound_core() { return core; }
const std::uint8_t* fiber_stack_data() { return stack.data(); }
const std::set<std::uint32_t>& noted_entries() { return entries_noted(); }
const std::set<std::pair<std::uint32_t, std::uint32_t>>& noted_leaves() { return leaves_noted(); }

bool start(v60_cpu* cpu)
{
    v60_cpu* const made_for = code_core();
    if (made_for && made_for != cpu) {
        std::fprintf(stderr, "rec: the native code was made for another V60 core; not starting\n");
        return false;
    }
    // make reuses a mapping of the same size and zeroes it, so a restart discards the old fiber's
    // frames.
    if (!stack.make(fiber_stack_bytes)) {
        std::fprintf(stderr, "rec: no memory for the fiber's stack\n");
        return false;
    }
    cycles = 0;
    core = cpu;
    pc_reg = &cpu->m_reg[v60_cpu::reg_pc];
    // Handlers and generated code now charge the same counter; stop points the core back at its
    // own.
    cpu->m_icount_ptr = &cycles;
    make_context(&fiber_sp, stack.data(), stack.size(), fiber_entry, 0);
    return true;
}

void stop(v60_cpu* cpu)
{
    cpu->m_icount_ptr = &cpu->m_icount;
    stack.release();
    if (cpu == core) {
        core = nullptr;
        pc_reg = nullptr;
    }
    release_code();
}

void run(int budget)
{
    if (!core) {
        std::fprintf(stderr, "rec: run with no V60 core bound; ignored\n");
        return;
    }
    // Adding carries an overshoot into the next line: with cycles at -3, run(100) leaves 97 to
    // spend.
    cycles += budget;
    // Returns only when the fiber switches back from yield.
    switch_context(&host_sp, &fiber_sp, stack.data(), stack.size());
}

void install_table(const dispatch_entry* entries, std::size_t count)
{
    table = entries;
    table_count = count;
}

void dispatch(std::uint32_t pc)
{
    const dispatch_entry* const end = table + table_count;
    const dispatch_entry* hit =
        std::lower_bound(table, end, pc, [](const dispatch_entry& e, std::uint32_t key) { return e.pc < key; });
    if (hit != end && hit->pc == pc) {
        hit->code(core);
        return;
    }
    note_entry(pc);
    // Interprets until the subroutine entered at pc returns. Calls that set PC raise depth,
    // returns lower it, and a return at depth 0 ends this dispatch.
    int depth = 0;
    for (;;) {
        std::uint8_t op;
        // A nonzero length means PC merely advanced, so no call or return happened.
        if (step(&op) != 0)
            continue;
        if (is_call(op)) {
            depth++;
        } else if (is_return(op)) {
            if (depth == 0)
                return;
            depth--;
        }
    }
}

void yield()
{
    v60_cpu* const cpu = core;
    bool taken = take_interrupt();
    // The host may resume with the counter still not positive, so the loop keeps switching back
    // until cycles is above 0. After each resumption an interrupt is tried again until one is
    // taken.
    while (cycles <= 0) {
        switch_context(&fiber_sp, &host_sp, host_stack, host_stack_size);
        if (!taken)
            taken = take_interrupt();
    }
    // Runs from the interrupt's PC before control returns to the code that yielded.
    if (taken)
        dispatch(cpu->m_reg[v60_cpu::reg_pc]);
}

void fiber_main()
{
    for (;;)
        dispatch(*pc_reg);
}

void leave(std::size_t function) noexcept
{
    // Generated code reached an address with no label; the jump is logged only when REC_LOG_LEAVE
    // is set.
    note_leave(installed_functions()[function].entry, *pc_reg);
    dispatch(*pc_reg);
}

void continue_at(std::uint32_t pc) noexcept
{
    dispatch(pc);
}

void resume() noexcept
{
    dispatch(*pc_reg);
}

std::uint32_t interpret_one() noexcept
{
    std::uint8_t op;
    return step(&op);
}

std::uint32_t yield_after(std::uint32_t length) noexcept
{
    const std::uint32_t expected = *pc_reg;
    yield();
    // An interrupt handler that moved PC (a task switch) must not be
    // overlooked by generated code that would go on after this one.
    if (length && *pc_reg != expected)
        return 0;
    return length;
}

direct_handler handler_of(std::uint8_t opcode)
{
#if defined(__x86_64__) && !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
    // A pointer to member function is {function or vtable offset + 1,
    // this adjustment} on this target; only the non-virtual form has a
    // plain function to call.
    struct member_pointer {
        std::uintptr_t function;
        std::ptrdiff_t adjust;
    };
    static_assert(sizeof(v60_cpu::instruction_handler) == sizeof(member_pointer));
    member_pointer raw;
    std::memcpy(&raw, &v60_cpu::opcode_table[opcode], sizeof raw);
    // Zero is a null member pointer and an odd value is a vtable offset plus 1, so only an even
    // nonzero value is a function address.
    if (raw.function && !(raw.function & 1))
        return {reinterpret_cast<const void*>(raw.function), raw.adjust};
#else
    (void)opcode;
#endif
    return {};
}

void undecodable(std::uint32_t pc) noexcept
{
    fail_undecodable(pc);
}

void* reentry_lookup(std::size_t function) noexcept
{
    const auto& labels = installed_functions()[function].labels;
    const auto found = labels.find(*pc_reg);
    return found == labels.end() ? nullptr : found->second;
}

int read_byte(std::uint32_t address) noexcept
{
    // Only the low 24 bits of the address reach the program space.
    return core->m_program->read8(address & 0xFFFFFF);
}

void note_leave(std::uint32_t entry, std::uint32_t target)
{
    if (!std::getenv("REC_LOG_LEAVE"))
        return;
    if (leaves_noted().insert({entry, target}).second)
        std::fprintf(stderr, "rec: f_%06x jumps out to %06x\n", unsigned(entry), unsigned(target));
}

void fail_undecodable(std::uint32_t pc)
{
    std::fprintf(stderr, "rec: reached undecodable code at %06x\n", unsigned(pc));
    std::abort();
}

} // namespace rec
