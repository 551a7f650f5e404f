#include "save_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

void replace_with_tmp(const std::string& target, const std::string& tmp)
{
    if (std::rename(tmp.c_str(), target.c_str()) != 0)
        std::remove(tmp.c_str());
}

void save_file_atomically(const std::string& target, const void* data, std::size_t length)
{
    const std::string tmp = target + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return;
    const std::size_t written = length ? std::fwrite(data, 1, length, f) : 0;
    const bool closed = std::fclose(f) == 0;
    if (written != length || !closed) {
        std::remove(tmp.c_str());
        return;
    }
    replace_with_tmp(target, tmp);
}

void read_save_file(const std::string& path, void* destination, std::size_t length)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    std::vector<unsigned char> buffer(length + 1);
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
    const bool read_failed = std::ferror(f) != 0;
    std::fclose(f);
    if (got == length) {
        if (length)
            std::memcpy(destination, buffer.data(), length);
        return;
    }
    if (read_failed)
        return;
    const std::string bad = path + ".bad";
    if (std::rename(path.c_str(), bad.c_str()) == 0)
        std::fprintf(stderr, "%s is not %zu bytes long; ignored and kept as %s\n", path.c_str(),
                     length, bad.c_str());
    else
        std::fprintf(stderr, "%s is not %zu bytes long; ignored (couldn't keep it as %s: %s)\n",
                     path.c_str(), length, bad.c_str(), std::strerror(errno));
}
