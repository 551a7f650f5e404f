#pragma once

// The recompiler's runtime: the game's V60 code runs on a fiber entered once
// per video line, through dispatch by V60 address into native code or, where
// there is none, the interpreter's own handlers one instruction at a time.

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class v60_cpu;

namespace rec {

using native_code = void (*)(v60_cpu*);

struct dispatch_entry {
    std::uint32_t pc;
    native_code code;
};

struct native_function {
    std::uint32_t entry = 0;
    native_code code = nullptr;
    std::unordered_map<std::uint32_t, void*> labels; // V60 address -> native address
};

constexpr std::size_t fiber_stack_bytes = 0x10000000;

// Host side. start refuses (false, with a line on stderr) a core other than
// the one the installed native code was made for, or when no stack memory
// can be had. stop also releases the native code, which served only that
// core. run while unbound is refused.
bool start(v60_cpu* cpu);
void stop(v60_cpu* cpu);
void run(int cycles);
void install_table(const dispatch_entry* table, std::size_t count);

// Fiber side.
void dispatch(std::uint32_t pc);
void yield();
[[noreturn]] void fiber_main();

// Called from generated code; none of them throws.
void leave(std::size_t function) noexcept;
void continue_at(std::uint32_t pc) noexcept;
void resume() noexcept;
std::uint32_t interpret_one() noexcept;
// The tail of interpret_one for generated code that called the handler
// itself and found the line spent or an interrupt asked for: yields, and
// turns the handler's length into 0 when the yield moved PC.
std::uint32_t yield_after(std::uint32_t length) noexcept;
[[noreturn]] void undecodable(std::uint32_t pc) noexcept;
void* reentry_lookup(std::size_t function) noexcept;
int read_byte(std::uint32_t address) noexcept;

// The interpreter's handler for an opcode as a plain function taking the
// core (at core + adjust) and returning the length, so that generated code
// can call it without the table lookup; function is null when the handler
// cannot be called that way.
struct direct_handler {
    const void* function = nullptr;
    std::ptrdiff_t adjust = 0;
};
direct_handler handler_of(std::uint8_t opcode);

void note_leave(std::uint32_t entry, std::uint32_t target);
[[noreturn]] void fail_undecodable(std::uint32_t pc);

// The state generated code addresses, and what tests look at.
std::int32_t* cycle_counter();
v60_cpu* bound_core();
const std::uint8_t* fiber_stack_data();
const std::set<std::uint32_t>& noted_entries();
const std::set<std::pair<std::uint32_t, std::uint32_t>>& noted_leaves();

} // namespace rec
