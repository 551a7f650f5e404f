/*
 * Builds small V60 test programs and runs each one on the interpreter and through the recompiler
 * runtime so the two can be compared. The assembler records a fixup for every label reference and
 * patches them all in finish. A machine loads a program's pieces onto a logging bus and resets the
 * core to the program's start. Both run functions step it in line_cycles slices, keeping a
 * register and flag snapshot plus the write accesses after every line, and compare reports the
 * first difference. interpreter_stops runs the interpreter in a forked child so that a crash can
 * be reported by the last PC it reached.
 */
#include "rec_harness.h"

#include "analyse.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rec_test {

void assembler::branch(std::uint8_t opcode16, const std::string& target)
{
    // The displacement field follows the one opcode byte and counts from the branch's own address.
    // For example, a branch at 0x200010 to a label at 0x200000 gets -16, stored as F0 FF.
    m_fixups.push_back({m_code.size() + 1, here(), 2, target});
    put({opcode16, 0, 0});
}

void assembler::dbcc(std::uint8_t opcode, int condition, int reg, const std::string& target)
{
    // Here the displacement starts two bytes into the instruction and still counts from the
    // instruction's first byte.
    m_fixups.push_back({m_code.size() + 2, here(), 2, target});
    put(v60_asm::decrement_branch(opcode, condition, reg, 0));
}

void assembler::mov_label(int reg, const std::string& target)
{
    // mov.w #imm32, Rn: the immediate's four bytes end the instruction.
    put(v60_asm::format1(0x2D, reg, true, v60_asm::imm(0, 2)));
    // The fixup is recorded after put, so the field is the last four bytes; from stays 0 because a
    // width-4 fixup stores the label's address as it is.
    m_fixups.push_back({m_code.size() - 4, 0, 4, target});
}

const bytes& assembler::finish()
{
    for (const fixup& f : m_fixups) {
        const std::uint32_t target = m_labels.at(f.target);
        // A width-2 value keeps only its low 16 bits, written little-endian by the loop. An
        // unknown label makes at() throw std::out_of_range.
        const std::uint32_t value = f.width == 4 ? target : target - f.from;
        for (int i = 0; i < f.width; i++)
            m_code[f.at + i] = std::uint8_t(value >> (8 * i));
    }
    // Cleared so that a later finish call has nothing left to resolve.
    m_fixups.clear();
    return m_code;
}

machine::machine(const program& p) : m_program(p)
{
    bus.attach(&cpu);
    // The undefined opcode is loaded first, so a piece placed at the reset address overwrites it.
    bus.load(reset_address, {undefined_opcode});
    for (const auto& [at, code] : p.pieces)
        bus.load(at, code);
    if (p.handler)
        bus.poke32(0x100, p.handler); // vector 64 with SBR 0
    if (p.poll_address) {
        // Reads of the polled byte cost a cycle more, as the board's I/O does.
        bus.add_trigger({v60_access::read8, p.poll_address, -1, -1, -1, 1});
        // Every poll_period-th read of the polled byte reloads it with bit 0 flipped, so a polling
        // loop sees 0 and 1 alternate. The modulo needs a nonzero poll_period whenever
        // poll_address is set.
        bus.on_access = [this](const v60_access& a) {
            if (a.slot == v60_access::read8 && a.address == m_program.poll_address &&
                ++poll_reads % m_program.poll_period == 0)
                bus.load(a.address, {std::uint8_t(a.data ^ 1)});
        };
    }
    cpu.reset();
    cpu.pc() = p.start;
    cpu.sp() = 0x3F0000;
    // Interrupts are enabled only when a handler vector was written.
    if (p.handler)
        cpu.psw() |= v60_cpu::psw_ie;
}

std::vector<std::uint8_t> machine::image() const
{
    // Addresses are masked to 24 bits, so each piece lands in the first 16 MB of the 32 MB image.
    std::vector<std::uint8_t> out(0x2000000, 0);
    out[reset_address] = undefined_opcode;
    for (const auto& [at, code] : m_program.pieces)
        std::memcpy(&out[at & 0xFFFFFF], code.data(), code.size());
    return out;
}

namespace {

snapshot snap(const v60_cpu& cpu)
{
    snapshot s;
    // The flag order cy, ov, s, z gives the flag numbers that compare prints.
    std::memcpy(s.reg, cpu.m_reg, sizeof s.reg);
    s.flags[0] = cpu.m_cy;
    s.flags[1] = cpu.m_ov;
    s.flags[2] = cpu.m_s;
    s.flags[3] = cpu.m_z;
    return s;
}

void before_line(const program& p, machine& m, int line)
{
    // The first line is left alone: the runtime's fiber starts at PC before
    // it ever looks at the interrupt line.
    if (p.irq_every_line && line > 0)
        m.cpu.set_irq_line(2);
}

void keep_writes(machine& m, outcome& out)
{
    // Only memory and I/O writes of any width are kept. Clearing the log after each line stops
    // reads from piling up.
    for (const v60_access& a : m.bus.log)
        if (a.slot == v60_access::write8 || a.slot == v60_access::write16 || a.slot == v60_access::write32 ||
            a.slot == v60_access::io_write8 || a.slot == v60_access::io_write16 ||
            a.slot == v60_access::io_write32)
            out.writes.push_back(a);
    m.bus.log.clear();
}

} // namespace

outcome run_interpreter(const program& p, int lines)
{
    machine m(p);
    outcome out;
    for (int line = 0; line < lines; line++) {
        before_line(p, m, line);
        m.cpu.run(line_cycles);
        out.lines.push_back(snap(m.cpu));
        keep_writes(m, out);
    }
    return out;
}

rec::code_map map_of(const program& p, map_kind kind)
{
    rec::code_map map;
    if (kind == map_kind::empty)
        return map;
    map = p.full_map;
    if (kind == map_kind::partial) {
        std::set<std::uint32_t> kept;
        for (std::uint32_t e : map.entries)
            if (p.partial_entries.count(e))
                kept.insert(e);
        map.entries = kept;
    }
    return map;
}

outcome run_runtime(const program& p, int lines, bool compile, map_kind kind, bool native_ops)
{
    machine m(p);
    outcome out;
    // If the runtime refuses the core, the empty outcome fails compare as a line-count mismatch
    // unless lines is 0.
    if (!rec::start(&m.cpu))
        return out;
    if (compile) {
        if (!native_ops)
            setenv("QN_NO_NATIVE_OPS", "1", 1);
        const bool made = rec::recompile(m.image(), map_of(p, kind), &out.stats);
        // This always unsets the variable, even when the caller had set it before the call.
        unsetenv("QN_NO_NATIVE_OPS");
        if (!made) {
            rec::stop(&m.cpu);
            return out;
        }
    }
    for (int line = 0; line < lines; line++) {
        before_line(p, m, line);
        rec::run(line_cycles);
        out.lines.push_back(snap(m.cpu));
        keep_writes(m, out);
    }
    rec::stop(&m.cpu);
    return out;
}

std::string interpreter_stops(const program& p, int lines)
{
    void* shared = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return "no shared memory for the probe";
    auto* last_pc = static_cast<volatile std::uint32_t*>(shared);
    const pid_t child = fork();
    if (child == 0) {
        // The child's stderr goes to /dev/null, so its output or crash messages don't mix with the
        // test's.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 2);
        machine m(p);
        // Logging is off so the access log doesn't grow across all the lines when no writes are
        // kept.
        m.bus.logging = false;
        m.cpu.m_insn_hook = [last_pc](std::uint32_t pc) { *last_pc = pc; };
        for (int line = 0; line < lines; line++) {
            before_line(p, m, line);
            m.cpu.run(line_cycles);
        }
        // _exit skips the atexit handlers and static destructors that the child shares with the
        // test process.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::string why;
    // A signal death or a nonzero exit both count as a stop. The instruction at the last published
    // PC is decoded from a fresh machine's image.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const machine m(p);
        const std::uint32_t pc = *last_pc;
        const std::vector<std::uint8_t> image = m.image();
        why = "waits for the V60 handler of \"" + rec::analyser(image, true).decode(pc).text + "\" at ";
        char at[16];
        std::snprintf(at, sizeof at, "%06x", unsigned(pc));
        why += at;
    }
    munmap(shared, 4096);
    return why;
}

std::string compare(const outcome& want, const outcome& got)
{
    std::ostringstream why;
    if (want.lines.size() != got.lines.size()) {
        why << "ran " << got.lines.size() << " lines, not " << want.lines.size();
        return why.str();
    }
    for (std::size_t line = 0; line < want.lines.size(); line++) {
        const snapshot& a = want.lines[line];
        const snapshot& b = got.lines[line];
        if (a == b)
            continue;
        why << "after line " << line << ":" << std::hex;
        for (int r = 0; r < 34; r++)
            if (a.reg[r] != b.reg[r])
                why << " r" << std::dec << r << std::hex << " " << a.reg[r] << " vs " << b.reg[r];
        for (int f = 0; f < 4; f++)
            if (a.flags[f] != b.flags[f])
                why << " flag" << f << " " << int(a.flags[f]) << " vs " << int(b.flags[f]);
        return why.str();
    }
    // Writes are compared only once every line matches; k is the first index where the lists
    // diverge, so three equal writes followed by a mismatch report number 3.
    if (want.writes != got.writes) {
        std::size_t k = 0;
        while (k < want.writes.size() && k < got.writes.size() && want.writes[k] == got.writes[k])
            k++;
        why << "writes differ from number " << k << " (" << want.writes.size() << " vs " << got.writes.size()
            << ")";
    }
    return why.str();
}

} // namespace rec_test
