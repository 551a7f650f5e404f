// Entry points of the geometry processor's two paths that are filled in with
// the low-level driver and the high-level function table. Until then the
// low-level driver is never made and queued words wait in the input FIFO.
#include "tgp_lle.h"

void torvik::create_tgp_lle() {}
void torvik::reset_tgp_lle() {}
uint16_t torvik::tgp_lle_read(uint32_t) { return 0xFFFF; }
void torvik::tgp_lle_write(uint32_t, uint16_t, uint16_t) {}
void torvik::tgp_dispatch() {}
