#pragma once

// The code generator: turns the analysed V60 functions into native functions
// once, at start-up, and installs the runtime's dispatch table.

#include "analyse.h"
#include "runtime.h"

#include <cstdint>
#include <map>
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

// One function while it is emitted.
struct function_emitter {
    x64::compiler& c;
    v60_cpu& cpu;
    std::unordered_map<std::uint32_t, x64::label> labels;
    std::vector<std::pair<x64::jump, std::uint32_t>> pending; // bound to labels at the end
    std::vector<x64::jump> exits;                             // bound to the exit block
    // The yield calls of native forms, placed after the exit block so that
    // the straight line runs without a jump: entered from the jumps, back to
    // the label.
    struct yield_call {
        x64::jump spent, asked;
        x64::label back;
    };
    std::vector<yield_call> yields;
    // The shared pieces that call an interpreter handler (below the exit
    // block) and the calls waiting for them, keyed by opcode and whether the
    // piece also leaves for the exit block when the length is 0.
    std::map<std::pair<std::uint8_t, bool>, std::vector<x64::jump>> handler_calls;
};

// Charges one instruction's cycles and yields when the line is spent or an
// interrupt is asked for.
void emit_cycle_check(function_emitter& f);
x64::label emit_continue(function_emitter& f, const insn& in, const std::set<std::uint32_t>& body,
                         bool follow_targets);
// Emits one function; returns the number of instructions made native.
std::uint64_t emit_function(function_emitter& f, const analysis& result, const function_body& body,
                            std::size_t number, bool native_ops);

} // namespace rec
