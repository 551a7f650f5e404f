#pragma once
// One tile layer into the output bitmap (torvik::draw_tiles): the copies of
// the layer buffer at the render factor that it queues on the band queue.
#include "torvik.h"

// The layer buffer's opaque pixels as factor x factor blocks, with the side
// fill of nearly full rows in the wide state; or, when stretching, each
// native row spread over the whole output width.
void copy_layer(torvik& board, bitmap_rgb32& dst, bool stretch);

// The same shifted by (dx, dy) native pixels, sampled per output pixel.
void copy_layer_shifted(torvik& board, bitmap_rgb32& dst, bool stretch, float dx, float dy);

// QN_TILE_SKIP: the layer is left out of every picture.
bool tile_layer_skipped(int layer);
