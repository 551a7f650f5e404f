#pragma once
// A sorted batch of quads made ready to be drawn on any rows: its corners
// copied out of the point pool and binned by band of rows, with the view it
// was sorted under; and the store of the batches one picture records for its
// band sweep. The board keeps the store (composition_state.h); the quad
// rasteriser (quad_raster.cpp) fills and draws the batches.
#include "bitmap.h"
#include "polygon_types.h"

#include <cstdint>
#include <deque>
#include <vector>

class torvik;

// A quad's corners copied out of the point pool, so that drawing reads the
// batch in order instead of chasing pointers.
struct raster_quad {
    float fx[4], fy[4];
    int sx[4], sy[4];
    uint32_t colour;
    bool shadow;  // semi-transparent from an object with bits 19-22 set
};

// Quads by band of rows, in batch order. Each slice works band by band so
// its pixels stay in cache, and visits only the quads that reach the band;
// every row still sees its quads in sorted order.
struct row_bins {
    int band = 0;                    // rows per band
    std::vector<raster_quad> quads;  // the batch in order, copied out
    std::vector<int> lo, hi;         // bands each quad reaches
    std::vector<uint32_t> start;     // per band, into items
    std::vector<uint32_t> items;     // quad indexes

    // Copies the corners out and notes the rows each quad can write; notes
    // which quads receive shadows when `receives` is given.
    void snapshot(const torvik& board, const torvik_view& v, int n, int width, uint8_t* receives);
};

// One batch ready to draw on any rows: its view held to the clip box, and
// its quads binned by band.
struct raster_batch {
    torvik_view whole;
    rectangle box{0, 0, 0, 0};
    bool shadows = false;
    row_bins bins;
    std::vector<uint8_t> receives;

    void take(const torvik& board, const bitmap_rgb32& dst, int n, bool with_shadows);
    // Rows [first, last) counted from the clip box's top, on this thread;
    // the rows it tagged are left in this thread's raster state.
    void draw_rows(bitmap_rgb32& dst, int first, int last) const;
};

// The batches of the picture being composed. While deferring, each batch
// drawn in row slices is recorded here and queued on the band queue instead
// of drawn at once; the queue's steps point at them, so they stay put (a
// deque) until the picture is done and are reused by the next one.
struct raster_batches {
    std::deque<raster_batch> recorded;
    size_t used = 0;
    bool deferring = false;
    raster_batch now;  // a batch drawn at once

    raster_batch& next() {
        if (used == recorded.size()) recorded.emplace_back();
        return recorded[used++];
    }
};

// Deferrable: the batches of a picture on dst would be drawn in row slices,
// not one by one. Starting to defer forgets the batches of the last picture.
bool polygon_batches_deferrable(const torvik& board, const bitmap_rgb32& dst);
void defer_polygon_batches(torvik& board, bool on);
