// Entry points of the geometry processor's low-level driver. Until it
// lands the driver is never made and the high-level functions serve.
#include "tgp_lle.h"

void torvik::create_tgp_lle() {}
void torvik::reset_tgp_lle() {}
uint16_t torvik::tgp_lle_read(uint32_t) { return 0xFFFF; }
void torvik::tgp_lle_write(uint32_t, uint16_t, uint16_t) {}
