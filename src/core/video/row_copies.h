#pragma once
// The pixel work of a tile copy on one native row: opaque pixels laid over
// what is there, the row widened into blocks of the render factor or
// stretched over the output width, and the side fill that carries a nearly
// full row's edge colours into the margins. The band sweep (band_sweep.cpp)
// puts these together; they touch only the rows they are given, so any
// thread may run them on its own rows.
#include "torvik.h"

#include <cstdint>
#include <vector>

// a / b rounded down, for b > 0.
inline int floor_div(long a, int b) {
    long q = a / b;
    if ((a % b != 0) && (a < 0)) q--;
    return int(q);
}

// p where it is opaque, else what is already there; written with masks so
// that neither a branch nor a conditional store is made of it.
inline uint32_t over(uint32_t p, uint32_t under) {
    const uint32_t keep = 0u - uint32_t(p == torvik::empty_pixel);
    return (p & ~keep) | (under & keep);
}

// The opaque pixels of a native row stretched into one output row, by runs
// of output columns that read one source column (band_steps.h).
void stretch_row(const std::vector<stretch_span>& spans, const uint32_t* src, uint32_t* out);

// The opaque pixels of `cols` native pixels as blocks of f output pixels
// (f is held to 1..12).
void widen(int f, uint32_t* out, const uint32_t* src, int cols);

// One native row widened by the factor into output rows
// [out_row, out_row + rows): its runs of opaque pixels widened once, then
// copied into each row.
void expand_row(bitmap_rgb32& dst, const uint32_t* src, int cols, int f, int out_row, int rows);

// A row whose edge pixels are opaque and which is at least 90 % opaque
// carries its edge colours into the side margins: false, else the colours.
bool side_colours(const uint32_t* src, int margin, uint32_t& left, uint32_t& right);
// Those colours over the margins of output rows [out_row, out_row + rows).
void side_fill(bitmap_rgb32& dst, const uint32_t* src, int margin, int f, int out_row, int rows);
