#pragma once
// The steps of a picture's band queue and the queue that holds them. A step
// is one pass of composition over output rows: the backdrop fill, a tile
// layer's native picture copied out plainly or shifted, or any other pass
// over whole rows (polygon batches, tag clearing, pass-1 save and merge, side
// bars). The board keeps the queue (composition_state.h); band_queue.h
// queues steps and band_sweep.cpp runs them band by band.
#include "bitmap.h"

#include <cstdint>
#include <deque>
#include <vector>

// A pass over output rows [first, last) of one band, run on the thread
// composing the band. `context` must live until the queue has run.
using row_step = void (*)(void* context, bitmap_rgb32& dst, int first, int last);
// Whether such a pass would write anything on rows [first, last) at the
// point it is reached.
using row_test = bool (*)(void* context, int first, int last);

// A native row stretched over the output width: runs of output columns up
// to `end` that read the same source column (the stretch never goes back).
struct stretch_span {
    int column, end;
};

struct band_step {
    enum kind_t { fill, block, shifted, rows } kind = fill;
    const bitmap_rgb32* src = nullptr;  // block, shifted: the layer's native picture
    bitmap_rgb32 own;                   // holds that picture while the step waits
    int layer = -1;                     // block, shifted: the tile layer it is
    std::vector<int> columns;           // shifted: source column per output column
    std::vector<stretch_span> spans;    // block, stretched
    bool stretch = false, side = false;
    int cols = 0;                       // block: whole blocks that fit
    int start = 0, end = 0;             // shifted: output columns written
    long shift_y = 0;
    uint32_t colour = 0;                // fill
    rectangle clip;                     // fill
    row_step step = nullptr;            // rows
    void* context = nullptr;
    row_test writes = nullptr;          // rows: null when it may always write
};

// The steps of the picture being composed, in the order they were queued.
// Steps are reused picture after picture; a deque, so that a step's own
// picture stays put as the queue grows.
struct band_queue {
    std::deque<band_step> steps;
    int count = 0;            // steps of this picture: [0, count)
    bool deferring = false;   // steps wait for the sweep, else each runs as it is queued
    // A queued step makes the output rows of one native row differ (a
    // shifted copy or a row step); the steps that work out one output row
    // and copy it over the others must come before it.
    bool rows_differ = false;
};
