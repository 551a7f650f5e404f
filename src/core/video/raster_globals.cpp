// The rasteriser's process-wide flags and tagged rows (declared in
// raster_state.h). Composition defines them where it is built; this file
// stands in for that until the two meet.
#include "raster_state.h"

bool factor_above_one = false;
bool own_raster_rules = false;
int touched_min = 0x40000000;
int touched_max = -1;
