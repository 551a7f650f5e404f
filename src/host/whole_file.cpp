#include "whole_file.h"

#include <cstdio>
#include <sys/stat.h>

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out,
                     std::uint64_t min_size, std::uint64_t max_size)
{
    out.clear();
    // Checked before opening too: opening a FIFO would wait for a writer.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // The size comes from the open file, so it is the file that gets read.
    bool ok = ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<std::uint64_t>(st.st_size) >= min_size &&
              static_cast<std::uint64_t>(st.st_size) <= max_size;
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        ok = out.empty() || std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    if (!ok)
        out.clear();
    return ok;
}
