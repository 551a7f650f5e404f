#pragma once
// Decoding of the four tilemaps from tile and character RAM.
#include "torvik.h"

// Rebuilds every cache when the RAMs changed (or none was built yet) and
// remembers the palette the layer passes draw with.
void decode_tilemaps(torvik::tile_state& tiles, const uint32_t* palette);
