/*
 * Opens a path for reading only when it names a regular file, and says why not otherwise. The path
 * is checked with stat, opened non-blocking so that a FIFO swapped in meanwhile cannot stall the
 * open, then checked again with fstat on the descriptor. Only after that is it set back to
 * blocking and wrapped in a FILE that closes itself.
 */
#include "input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string not_a_file(mode_t mode)
{
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    return "it is not a regular file";
}

input_file_t failed(int err)
{
    input_file_t in;
    // ENOENT and ENOTDIR both count as absent and leave why_not empty; any other error gives the
    // system's text.
    in.absent = err == ENOENT || err == ENOTDIR;
    if (!in.absent) in.why_not = std::strerror(err);
    return in;
}

}  // namespace

input_file_t open_input_file(const std::string& path)
{
    // Looked at before opening, so nothing but a regular file is ever opened.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return failed(errno);
    input_file_t in;
    if (!S_ISREG(st.st_mode)) {
        in.not_a_file = true;
        in.why_not = not_a_file(st.st_mode);
        return in;
    }
    // Something else may take the name in between: the open never waits, and
    // the open file is looked at again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return failed(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        in.not_a_file = true;
        in.why_not = not_a_file(st.st_mode);
        return in;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // If F_GETFL fails, the descriptor stays non-blocking.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Once fdopen succeeds the FILE owns the descriptor; if it fails, the descriptor is closed by
    // hand.
    in.file.reset(::fdopen(fd, "rb"));
    if (!in.file) {
        const int err = errno;
        ::close(fd);
        return failed(err);
    }
    return in;
}

bool read_rest(std::FILE* file, std::string& out)
{
    out.clear();
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, got);
    return std::ferror(file) == 0;
}
