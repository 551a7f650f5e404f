// The two files made from an analysis: a code map in the format the reader
// takes, and a listing of every body for reading by people.

#include "analyse.h"
#include "code_map.h"

#include <cstdio>
#include <memory>

namespace rec {

namespace {

using file_t = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The fclose deleter runs when the handle goes out of scope; a null handle from a failed fopen is
// never closed.
file_t create(const std::string& path) { return file_t(std::fopen(path.c_str(), "w"), std::fclose); }

} // namespace

void write_code_map(const analysis& result, const std::string& path)
{
    const file_t file = create(path);
    if (!file)
        return;
    std::fputs("# Quorren (Torvik) code map for the on-device recompiler: where the functions start\n"
               "# and where the indirect jumps and calls lead. Addresses only, nothing from the ROM.\n",
               file.get());
    // Only entries that got a body are written, so an entry that failed to decode is absent from
    // the new map.
    for (const function_body& body : result.bodies)
        std::fprintf(file.get(), "entry %06x\n", body.entry);
    // One line per source and target, in the form read_code_map_line reads as an edge.
    for (const auto& [source, targets] : result.edges)
        for (std::uint32_t target : targets)
            std::fprintf(file.get(), "edge %06x %06x\n", source, target);
}

void write_listing(const analysis& result, const std::string& path)
{
    const file_t file = create(path);
    if (!file)
        return;
    for (const function_body& body : result.bodies) {
        std::fprintf(file.get(), "F %06x\n", body.entry);
        for (std::uint32_t address : body.pcs) {
            // build_body adds only decoded addresses, so every body pc is in insns.
            const insn& in = result.insns.at(address);
            std::fprintf(file.get(), "I %06x %u %s", address, in.length, kind_name(in.kind));
            for (std::uint32_t target : in.targets)
                std::fprintf(file.get(), " %06x", target);
            // The text is empty unless the analysis kept texts, leaving just the separator.
            std::fprintf(file.get(), " ; %s\n", in.text.c_str());
        }
    }
}

} // namespace rec
