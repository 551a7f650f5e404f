#pragma once
// The band queue. While a picture is deferred, its passes over output rows
// are queued as steps (band_steps.h) instead of run one by one over the
// whole picture; the sweep (band_sweep.cpp) then runs them band by band,
// every step of a band before the next band, so that each band is composed
// whole while it is in cache. The picture is the same either way. The tile
// copies (tile_drawing.cpp), the polygon batches (quad_raster.cpp) and
// composition's own passes (composition.cpp) queue here; the queue is the
// board's (composition_state.h).
#include "torvik.h"

// Starts deferring the steps of a picture on dst. False, and nothing is
// deferred, unless dst has the board's output shape and the copies are not
// plain ones (factor 1 without margins draws straight into the output).
bool defer_band_steps(torvik& board, const bitmap_rgb32& dst);

// Queues a step; unless deferring, it runs at once over the whole picture.
void queue_fill(torvik& board, bitmap_rgb32& dst, const rectangle& clip, uint32_t colour);
// `writes`, when given, tells whether the step would write anything on the
// rows at the point it is reached; a step that would not lets the copies on
// both sides of it run together.
void queue_rows(torvik& board, bitmap_rgb32& dst, row_step step, void* context, row_test writes = nullptr);

// Whether steps wait that a copy over the whole output would make needless.
bool steps_waiting(const torvik& board);
// A copy of the layer in the board's layer buffer, for the caller to fill
// in and then hand to run_unless_deferring. It reads the layer buffer as it
// is now: while deferring, the step keeps that picture and the board gets
// another buffer to draw into. `covers_output`: the copy writes every output
// pixel, so the steps queued before it are dropped.
band_step& queue_layer_copy(torvik& board, band_step::kind_t kind, bool stretch, bool covers_output);
void run_unless_deferring(torvik& board, bitmap_rgb32& dst);

// Runs the queued steps; the board's layer buffer then holds the last layer
// queued again.
void flush_band_steps(torvik& board, bitmap_rgb32& dst);
// Flushes and stops deferring.
void end_band_steps(torvik& board, bitmap_rgb32& dst);
// The same, handing each band, once composed, to `finished` on the thread
// that composed it. True when every output row went through it (only while
// deferring).
bool end_band_steps(torvik& board, bitmap_rgb32& dst, row_step finished, void* context);
// What is left of a picture that did not finish (a step threw): nothing
// stays queued and nothing is deferred.
void abandon_band_steps(torvik& board);

// band_sweep.cpp: every step of the queue over the whole picture, band by
// band; `finished` (if any) then takes each band. Returns the output rows
// it took. The queue itself is left as it is.
int sweep_bands(const torvik& board, const band_queue& q, bitmap_rgb32& dst, row_step finished, void* context);
