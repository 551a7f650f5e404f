#include "standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool open_standard_streams()
{
    bool all = true;
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number, which is fd as the ones below it are open.
        const int null_fd = open("/dev/null", O_RDWR | O_NOCTTY);
        if (null_fd < 0) {
            all = false;
            continue;
        }
        if (null_fd != fd) {
            if (dup2(null_fd, fd) != fd) all = false;
            close(null_fd);
        }
    }
    return all;
}
