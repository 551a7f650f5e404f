#pragma once
// The quad rasteriser's shared state: each drawing thread's own state, the
// shadow-depth buffers (process-wide), and the one-quad entry both drawing
// paths use.
#include "raster_batch.h"
#include "raster_state.h"
#include "torvik.h"

#include <cstdint>
#include <vector>

struct raster_thread_state {
    int quad_index = 0;               // index of the quad being drawn
    bool shadow = false;              // the quad is drawn as a shadow
    int touched_min = 0x40000000;     // rows this thread tagged
    int touched_max = -1;
    int slice_first = -0x40000000;    // rows this thread may write
    int slice_last = 0x40000000;
    rectangle clip{0, 0, 0, 0};       // clip rectangle of the slice
    bool in_slice = false;            // `clip` applies
    bool skip_ids = false;            // no later shadow in this band reads the quad ids
    bool shadow_depth = false;        // the batch draws with shadow depth
    const uint8_t* receives = nullptr;  // per quad of the batch: it receives shadows
};
// This thread's raster state: the only way to it, so that no thread-local
// variable is reached from another file. Drawing fetches it once a batch
// slice or a quad and hands it down.
raster_thread_state& raster_thread();

// Which surfaces receive shadows: the quad drawn last at each pixel (its index
// + 1, 0 for none) and whether each quad of the batch receives.
struct shadow_depth_t {
    std::vector<uint32_t> quad_ids;
    int pitch = 0;
    std::vector<uint8_t> receives;
};
extern shadow_depth_t shadow_depth;

// The corner a line runs to when the quad collapses to two positions, else -1.
int line_end(const raster_quad& q);
void snapshot_quad(const torvik::quad& q, raster_quad& out);
void draw_raster_quad(bitmap_rgb32& dst, const torvik::view_t& view, const raster_quad& q, raster_thread_state& t);
// One quad with this thread's raster state.
void draw_quad(const torvik& board, bitmap_rgb32& dst, const torvik::view_t& view, const torvik::quad& q);
