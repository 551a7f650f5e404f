/*
 * Forwards the printf-style arguments to stderr through vfprintf only when the environment
 * variable exists, whatever it holds.
 */
#include "mb86233_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void mb86233_log(const char *format, ...)
{
    if (!std::getenv("MB86233_LOG"))
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}
