#pragma once
// The copies of the layer buffer into the output bitmap at the render factor.
#include "torvik.h"

// Every opaque layer-buffer pixel as a factor x factor block, with the side
// fill of nearly full rows in the wide state; or, when stretching, each
// native row spread over the whole output width.
void copy_layer(torvik& board, bitmap_rgb32& dst, bool stretch);

// The same shifted by (dx, dy) native pixels, sampled per output pixel.
void copy_layer_shifted(torvik& board, bitmap_rgb32& dst, bool stretch, float dx, float dy);
