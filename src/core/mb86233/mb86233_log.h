// Diagnostics of the MB86233 core, printed only while MB86233_LOG is set.
#pragma once

// Prints the formatted text on stderr when MB86233_LOG is set; the variable
// is read at every call so it can be switched on in a running session.
void mb86233_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
