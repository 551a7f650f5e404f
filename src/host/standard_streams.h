#pragma once
// Descriptors 0, 1 and 2 are the standard streams, whatever the program was
// started with. One that was closed (`2>&-`, a launcher that closes them)
// would be the number of the next file, socket or display connection the
// program opens, and the messages meant for the error stream would go into
// that: a save, the log, the X server.

// Puts /dev/null on each of the three that is closed. Call first, before SDL
// or any file is opened. False when one stays closed (no /dev/null).
bool open_standard_streams();
