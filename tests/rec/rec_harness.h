// Shared plumbing of the recompiler tests: a tiny V60 assembler with labels,
// machines built on the logging bus, and runs of one program on the
// interpreter's own loop and through the runtime (with or without native
// code), line by line, with a snapshot of the state after every line.
#pragma once

#include "code_map.h"
#include "recompile.h"
#include "v60_cpu.h"
#include "v60_encoder.h"
#include "v60_test_buses.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rec_test {

using v60_asm::bytes;

constexpr int line_cycles = 656;
// The analyser always looks at the reset address; an undefined opcode there
// (unless a program puts code there) keeps it from adding a body.
constexpr std::uint32_t reset_address = 0xFFFFF0;
constexpr std::uint8_t undefined_opcode = 0x06;

// Lays out code from an origin; branches name labels and are fixed up when
// the program is finished.
class assembler {
public:
    explicit assembler(std::uint32_t origin) : m_origin(origin) {}

    std::uint32_t here() const { return m_origin + std::uint32_t(m_code.size()); }
    void label(const std::string& name) { m_labels[name] = here(); }
    std::uint32_t address_of(const std::string& name) const { return m_labels.at(name); }
    void put(const bytes& b) { m_code.insert(m_code.end(), b.begin(), b.end()); }
    // 16-bit displacement forms: Bcc (0x70-0x7F), BSR (0x48), DBcc (C6/C7).
    void branch(std::uint8_t opcode16, const std::string& target);
    void bsr(const std::string& target) { branch(0x48, target); }
    void dbcc(std::uint8_t opcode, int condition, int reg, const std::string& target);
    // An absolute address of a label as a word immediate into a register.
    void mov_label(int reg, const std::string& target);

    // Resolves the fixups; call once, after the last instruction.
    const bytes& finish();
    std::uint32_t origin() const { return m_origin; }

private:
    struct fixup {
        std::size_t at;       // where the field starts
        std::uint32_t from;   // the address displacements count from
        int width;            // 2 (displacement) or 4 (absolute)
        std::string target;
    };
    std::uint32_t m_origin;
    bytes m_code;
    std::map<std::string, std::uint32_t> m_labels;
    std::vector<fixup> m_fixups;
};

// A program: code pieces, the code map a full build would have, and how the
// machine is set up around it.
struct program {
    std::vector<std::pair<std::uint32_t, bytes>> pieces;
    std::uint32_t start = 0x200000;
    rec::code_map full_map;                 // every entry and edge
    std::set<std::uint32_t> partial_entries; // the entries a partial map keeps
    std::uint32_t handler = 0;              // interrupt handler (vector 64), 0 for none
    bool irq_every_line = false;
    // Polled byte: flips between 0 and 1 every so many reads of its address.
    std::uint32_t poll_address = 0;
    int poll_period = 0;
};

enum class map_kind { full, partial, empty };

struct snapshot {
    std::uint32_t reg[34];
    std::uint8_t flags[4];
    bool operator==(const snapshot&) const = default;
};

struct outcome {
    std::vector<snapshot> lines;
    std::vector<v60_access> writes;
    rec::rec_stats stats{};
};

// A core on a logging bus with the program loaded and reset to its start.
struct machine {
    v60_logging_bus bus;
    v60_cpu cpu{bus};
    int poll_reads = 0;
    explicit machine(const program& p);
    std::vector<std::uint8_t> image() const; // the host's 0x2000000-byte copy
private:
    const program& m_program;
};

outcome run_interpreter(const program& p, int lines);
// Runs through the runtime: with native code built from the given map (and
// QN_NO_NATIVE_OPS set when native_ops is false), or with an empty table
// when compile is false.
outcome run_runtime(const program& p, int lines, bool compile, map_kind map, bool native_ops);

// Runs the program on the interpreter in a child process. Empty when it ran
// through; otherwise why it stopped (a handler not written yet).
std::string interpreter_stops(const program& p, int lines);

// Describes the first difference, or empty.
std::string compare(const outcome& want, const outcome& got);

rec::code_map map_of(const program& p, map_kind kind);

} // namespace rec_test
