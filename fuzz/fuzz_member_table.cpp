// The member list data file (qn_members.txt): any text must give a usable
// table or a reason why not, never a table with rows out of their layout.
#include "fuzz_support.h"
#include "member_table.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratch_file(member_table_file);
    fuzz::write_file(path, data, size);
    const rom_member_table table = read_member_table(path);
    if (table.rows.size() != 34 || table.signature_row >= table.rows.size()) std::abort();
    if (table.problem.empty())
        for (const rom_member& row : table.rows)
            if (row.name.empty() || row.name == "?") std::abort();
    return 0;
}
