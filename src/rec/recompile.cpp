// rec::recompile: analysis, one native function per body, installation.
#include "recompile.h"

#include "v60_cpu.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace rec {

namespace {

std::vector<native_function> records;
std::vector<dispatch_entry> dispatch_vector;
// The core the installed code was built for; start refuses any other core while this is set.
v60_cpu* made_for = nullptr;

void free_all(std::vector<native_function>& functions)
{
    for (native_function& f : functions)
        x64::free_code(reinterpret_cast<void*>(f.code));
    functions.clear();
}

} // namespace

const std::vector<native_function>& installed_functions() { return records; }
v60_cpu* code_core() { return made_for; }

// The table is emptied first so that dispatch never searches entries whose code is about to be
// freed.
void release_code()
{
    install_table(nullptr, 0);
    dispatch_vector.clear();
    free_all(records);
    made_for = nullptr;
}

bool recompile(const std::vector<std::uint8_t>& image, const code_map& map, rec_stats* stats)
{
    v60_cpu* const cpu = bound_core();
    if (!cpu) {
        std::fprintf(stderr, "rec: recompile with no V60 core bound; refused\n");
        return false;
    }
    const auto started = std::chrono::system_clock::now();
    const analysis result = analyse(image, map, true);

    // Built apart from records, so a failure partway leaves the previous functions and table
    // installed.
    std::vector<native_function> made(result.bodies.size());
    std::uint64_t instructions = 0, native_ops = 0, code_bytes = 0;
    for (std::size_t i = 0; i < result.bodies.size(); i++) {
        const function_body& body = result.bodies[i];
        const bool native_forms = std::getenv("QN_NO_NATIVE_OPS") == nullptr;
        std::unique_ptr<x64::compiler> c = x64::compiler::create();
        void* code = nullptr;
        // Without a compiler or generated code, code stays null and the whole recompile fails
        // below.
        if (c) {
            function_emitter f{*c, *cpu, {}, {}, {}, {}, {}, {}};
            native_ops += emit_function(f, result, body, i, native_forms);
            code = c->generate();
            if (code) {
                made[i].entry = body.entry;
                made[i].code = reinterpret_cast<native_code>(code);
                // Keeps the native address of each labelled V60 address, which reentry_lookup
                // later searches by the current PC.
                for (const auto& [pc, l] : f.labels)
                    made[i].labels.emplace(pc, c->label_address(l));
                code_bytes += c->executable_size();
                instructions += body.pcs.size();
            }
        }
        if (!code) {
            std::fprintf(stderr, "rec: couldn't make native code for %06x\n", unsigned(body.entry));
            free_all(made);
            return false;
        }
    }

    free_all(records);
    records = std::move(made);
    // Cleared before refilling because the runtime holds a pointer into this vector's storage.
    dispatch_vector.clear();
    for (const native_function& f : records)
        dispatch_vector.push_back({f.entry, f.code});
    // dispatch binary-searches by pc with lower_bound, so the entries must be sorted here.
    std::sort(dispatch_vector.begin(), dispatch_vector.end(),
              [](const dispatch_entry& a, const dispatch_entry& b) { return a.pc < b.pc; });
    install_table(dispatch_vector.data(), dispatch_vector.size());
    made_for = cpu;

    if (stats) {
        stats->functions = result.bodies.size();
        stats->instructions = instructions;
        stats->native_ops = native_ops;
        stats->code_bytes = code_bytes;
        // Nanoseconds divided by 1e6 give milliseconds: 2,500,000 ns becomes 2.5 ms.
        stats->ms = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now() -
                                                                                  started)
                               .count()) /
                    1e6;
    }
    return true;
}

} // namespace rec
