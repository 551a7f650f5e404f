#include "save_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

void report_save_failure(const std::string& target, const std::string& reason)
{
    std::fprintf(stderr, "couldn't save %s: %s (the previous copy is kept)\n", target.c_str(), reason.c_str());
}

bool replace_with_tmp(const std::string& target, const std::string& tmp)
{
    if (std::rename(tmp.c_str(), target.c_str()) == 0)
        return true;
    const int err = errno;
    std::remove(tmp.c_str());
    report_save_failure(target, std::strerror(err));
    return false;
}

bool save_file_atomically(const std::string& target, const void* data, std::size_t length)
{
    const std::string tmp = target + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        report_save_failure(target, "can't write " + tmp + ": " + std::strerror(errno));
        return false;
    }
    errno = 0;
    const std::size_t written = length ? std::fwrite(data, 1, length, f) : 0;
    int err = written != length ? errno : 0;
    if (std::fclose(f) != 0 && err == 0)
        err = errno;
    if (written != length || err != 0) {
        std::remove(tmp.c_str());
        report_save_failure(target, err ? std::strerror(err) : "short write");
        return false;
    }
    return replace_with_tmp(target, tmp);
}

std::string free_bad_name(const std::string& path)
{
    struct stat st;
    std::string name = path + ".bad";
    for (int n = 2; ::lstat(name.c_str(), &st) == 0; n++)
        name = path + ".bad." + std::to_string(n);
    return name;
}

void read_save_file(const std::string& path, void* destination, std::size_t length)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "couldn't read %s: %s; the game starts without it\n", path.c_str(), std::strerror(errno));
        return;
    }
    std::vector<unsigned char> buffer(length + 1);
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
    const bool read_failed = std::ferror(f) != 0;
    const int read_error = errno;
    std::fclose(f);
    if (got == length) {
        if (length)
            std::memcpy(destination, buffer.data(), length);
        return;
    }
    if (read_failed) {
        std::fprintf(stderr, "couldn't read %s: %s; the game starts without it\n", path.c_str(), std::strerror(read_error));
        return;
    }
    // link() never replaces an existing name, so a file kept earlier is never
    // lost, even to a name taken since free_bad_name looked; a file system
    // without links gets a rename to the name just found free.
    std::string bad = free_bad_name(path);
    int err = 0;
    bool kept = false;
    for (int tries = 0; tries < 100; tries++) {
        if (::link(path.c_str(), bad.c_str()) == 0) {
            kept = std::remove(path.c_str()) == 0;
            err = errno;
            if (!kept)
                ::unlink(bad.c_str());
            break;
        }
        err = errno;
        if (err != EEXIST) {
            kept = std::rename(path.c_str(), bad.c_str()) == 0;
            err = errno;
            break;
        }
        bad = free_bad_name(path);
    }
    if (kept)
        std::fprintf(stderr, "%s is not %zu bytes long; ignored and kept as %s\n", path.c_str(),
                     length, bad.c_str());
    else
        std::fprintf(stderr, "%s is not %zu bytes long; ignored (couldn't keep it as %s: %s)\n",
                     path.c_str(), length, bad.c_str(), std::strerror(err));
}
