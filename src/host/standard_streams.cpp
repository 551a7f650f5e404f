#include "standard_streams.h"

#include <cerrno>
#include <fcntl.h>

bool open_standard_streams()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Opened on the lowest free number: fd, as the ones below it are open.
        if (open("/dev/null", O_RDWR | O_NOCTTY) != fd) return false;
    }
    return true;
}
