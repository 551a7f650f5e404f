#pragma once

// The code generator: turns the analysed V60 functions into native functions
// once, at start-up, and installs the runtime's dispatch table.

#include "analyse.h"
#include "runtime.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "emitter.h"

class v60_cpu;

namespace rec {

struct rec_stats {
    std::uint64_t functions = 0;
    std::uint64_t instructions = 0;
    std::uint64_t native_ops = 0;
    std::uint64_t code_bytes = 0;
    double ms = 0;
};

// Compiles every body for the core the runtime is bound to (refused while
// unbound) and installs the table. False, with a line on stderr, when a
// function could not be made; the previous installation then stays.
bool recompile(const std::vector<std::uint8_t>& image, const code_map& map, rec_stats* stats);

// The installed functions, indexed by function number, and the core their
// code addresses; null when nothing is installed.
const std::vector<native_function>& installed_functions();
v60_cpu* code_core();
// Frees the installed code and empties the runtime's table.
void release_code();

// One function while it is emitted. Inside generated code the runtime's
// cycle counter lives in the register S0; it goes to memory before every
// call and return and is read back after every call. PC in memory is exact
// at every instruction label; a run of inline instructions may put its PC
// store off (pc_due) until something reads PC.
struct function_emitter {
    x64::compiler& c;
    v60_cpu& cpu;
    std::unordered_map<std::uint32_t, x64::label> labels;
    std::vector<std::pair<x64::jump, std::uint32_t>> pending; // bound to labels at the end
    std::vector<x64::jump> exits;                             // bound to the exit block at the end
    // The yield calls of the cycle checks, placed after the exit block so
    // that the straight line runs without a jump: entered from the jumps,
    // they store PC when it was put off, yield, and go back to the label
    // only when PC is still the one expected, otherwise to the exit block.
    struct yield_call {
        x64::jump spent, asked;
        x64::label back;
        std::uint32_t expected_pc;
        bool store_pc;
    };
    std::vector<yield_call> yields;
    // The shared pieces that call an interpreter handler (below the exit
    // block) and the calls waiting for them, keyed by opcode and, for a
    // piece that also leaves for the exit block unless the handler returned
    // the instruction's length, that length (0: no such test).
    std::map<std::pair<std::uint8_t, std::uint32_t>, std::vector<x64::jump>> handler_calls;
    std::optional<std::uint32_t> pc_due;
};

// Charges one instruction's cycles and yields when the line is spent or an
// interrupt is asked for; after a yield the code goes on only when PC is
// still expected_pc.
void emit_cycle_check(function_emitter& f, std::uint32_t expected_pc);
// Emits one function; returns the number of instructions made native.
std::uint64_t emit_function(function_emitter& f, const analysis& result, const function_body& body,
                            std::size_t number, bool native_ops);

} // namespace rec
