#include "code_map.h"

#include <cstdio>
#include <memory>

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
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
    if (!file)
        return false;
    // A longer line arrives in pieces of 255 characters, each taken as a line.
    char line[256];
    while (std::fgets(line, sizeof line, file.get()))
        read_code_map_line(map, line);
    return true;
}

} // namespace rec
