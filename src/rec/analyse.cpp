/*
 * Decodes V60 instructions from a program image and groups them into functions. analyse seeds an
 * analyser with the code map's entries, the reset address and the map's indirect edges, then
 * explores. It then filters the edges, clears the decoded instructions and explores again with the
 * filtered edges. Next it builds a body for each entry that decoded and copies the remaining edges
 * onto branch and jump instructions. decode runs the disassembler through byte_at, and classify
 * derives the kind and direct targets from the opcode byte and the text.
 */
#include "analyse.h"

#include "text_match.h"
#include "v60_disassembler.h"

#include <deque>
#include <sstream>

namespace rec {

using std::uint32_t;
using std::uint8_t;

namespace {

constexpr uint32_t reset_address = 0xFFFFF0;
// Addresses are 24 bits; image offsets and relative targets wrap with this mask.
constexpr uint32_t address_mask = 0xFFFFFF;

} // namespace

const char* kind_name(insn_kind kind)
{
    switch (kind) {
    case insn_kind::normal: return "normal";
    case insn_kind::branch: return "branch";
    case insn_kind::jump: return "jump";
    case insn_kind::call: return "call";
    case insn_kind::ret: return "ret";
    case insn_kind::bad: return "bad";
    }
    // Reached only for a value outside the enumerators.
    return "bad";
}

bool in_code_range(uint32_t address)
{
    return (address >= 0x200000 && address <= 0x2FFFFF) || (address >= 0xF80000 && address <= 0xFFFFFF);
}

// Bytes past the end of the image read as 0, as if it had been padded out:
// the image the caller hands in may be shorter than the 16 MiB address space.
uint8_t analyser::byte_at(uint32_t address) const
{
    const uint32_t offset = address & address_mask;
    return offset < m_image.size() ? m_image[offset] : 0;
}

std::int32_t analyser::signed16_at(uint32_t address) const
{
    // Little-endian, low byte first, then sign-extended from 16 bits; e.g. bytes FE FF give -2.
    return std::int16_t(uint32_t(byte_at(address)) | uint32_t(byte_at(address + 1)) << 8);
}

insn analyser::decode(uint32_t address) const
{
    std::ostringstream text;
    v60_disassembler disassembler;
    // Only the length bits of the result are kept; classify works from the opcode byte and the
    // text instead.
    const uint32_t result =
        disassembler.disassemble(text, address, [this](uint32_t a) { return byte_at(a); });
    insn in;
    in.pc = address;
    in.length = result & v60_disassembler::length_mask;
    in.opcode = byte_at(address);
    in.text = text.str();
    // Runs before the text may be cleared, because the target matchers read it.
    classify(in);
    if (!m_keep_texts)
        in.text.clear();
    return in;
}

void analyser::classify(insn& in) const
{
    const uint32_t a = in.pc;
    // A zero length, text starting with '$' or text containing ERR marks the instruction bad,
    // which ends the walk along that path.
    if (in.length == 0 || (!in.text.empty() && in.text[0] == '$') || in.text.find("ERR") != std::string::npos) {
        in.kind = insn_kind::bad;
        return;
    }
    const uint8_t op = in.opcode;
    auto relative = [&](std::int32_t displacement) {
        // Targets count from the instruction's own address and wrap to 24 bits; e.g. at 0x200010 a
        // displacement of -0x10 gives 0x200000.
        in.targets.push_back((a + uint32_t(displacement)) & address_mask);
    };
    if (op == 0x48) { // BSR
        relative(signed16_at(a + 1));
        in.kind = insn_kind::call;
    } else if (op == 0x49) { // CALL
        match_call_target(in.targets, in.text);
        in.kind = insn_kind::call;
    } else if (op >= 0x60 && op <= 0x7F) {
        // 0x60-0x6F carry an 8-bit displacement, 0x70-0x7F a 16-bit one.
        relative(op < 0x70 ? std::int32_t(std::int8_t(byte_at(a + 1))) : signed16_at(a + 1));
        // Masking bit 4 makes 0x6A and 0x7A the unconditional forms; every other opcode in the
        // range is a conditional branch.
        in.kind = (op & 0xEF) == 0x6A ? insn_kind::jump : insn_kind::branch;
    } else if (op == 0xC6 || op == 0xC7) { // DBcc
        // Here the displacement follows a second byte, at a+2.
        relative(signed16_at(a + 2));
        in.kind = insn_kind::branch;
    } else if (op == 0xC9 || op == 0xF8 || op == 0xF9) { // BRKV, TRAP
        // Calls without a known target, so the walk goes on after them.
        in.kind = insn_kind::call;
    } else if (op == 0xCA || op == 0xE2 || op == 0xE3 || op == 0xEA || op == 0xEB || op == 0xFA || op == 0xFB) {
        in.kind = insn_kind::ret;
    } else if (op == 0xD6 || op == 0xD7) { // JMP
        match_target(in.targets, in.text);
        in.kind = insn_kind::jump;
    } else if (op == 0xE8 || op == 0xE9) { // JSR
        match_target(in.targets, in.text);
        in.kind = insn_kind::call;
    } else {
        in.kind = insn_kind::normal;
    }
}

void analyser::explore(const std::set<uint32_t>& seeds)
{
    std::deque<uint32_t> work(entries.begin(), entries.end());
    work.insert(work.end(), seeds.begin(), seeds.end());

    auto follow = [&](const insn& in, uint32_t target) {
        // Only targets of calls become entries; branch and jump targets are walked as part of the
        // current code.
        if (in.kind == insn_kind::call)
            entries.insert(target);
        work.push_back(target);
    };

    while (!work.empty()) {
        uint32_t address = work.front();
        work.pop_front();
        if (!in_code_range(address))
            continue;
        // Each instruction is decoded once per pass: a sequence stops where
        // an earlier one has been.
        while (!insns.count(address)) {
            const insn& in = insns.emplace(address, decode(address)).first->second;
            if (in.kind == insn_kind::bad)
                break;
            for (uint32_t target : in.targets)
                follow(in, target);
            // Recorded indirect targets are followed like decoded ones, under the same call rule.
            if (const auto e = edges.find(address); e != edges.end())
                for (uint32_t target : e->second)
                    follow(in, target);
            // Branches and calls fall through to the next instruction; jumps and returns end the
            // straight line.
            if (in.kind == insn_kind::jump || in.kind == insn_kind::ret)
                break;
            address += in.length;
            if (!in_code_range(address))
                break;
        }
    }
}

namespace {

// Drops the edges that say nothing more than decoding does: sources never
// decoded, fall-throughs, and every edge of an instruction that does not
// transfer control.
void filter_edges(std::map<uint32_t, std::set<uint32_t>>& edges, const std::map<uint32_t, insn>& insns)
{
    for (auto e = edges.begin(); e != edges.end();) {
        const auto found = insns.find(e->first);
        if (found == insns.end()) {
            e = edges.erase(e);
            continue;
        }
        const insn& in = found->second;
        // Drops the fall-through address, e.g. an edge to 0x200003 from a 3-byte instruction at
        // 0x200000.
        e->second.erase(in.pc + in.length);
        if (in.kind == insn_kind::normal)
            e->second.clear();
        e = e->second.empty() ? edges.erase(e) : std::next(e);
    }
}

// Everything reachable from the entry by branches, jumps and fall-through;
// calls are not followed into their callees.
function_body build_body(uint32_t entry, const std::map<uint32_t, insn>& insns,
                         const std::map<uint32_t, std::set<uint32_t>>& edges)
{
    std::set<uint32_t> visited;
    std::deque<uint32_t> queue{entry};
    while (!queue.empty()) {
        uint32_t address = queue.front();
        queue.pop_front();
        for (;;) {
            if (visited.count(address))
                break;
            const auto found = insns.find(address);
            // Undecoded or bad addresses are left out of the body, and the walk along that path
            // ends there.
            if (found == insns.end() || found->second.kind == insn_kind::bad)
                break;
            const insn& in = found->second;
            visited.insert(address);
            // Calls are not followed; their return point is reached by falling through.
            if (in.kind == insn_kind::branch || in.kind == insn_kind::jump) {
                queue.insert(queue.end(), in.targets.begin(), in.targets.end());
                if (const auto e = edges.find(address); e != edges.end())
                    queue.insert(queue.end(), e->second.begin(), e->second.end());
            }
            if (in.kind == insn_kind::jump || in.kind == insn_kind::ret)
                break;
            address += in.length;
        }
    }
    function_body body;
    body.entry = entry;
    body.pcs.reserve(visited.size());
    // Entry first, then the rest in set order, which is ascending.
    body.pcs.push_back(entry);
    for (uint32_t address : visited)
        if (address != entry)
            body.pcs.push_back(address);
    return body;
}

} // namespace

analysis analyse(const std::vector<uint8_t>& image, const code_map& map, bool keep_texts)
{
    analyser state(image, keep_texts);
    state.entries = map.entries;
    // The reset address is an entry even when the map lacks it.
    state.entries.insert(reset_address);
    state.edges = map.edges;

    state.explore(map.pcs);
    filter_edges(state.edges, state.insns);
    // The second pass decodes everything again using only the filtered edges; entries found in the
    // first pass remain.
    state.insns.clear();
    state.explore(map.pcs);

    analysis result;
    for (uint32_t entry : state.entries) {
        const auto found = state.insns.find(entry);
        // Entries outside the code ranges, or ones that did not decode, get no body.
        if (found != state.insns.end() && found->second.kind != insn_kind::bad)
            result.bodies.push_back(build_body(entry, state.insns, state.edges));
    }
    for (const auto& [source, targets] : state.edges) {
        const auto found = state.insns.find(source);
        if (found != state.insns.end() &&
            (found->second.kind == insn_kind::branch || found->second.kind == insn_kind::jump))
            found->second.indirect_targets.assign(targets.begin(), targets.end());
    }
    result.insns = std::move(state.insns);
    result.edges = std::move(state.edges);
    return result;
}

} // namespace rec
