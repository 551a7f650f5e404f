#include "code_map.h"

#include <cstdio>

#include "input_file.h"

namespace rec {

// The forms are tried in this order with the C library's scanf rules; the
// first that yields all its numbers wins. Anything else is skipped.
void read_code_map_line(code_map& map, const char* line)
{
    unsigned first = 0, second = 0;
    unsigned long long count = 0;
    if (std::sscanf(line, "pc %x %llu", &first, &count) == 2)
        map.pcs.insert(first);
    else if (std::sscanf(line, "edge %x %x", &first, &second) == 2)
        map.edges[first].insert(second);
    else if (std::sscanf(line, "irq %x %x", &first, &second) == 2)
        map.entries.insert(second);
    else if (std::sscanf(line, "entry %x", &first) == 1)
        map.entries.insert(first);
}

bool read_code_map(code_map& map, const std::string& path)
{
    // Only a regular file is opened: a FIFO there would hold start-up for ever.
    const input_file_t file = open_input_file(path);
    if (!file)
        return false;
    // A longer line arrives in pieces of 255 characters, each taken as a line.
    char line[256];
    while (std::fgets(line, sizeof line, file.get()))
        read_code_map_line(map, line);
    return true;
}

} // namespace rec
