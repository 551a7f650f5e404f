// Runs the Z80 single-step vectors against z80_cpu. Where our core is meant
// to differ from the chip the vectors were taken from, the exclusion table
// names what is not compared and why.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vectors.h"
#include "z80_cpu.h"

namespace {

using u8 = uint8_t;
using u16 = uint16_t;

// One exclusion row. Every row that matches a test applies, and their masks and fields accumulate.
struct exclusion {
    // These names are compared with the file name cut at its first dot in run_z80_file.
    const char* files;    // vector file names without ".json.gz", space separated
    // Set bits are left out of the flag comparison. For example, 0x28 covers bits 5 and 3, which
    // the reasons call Y and X.
    u8 flag_mask;         // flag bits (standard order) not compared
    const char* fields;   // other fields not compared, space separated
    bool only_repeating;  // applies only to tests where the instruction repeats
    const char* reason;
};

// Fields compared nowhere: "ei", "p" and "q" are the vectors' model of latches
// inside the chip that this core does not keep (EI's delay lives in its own
// counter, and SCF/CCF have no hidden flag latch here).
const exclusion exclusions[] = {
    {"37 3f dd_37 dd_3f fd_37 fd_3f", 0x28, "", false,
     "SCF and CCF take X and Y from A alone; the chip ORs in a hidden flag latch"},
    {"ed_40 ed_48 ed_50 ed_58 ed_60 ed_68 ed_70 ed_78", 0x28, "", false,
     "IN r,(C) keeps X and Y; the chip copies them from the byte read"},
    {"ed_a2 ed_a3 ed_aa ed_ab ed_b2 ed_b3 ed_ba ed_bb", 0xBF, "", false,
     "INI/IND/OUTI/OUTD and their repeats set Z from B, set N and keep the rest; the chip "
     "copies N from bit 7 of the byte and derives H, C and P/V from the transfer"},
    {"ed_b0 ed_b1 ed_b8 ed_b9", 0x28, "", true,
     "a repeating LDIR/LDDR/CPIR/CPDR takes X and Y from the byte sum, the chip from PC"},
    {"18 dd_18 fd_18", 0x00, "wz", false, "JR e leaves MEMPTR alone; the chip sets it to the target"},
    {"ed_4d", 0x00, "iff1", false, "RETI does not copy IFF2 to IFF1; the chip does"},
    {"ed_4e ed_6e", 0x00, "im", false,
     "ED 4E and ED 6E are unknown ED opcodes here and leave IM alone; the chip sets IM 0"},
};

// Splits list on single spaces and compares each word with name exactly, so "ed_b" does not match
// "ed_b0". An empty list names nothing, which is how a row with fields "" excludes no field.
bool names_file(const char* list, const std::string& name) {
    const char* p = list;
    while (*p) {
        const char* end = std::strchr(p, ' ');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (name.size() == len && name.compare(0, len, p, len) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

// The memory and port script of a single test. run_one builds a new one for every test.
struct machine {
    std::array<u8, 65536> ram{};
    // Each entry keeps the vector's full 16-bit port number and the value to return.
    std::vector<std::pair<u16, u8>> port_reads;   // in the order the vector gives them
    size_t next_read = 0;
    std::vector<std::pair<u8, u8>> port_writes;
    bool port_fault = false;
};

// A u16 address cannot go past the 64 KB array.
u8 mem_read(void* user, u16 address) { return static_cast<machine*>(user)->ram[address]; }
void mem_write(void* user, u16 address, u8 value) { static_cast<machine*>(user)->ram[address] = value; }
// Serves the next scripted read only if its low byte equals the port asked for. Otherwise, or once
// the script is used up, it sets port_fault and returns 0xFF without advancing.
u8 port_in(z80_cpu* cpu, u8 port) {
    auto* m = static_cast<machine*>(cpu->m_user);
    if (m->next_read >= m->port_reads.size() || (m->port_reads[m->next_read].first & 0xFF) != port) {
        m->port_fault = true;
        return 0xFF;
    }
    return m->port_reads[m->next_read++].second;
}
// Writes are kept in order, so they can be compared pairwise with the vector's list.
void port_out(z80_cpu* cpu, u8 port, u8 value) {
    static_cast<machine*>(cpu->m_user)->port_writes.emplace_back(port, value);
}

// Values are range-checked rather than truncated, so a malformed vector throws instead of loading
// a wrong register.
u8 byte_of(const json::value& v) {
    int64_t n = v.as_int();
    if (n < 0 || n > 0xFF) throw json::parse_error("byte out of range");
    return static_cast<u8>(n);
}
u16 word_of(const json::value& v) {
    int64_t n = v.as_int();
    if (n < 0 || n > 0xFFFF) throw json::parse_error("word out of range");
    return static_cast<u16>(n);
}

void load_state(z80_cpu& cpu, const json::value& s) {
    cpu.m_pc = word_of(s["pc"]);
    cpu.m_sp = word_of(s["sp"]);
    cpu.m_a = byte_of(s["a"]);
    cpu.set_standard_flags(byte_of(s["f"]));
    cpu.m_b = byte_of(s["b"]);
    cpu.m_c = byte_of(s["c"]);
    cpu.m_d = byte_of(s["d"]);
    cpu.m_e = byte_of(s["e"]);
    cpu.m_h = byte_of(s["h"]);
    cpu.m_l = byte_of(s["l"]);
    cpu.m_i = byte_of(s["i"]);
    cpu.m_r = byte_of(s["r"]);
    cpu.m_wz = word_of(s["wz"]);
    cpu.m_ix = word_of(s["ix"]);
    cpu.m_iy = word_of(s["iy"]);
    // Each shadow pair is split into high and low bytes. For example, af_ = 0x1234 gives m_a2 =
    // 0x12 and m_f2 = 0x34.
    u16 af2 = word_of(s["af_"]), bc2 = word_of(s["bc_"]), de2 = word_of(s["de_"]), hl2 = word_of(s["hl_"]);
    cpu.m_a2 = af2 >> 8, cpu.m_f2 = af2 & 0xFF;
    cpu.m_b2 = bc2 >> 8, cpu.m_c2 = bc2 & 0xFF;
    cpu.m_d2 = de2 >> 8, cpu.m_e2 = de2 & 0xFF;
    cpu.m_h2 = hl2 >> 8, cpu.m_l2 = hl2 & 0xFF;
    cpu.m_im = byte_of(s["im"]);
    // Any nonzero iff1 or iff2 sets its state bit.
    cpu.m_state = static_cast<u8>((s["iff1"].as_int() ? z80_cpu::state_iff1 : 0) |
                                  (s["iff2"].as_int() ? z80_cpu::state_iff2 : 0));
}

struct checker {
    std::string failures;
    void expect(const char* what, long want, long got) {
        if (want == got) return;
        char line[96];
        std::snprintf(line, sizeof line, " %s %lX/%lX", what, want, got);
        failures += line;
    }
};

// A fresh core and machine for each test mean that only counts and printed carry over between
// tests.
void run_one(const std::string& name, const json::value& test, vector_counts& counts, int& printed) {
    z80_cpu cpu;
    cpu.reset();
    machine m;
    cpu.m_read = mem_read;
    cpu.m_write = mem_write;
    cpu.m_port_in = port_in;
    cpu.m_port_out = port_out;
    cpu.m_user = &m;
    const json::value& in = test["initial"];
    const json::value& out = test["final"];
    load_state(cpu, in);
    for (const auto& cell : in["ram"].items) m.ram[word_of(cell[0])] = byte_of(cell[1]);
    std::vector<std::pair<u8, u8>> want_writes;
    if (test.has("ports")) {
        for (const auto& p : test["ports"].items) {
            // "r" marks a read. Any other tag is treated as a write, and only the port's low byte
            // is kept.
            if (p[2].as_string() == "r") m.port_reads.emplace_back(word_of(p[0]), byte_of(p[1]));
            else want_writes.emplace_back(static_cast<u8>(word_of(p[0])), byte_of(p[1]));
        }
    }

    // A repeating block instruction leaves PC on itself, so an unchanged PC marks a repeating
    // test.
    const bool repeating = word_of(out["pc"]) == word_of(in["pc"]);
    // The mask starts with every flag compared, and each matching row clears its bits. For
    // example, a repeating ed_b0 test gets 0xFF & ~0x28 = 0xD7.
    u8 flag_mask = 0xFF;
    bool check_wz = true, check_im = true, check_iff1 = true;
    for (const auto& e : exclusions) {
        if (!names_file(e.files, name) || (e.only_repeating && !repeating)) continue;
        flag_mask &= static_cast<u8>(~e.flag_mask);
        // Once a field is excluded by any matching row, it stays excluded.
        check_wz &= !names_file(e.fields, "wz");
        check_im &= !names_file(e.fields, "im");
        check_iff1 &= !names_file(e.fields, "iff1");
    }

    cpu.step();

    checker c;
    c.expect("pc", word_of(out["pc"]), cpu.m_pc);
    c.expect("sp", word_of(out["sp"]), cpu.m_sp);
    c.expect("a", byte_of(out["a"]), cpu.m_a);
    // Both sides go through the same mask, so excluded flag bits are 0 on each side.
    c.expect("f", byte_of(out["f"]) & flag_mask, cpu.standard_flags() & flag_mask);
    // The pair is built from the separate b and c fields and compared as one word.
    c.expect("bc", word_of(out["b"]) << 8 | word_of(out["c"]), cpu.bc());
    c.expect("de", word_of(out["d"]) << 8 | word_of(out["e"]), cpu.de());
    c.expect("hl", word_of(out["h"]) << 8 | word_of(out["l"]), cpu.hl());
    c.expect("i", byte_of(out["i"]), cpu.m_i);
    c.expect("r", byte_of(out["r"]), cpu.m_r);
    if (check_wz) c.expect("wz", word_of(out["wz"]), cpu.m_wz);
    c.expect("ix", word_of(out["ix"]), cpu.m_ix);
    c.expect("iy", word_of(out["iy"]), cpu.m_iy);
    c.expect("af'", word_of(out["af_"]), cpu.m_a2 << 8 | cpu.m_f2);
    c.expect("bc'", word_of(out["bc_"]), cpu.m_b2 << 8 | cpu.m_c2);
    c.expect("de'", word_of(out["de_"]), cpu.m_d2 << 8 | cpu.m_e2);
    c.expect("hl'", word_of(out["hl_"]), cpu.m_h2 << 8 | cpu.m_l2);
    if (check_im) c.expect("im", byte_of(out["im"]), cpu.m_im);
    if (check_iff1) c.expect("iff1", out["iff1"].as_int() != 0, (cpu.m_state & z80_cpu::state_iff1) != 0);
    c.expect("iff2", out["iff2"].as_int() != 0, (cpu.m_state & z80_cpu::state_iff2) != 0);
    // The expected value is compared with m_cycles of the core built for this test.
    c.expect("tstates", test["tstates"].as_int(), static_cast<long>(cpu.m_cycles));
    for (const auto& cell : out["ram"].items) {
        char what[16];
        std::snprintf(what, sizeof what, "[%04X]", static_cast<unsigned>(word_of(cell[0])));
        c.expect(what, byte_of(cell[1]), m.ram[word_of(cell[0])]);
    }
    // Every scripted read must have been used.
    c.expect("port reads", static_cast<long>(m.port_reads.size()), static_cast<long>(m.next_read));
    // A mismatched or extra read sets port_fault, so it is reported even when the read count
    // agrees.
    c.expect("port fault", 0, m.port_fault);
    c.expect("port writes", static_cast<long>(want_writes.size()), static_cast<long>(m.port_writes.size()));
    // Pairs are compared only when the counts agree, which keeps the index inside both lists. A
    // count mismatch has already been reported.
    if (want_writes.size() == m.port_writes.size())
        for (size_t n = 0; n < want_writes.size(); n++) {
            c.expect("port", want_writes[n].first, m.port_writes[n].first);
            c.expect("out", want_writes[n].second, m.port_writes[n].second);
        }

    if (c.failures.empty()) {
        counts.passed++;
        return;
    }
    counts.failed++;
    // printed is shared across the file's tests, so at most three failures are printed per file.
    if (printed++ < 3)
        std::printf("%s: %s: want/got%s\n", name.c_str(), test["name"].as_string().c_str(), c.failures.c_str());
}

}  // namespace

void run_z80_file(const std::string& file_name, const json::value& tests, vector_counts& counts) {
    std::string name = file_name;
    // Cutting at the first dot turns "ed_b0.json.gz" into "ed_b0", the form used in the exclusion
    // lists.
    if (auto dot = name.find('.'); dot != std::string::npos) name.resize(dot);
    int printed = 0;
    for (const auto& test : tests.items) run_one(name, test, counts, printed);
}
