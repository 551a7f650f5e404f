// The core's two diagnostic printers and its always-on check.
#include "v60_cpu.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void v60_debug_log(const char *format, ...)
{
	// Read every time so a debugger can switch logging on mid-run.
	if (!std::getenv("V60_LOG"))
		return;
	va_list args;
	va_start(args, format);
	std::vfprintf(stderr, format, args);
	va_end(args);
}

void v60_fatal(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	std::vfprintf(stderr, format, args);
	va_end(args);
	std::fputc('\n', stderr);
	std::fflush(stderr);
	std::abort();
}

void v60_check_failed(const char *condition, const char *file, int line, const char *function)
{
	std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, condition);
	std::fflush(stderr);
	std::abort();
}
