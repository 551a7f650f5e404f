#pragma once

// Finds the game's V60 functions in the program image: follows control flow
// from the code map's seeds and gives every entry the body reachable from it
// without entering a callee.

#include "code_map.h"
#include "text_match.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rec {

enum class insn_kind : std::uint8_t { normal, branch, jump, call, ret, bad };

// "normal", "branch", "jump", "call", "ret" or "bad".
const char* kind_name(insn_kind kind);

struct insn {
    std::uint32_t pc = 0;
    std::uint32_t length = 0;
    std::uint8_t opcode = 0;
    insn_kind kind = insn_kind::normal;
    std::string text;
    std::vector<std::uint32_t> targets;          // direct, from decoding
    std::vector<std::uint32_t> indirect_targets; // from the code map's edges, ascending
};

struct function_body {
    std::uint32_t entry = 0;
    std::vector<std::uint32_t> pcs; // the entry, then the rest ascending
};

struct analysis {
    std::map<std::uint32_t, insn> insns;
    std::vector<function_body> bodies; // ascending by entry
    std::map<std::uint32_t, std::set<std::uint32_t>> edges;
};

// Only these ranges hold code: 0x200000-0x2FFFFF and 0xF80000-0xFFFFFF.
bool in_code_range(std::uint32_t address);

class analyser {
public:
    analyser(const std::vector<std::uint8_t>& image, bool keep_texts) : m_image(image), m_keep_texts(keep_texts) {}

    insn decode(std::uint32_t address) const;
    void explore(const std::set<std::uint32_t>& seeds);

    std::map<std::uint32_t, insn> insns;
    std::set<std::uint32_t> entries;
    std::map<std::uint32_t, std::set<std::uint32_t>> edges;

private:
    std::uint8_t byte_at(std::uint32_t address) const;
    std::int32_t signed16_at(std::uint32_t address) const;
    void classify(insn& in) const;

    const std::vector<std::uint8_t>& m_image;
    bool m_keep_texts;
};

analysis analyse(const std::vector<std::uint8_t>& image, const code_map& map, bool keep_texts);

} // namespace rec
