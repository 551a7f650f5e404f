#pragma once
// The copies of the layer buffer into the output bitmap at the render factor,
// and the queue that runs them (with composition's other row steps) band by
// band over the output.
#include "torvik.h"

// Every opaque layer-buffer pixel as a factor x factor block, with the side
// fill of nearly full rows in the wide state; or, when stretching, each
// native row spread over the whole output width.
void copy_layer(torvik& board, bitmap_rgb32& dst, bool stretch);

// The same shifted by (dx, dy) native pixels, sampled per output pixel.
void copy_layer_shifted(torvik& board, bitmap_rgb32& dst, bool stretch, float dx, float dy);

// Composition's tile groups: while deferring, the copies above (and the
// backdrop fill) are queued and run together row by row at the flush; the
// picture is the same as copying each at once. defer_tile_copies is false
// (and nothing is deferred) when dst is not the board's output shape.
bool defer_tile_copies(const torvik& board, const bitmap_rgb32& dst);
void queue_fill(torvik& board, bitmap_rgb32& dst, const rectangle& clip, uint32_t colour);
void flush_tile_copies(torvik& board, bitmap_rgb32& dst);
void end_tile_copies(torvik& board, bitmap_rgb32& dst);

// Any other step that works on whole output rows, queued with the copies and
// run in queue order on output rows [first, last) of each band, on the
// thread composing the band. `context` must live until the queue has run.
// `writes`, when given, tells whether the step would write anything on the
// rows at the point it is reached; a step that would not lets the copies on
// both sides of it run together.
using row_step = void (*)(void* context, bitmap_rgb32& dst, int first, int last);
using row_test = bool (*)(void* context, int first, int last);
void queue_rows(torvik& board, bitmap_rgb32& dst, row_step step, void* context, row_test writes = nullptr);

// end_tile_copies that also hands each band, once composed, to `finished`:
// every output row passes through it exactly once. Only while deferring.
void end_tile_copies(torvik& board, bitmap_rgb32& dst, row_step finished, void* context);
