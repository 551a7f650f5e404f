#pragma once
// What a board keeps while composing its pictures, beyond its output and
// layer buffer: the band queue of the picture being composed, the polygon
// batches recorded for it, and the settings that choose between paths that
// give the same picture. A picture depends on nothing else of the process
// but the row pool and the raster state raster_state.h and quad_raster.h
// name as process-wide. Between pictures the queue is empty and nothing is
// deferred, whichever way the last picture ended.
#include "band_steps.h"
#include "raster_batch.h"

struct composition_state {
    band_queue queue;
    raster_batches batches;
    // The tile layer whose native picture the board's layer buffer holds:
    // -1 while that buffer is one a queued step handed back in exchange.
    int layer_in_buffer = -1;

    // Settings. Each pair of paths gives the same picture, which the tests
    // compare; the board's defaults are the fast ones.
    bool banded = true;        // the board's output band by band, else pass by pass
    bool uniform_rows = true;  // copies whose output rows come out alike worked out
                               // once per native row, else step by step on every row
};
