/*
 * Reads a file whole into a byte vector after checking its size on the open handle; out is cleared
 * on every failure.
 */
#include "whole_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "input_file.h"

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& out,
                     std::uint64_t min_size, std::uint64_t max_size, std::string* why_not)
{
    out.clear();
    input_file_t in = open_input_file(path);
    if (!in) {
        if (why_not) *why_not = in.why_not;
        return false;
    }
    // The size comes from the open file, so it is the file that gets read.
    struct stat st;
    bool ok = ::fstat(fileno(in.get()), &st) == 0 && st.st_size >= 0 &&
              static_cast<std::uint64_t>(st.st_size) >= min_size &&
              static_cast<std::uint64_t>(st.st_size) <= max_size;
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        errno = 0;
        // An empty file skips fread; errno is cleared first so a short read with no error is
        // reported as the file ending early.
        ok = out.empty() || std::fread(out.data(), 1, out.size(), in.get()) == out.size();
        if (!ok && why_not) *why_not = errno ? std::strerror(errno) : "the file ended early";
    }
    if (!ok)
        out.clear();
    return ok;
}
