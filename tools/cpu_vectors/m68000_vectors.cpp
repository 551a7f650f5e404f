// The 68000 runner: each vector loads registers and memory, runs one
// instruction through our core and compares registers, memory and cycles.
#include "m68k_cpu.h"
#include "vectors.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Vectors we do not hold the core to, or read differently, with the reason.
enum exclusion_kind_t {
    skip_test,     // not run at all
    skip_cycles,   // results checked, the cycle count not
    stopped_pc,    // the set's final PC of a stopped processor is the STOP itself
};

// One row of the exclusion table. Rows are scanned in order, and the first match wins.
struct exclusion_t {
    const char* file;
    const char* test;      // name prefix of the test, or nullptr for the whole file
    exclusion_kind_t kind;
    const char* reason;
};

// The last row has a null file, which stops find_exclusion's scan.
const exclusion_t exclusions[] = {
    {"STOP.json.gz", nullptr, stopped_pc,
     "the set records PC as the prefetch address less 4, and a stopped 68000 prefetches "
     "nothing more, so its PC names the STOP; ours is past the STOP, the return address an "
     "interrupt must stack. A stopped core is compared with the set's PC plus 4."},
    {nullptr, nullptr, skip_test, nullptr},
};

// The file name must match exactly, while the test name matches by prefix. A null test prefix
// matches every test in that file. Returns the first matching row, or nullptr.
const exclusion_t* find_exclusion(const std::string& file, const std::string& test) {
    for (const auto& e : exclusions) {
        if (!e.file) break;
        if (file != e.file) continue;
        if (!e.test || test.compare(0, std::strlen(e.test), e.test) == 0) return &e;
    }
    return nullptr;
}

// 16 MB of memory; what a test touches goes back to zero afterwards.
std::vector<uint8_t> memory(1 << 24);
// Holds every address written through byte_at, both by load and by the core's writes.
// run_m68000_file zeroes them after each test, so the next test starts from clear memory. Repeated
// addresses do no harm.
std::vector<uint32_t> touched;

// Masks the address to 24 bits so the index stays inside the 16 MB vector. For example, 0x01FFFFFE
// becomes 0xFFFFFE.
uint8_t& byte_at(uint32_t a) {
    a &= 0xFFFFFF;
    touched.push_back(a);
    return memory[a];
}

}  // namespace

// Reads are not recorded in touched, since they change nothing.
unsigned m68k_read_memory_8(unsigned a) { return memory[a & 0xFFFFFF]; }
// Big-endian, high byte first. Each byte address wraps on its own, so a word at 0xFFFFFF takes its
// low byte from 0.
unsigned m68k_read_memory_16(unsigned a) {
    return unsigned(memory[a & 0xFFFFFF]) << 8 | memory[(a + 1) & 0xFFFFFF];
}
unsigned m68k_read_memory_32(unsigned a) {
    return m68k_read_memory_16(a) << 16 | m68k_read_memory_16(a + 2);
}
void m68k_write_memory_8(unsigned a, unsigned v) { byte_at(a) = uint8_t(v); }
void m68k_write_memory_16(unsigned a, unsigned v) {
    byte_at(a) = uint8_t(v >> 8);
    byte_at(a + 1) = uint8_t(v);
}
void m68k_write_memory_32(unsigned a, unsigned v) {
    m68k_write_memory_16(a, v >> 16);
    m68k_write_memory_16(a + 2, v);
}
unsigned m68k_read_disassembler_16(unsigned a) { return m68k_read_memory_16(a); }
unsigned m68k_read_disassembler_32(unsigned a) { return m68k_read_memory_32(a); }

namespace {

const char* const reg_names[] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
                                 "a0", "a1", "a2", "a3", "a4", "a5", "a6"};

// Loads one initial state. A7 is taken from ssp or usp according to SR bit 13, and both stack
// pointers are stored as well. RAM cells go through byte_at so they are cleared afterwards.
// Interrupt, NMI, trace and stop state are reset so nothing carries over from the previous test.
void load(m68k_cpu& c, const json::value& s) {
    for (int i = 0; i < 8; i++) c.m_d[i] = uint32_t(s[reg_names[i]].as_int());
    for (int i = 0; i < 7; i++) c.m_a[i] = uint32_t(s[reg_names[8 + i]].as_int());
    uint32_t sr = uint32_t(s["sr"].as_int());
    c.m_s = sr >> 13 & 1;
    c.m_a[7] = uint32_t(s[c.m_s ? "ssp" : "usp"].as_int());
    c.m_usp = uint32_t(s["usp"].as_int());
    c.m_ssp = uint32_t(s["ssp"].as_int());
    c.set_sr(sr);
    c.m_pc = uint32_t(s["pc"].as_int());
    for (const auto& cell : s["ram"].items) byte_at(uint32_t(cell[0].as_int())) = uint8_t(cell[1].as_int());
    c.m_irq_level = 0;
    c.m_nmi_pending = c.m_stopped = c.m_trace_pending = false;
}

// Compares the core with a final state; appends the differences to `diff`.
void compare(const m68k_cpu& c, const json::value& s, uint32_t pc_offset, std::string& diff) {
    char buf[128];
    // Compares on 32 bits: want is truncated, so a 64-bit value from the file matches by its low
    // word.
    auto check = [&](const char* name, uint32_t got, int64_t want) {
        if (got == uint32_t(want)) return;
        std::snprintf(buf, sizeof buf, " %s=%08x(want %08x)", name, got, unsigned(want));
        diff += buf;
    };
    for (int i = 0; i < 8; i++) check(reg_names[i], c.m_d[i], s[reg_names[i]].as_int());
    for (int i = 0; i < 7; i++) check(reg_names[8 + i], c.m_a[i], s[reg_names[8 + i]].as_int());
    check("usp", c.get_usp(), s["usp"].as_int());
    check("ssp", c.get_ssp(), s["ssp"].as_int());
    check("sr", c.get_sr(), s["sr"].as_int());
    // Both sides are masked to 24 bits. pc_offset is added to the expected PC, not to the core's.
    check("pc", c.m_pc & 0xFFFFFF, (s["pc"].as_int() + pc_offset) & 0xFFFFFF);
    for (const auto& cell : s["ram"].items) {
        uint32_t a = uint32_t(cell[0].as_int()) & 0xFFFFFF;
        // Only the cells that the final state lists are compared.
        if (memory[a] != uint8_t(cell[1].as_int())) {
            std::snprintf(buf, sizeof buf, " [%06x]=%02x(want %02x)", a, memory[a], unsigned(cell[1].as_int()));
            diff += buf;
        }
    }
}

}  // namespace

void run_m68000_file(const std::string& file_name, const json::value& tests, vector_counts& counts) {
    // m68k_init runs once per file. load then overwrites the state for each test.
    m68k_init();
    m68k_cpu& c = m68k_state;
    int reported = 0;
    for (const auto& t : tests.items) {
        const std::string& name = t["name"].as_string();
        const exclusion_t* ex = find_exclusion(file_name, name);
        if (ex && ex->kind == skip_test) {
            counts.skipped++;
            continue;
        }
        load(c, t["initial"]);
        c.m_icount = 0;
        c.step();
        // step counts m_icount down from 0, so its negation is the cycles taken. For example, an
        // m_icount of -8 means 8 cycles.
        int cycles = -c.m_icount;
        std::string diff;
        // The offset of 4 applies only when the row is stopped_pc and the core is actually stopped
        // after the step.
        compare(c, t["final"], ex && ex->kind == stopped_pc && c.m_stopped ? 4 : 0, diff);
        if (!(ex && ex->kind == skip_cycles) && cycles != t["cycles"].as_int())
            diff += " cycles=" + std::to_string(cycles) + "(want " + std::to_string(t["cycles"].as_int()) + ")";
        // Memory is cleared before the result is judged, so a failing test leaves nothing behind
        // either.
        for (uint32_t a : touched) memory[a] = 0;
        touched.clear();
        if (diff.empty()) {
            counts.passed++;
            continue;
        }
        counts.failed++;
        // reported grows with every failure, but only the first three are printed.
        if (reported++ < 3) std::fprintf(stderr, "%s: %s:%s\n", file_name.c_str(), name.c_str(), diff.c_str());
    }
    // Because reported counts every failure, this line gives the file's total number of failures.
    if (reported) std::fprintf(stderr, "%s: %d of %zu failed\n", file_name.c_str(), reported, tests.items.size());
}
