#include "mb86233.h"

// Boards without external registers read them as 0 and drop writes.
uint32_t mb86233_bus::extreg_read(int)
{
    return 0;
}

void mb86233_bus::extreg_write(int, uint32_t)
{
}
