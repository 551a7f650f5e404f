#include "save_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "input_file.h"

namespace {

bool is_regular(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// After a rename the folder's own entries must reach the disk too, or a crash
// of the machine can bring the old name back. A file system that can't flush
// a folder has nothing more to lose by it, so a failure changes nothing.
void flush_folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool write_all(int fd, const unsigned char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

// The temporary file, opened without ever waiting on what stands at its name
// (a FIFO there refuses or shows as not a file); -1 with why set otherwise.
int open_tmp(const std::string& tmp, std::string& why)
{
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}  // namespace

void report_save_failure(const std::string& target, const std::string& reason)
{
    std::fprintf(stderr, "couldn't save %s: %s%s\n", target.c_str(), reason.c_str(),
                 is_regular(target) ? " (the previous copy is kept)" : "");
}

bool replace_with_tmp(const std::string& target, const std::string& tmp)
{
    if (std::rename(tmp.c_str(), target.c_str()) == 0) {
        flush_folder_of(target);
        return true;
    }
    const int err = errno;
    ::unlink(tmp.c_str());
    report_save_failure(target, std::strerror(err));
    return false;
}

bool save_file_atomically(const std::string& target, const void* data, std::size_t length)
{
    const std::string tmp = target + ".tmp";
    std::string why;
    const int fd = open_tmp(tmp, why);
    if (fd < 0) {
        report_save_failure(target, "can't write " + tmp + ": " + why);
        return false;
    }
    // The data reach the disk before the name moves: after a crash the target
    // is the old file or the whole new one, never an empty or short one.
    int err = 0;
    if (!write_all(fd, static_cast<const unsigned char*>(data), length) || ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        report_save_failure(target, std::strerror(err));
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
    const input_file_t in = open_input_file(path);
    if (!in) {
        if (!in.absent)
            std::fprintf(stderr, "couldn't read %s: %s; the game starts without it\n", path.c_str(),
                         in.why_not.c_str());
        return;
    }
    std::vector<unsigned char> buffer(length + 1);
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
    const bool read_failed = std::ferror(in.get()) != 0;
    const int read_error = errno;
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
    bool still_under_path = false;
    for (int tries = 0; tries < 100; tries++) {
        if (::link(path.c_str(), bad.c_str()) == 0) {
            // The kept name stays even when the original can't go: the next
            // save replaces the original name, and the kept one still holds
            // the rejected file.
            kept = true;
            still_under_path = ::unlink(path.c_str()) != 0;
            err = errno;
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
    if (kept && still_under_path)
        std::fprintf(stderr, "%s is not %zu bytes long; ignored and kept as %s (%s itself couldn't be removed: %s)\n",
                     path.c_str(), length, bad.c_str(), path.c_str(), std::strerror(err));
    else if (kept)
        std::fprintf(stderr, "%s is not %zu bytes long; ignored and kept as %s\n", path.c_str(),
                     length, bad.c_str());
    else
        std::fprintf(stderr, "%s is not %zu bytes long; ignored (couldn't keep it as %s: %s)\n",
                     path.c_str(), length, bad.c_str(), std::strerror(err));
}
