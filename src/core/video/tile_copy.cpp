// One tile layer into the output bitmap: straight at factor 1 without
// margins, else drawn once at native size into the layer buffer and copied
// out at the render factor (stretched over the margins for the opaque
// background layers in the wide state, or shifted by the predicted scroll).
// While deferring, the copies and any other row steps wait in a queue that
// runs them band by band, every step of a band before the next band.
#include "tile_copy.h"

#include "raster_state.h"
#include "row_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

namespace {

constexpr int opaque_mode = 0x10000;
constexpr int W = torvik::native_width;
constexpr int H = torvik::native_height;

unsigned tile_skip() {
    static const unsigned skip = [] {
        const char* s = std::getenv("QN_TILE_SKIP");
        return s ? unsigned(std::strtoul(s, nullptr, 16)) : 0u;
    }();
    return skip;
}

int floor_div(long a, int b) {
    long q = a / b;
    if ((a % b != 0) && (a < 0)) q--;
    return int(q);
}

// Source column of output column j when a native row is stretched over the
// whole output width.
float stretched(int j, int width) { return (float(j) + 0.5f) * float(W) / float(width); }

// p where it is opaque, else what is already there; written with masks so
// that neither a branch nor a conditional store is made of it.
inline uint32_t over(uint32_t p, uint32_t under) {
    const uint32_t keep = 0u - uint32_t(p == torvik::empty_pixel);
    return (p & ~keep) | (under & keep);
}

// Rows whose edges are opaque and which are at least 90 % opaque extend
// their edge colours into the side margins.
bool side_colours(const uint32_t* src, int margin, uint32_t& left, uint32_t& right) {
    left = src[margin];
    right = src[margin + W - 1];
    if (left == torvik::empty_pixel || right == torvik::empty_pixel) return false;
    int opaque = 0;
    for (int x = 0; x < W; x++) opaque += src[margin + x] != torvik::empty_pixel;
    return opaque * 10 > 4463;
}

void side_fill(bitmap_rgb32& dst, const uint32_t* src, int margin, int f, int out_row, int rows) {
    uint32_t left, right;
    if (!side_colours(src, margin, left, right)) return;
    const int left_end = std::min(dst.width, f * margin);
    const int right_start = std::min(dst.width, f * (margin + W));
    for (int r = 0; r < rows; r++) {
        uint32_t* out = dst.row(out_row + r);
        std::fill(out, out + left_end, left);
        std::fill(out + right_start, out + dst.width, right);
    }
}

// One step of a tile group's copy into the output: the backdrop fill, or a
// layer's native picture copied out plainly or shifted. Steps queued while a
// group is deferred run together, native row by native row, so that the
// output rows of each are written while they are still in cache.
struct copy_op {
    enum kind_t { fill, block, shifted, rows } kind = fill;
    const bitmap_rgb32* src = nullptr;  // the layer's native picture
    bitmap_rgb32 own;                   // holds it while the step waits
    std::vector<int> columns;           // shifted: source column per output column
    // Stretched: runs of output columns up to `end` that share a source
    // column (the stretch never goes back).
    struct span_t {
        int column, end;
    };
    std::vector<span_t> spans;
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

// A deque, so that a step's own picture stays put as the queue grows; its
// steps are reused frame after frame.
struct copy_queue {
    std::deque<copy_op> ops;
    int count = 0;
    bool deferring = false;
};

copy_queue& queue() {
    static copy_queue q;
    return q;
}

// One native row widened to the factor, and its runs of opaque pixels,
// copied whole into each of the row's output rows.
void expand_row(bitmap_rgb32& dst, const uint32_t* src, int cols, int f, int out_row, int rows) {
    thread_local std::vector<uint32_t> wide_row;
    thread_local std::vector<std::pair<int, int>> runs;
    if (wide_row.size() < size_t(cols) * size_t(f)) wide_row.resize(size_t(cols) * size_t(f));
    runs.clear();
    for (int j = 0; j < cols;) {
        while (j < cols && src[j] == torvik::empty_pixel) j++;
        const int a = j;
        while (j < cols && src[j] != torvik::empty_pixel) j++;
        if (j > a) runs.emplace_back(a, j);
    }
    uint32_t* e = wide_row.data();
    for (const auto& [a, z] : runs)
        for (int j = a; j < z; j++) std::fill_n(e + size_t(j) * size_t(f), f, src[j]);
    for (int r = 0; r < rows; r++) {
        uint32_t* out = dst.row(out_row + r);
        for (const auto& [a, z] : runs) std::copy(e + a * f, e + z * f, out + a * f);
    }
}

// A stretched copy's opaque pixels of one native row into one output row.
void stretch_row(const copy_op& op, const uint32_t* src, uint32_t* out) {
    int j = 0;
    for (const copy_op::span_t& run : op.spans) {
        const uint32_t p = src[run.column];
        if (p != torvik::empty_pixel) std::fill(out + j, out + run.end, p);
        j = run.end;
    }
}

// The output rows [out_first, out_last) of native row i for one step.
void apply(const torvik& b, const copy_op& op, bitmap_rgb32& dst, int i, int out_first, int out_last) {
    const int f = b.render_factor, margin = b.margin, width = dst.width;
    const int rows = out_last - out_first;
    if (rows <= 0) return;
    if (op.kind == copy_op::fill) {
        const rectangle& c = op.clip;
        for (int y = std::max(out_first, c.min_y); y < std::min(out_last, c.max_y + 1); y++)
            std::fill(dst.row(y) + c.min_x, dst.row(y) + c.max_x + 1, op.colour);
        return;
    }
    const bitmap_rgb32& lb = *op.src;
    if (op.kind == copy_op::shifted) {
        const int* columns = op.columns.data();
        for (int o = out_first; o < out_last; o++) {
            const uint32_t* src = lb.row(std::clamp(floor_div(o + op.shift_y, f), 0, H - 1));
            uint32_t* out = dst.row(o);
            for (int j = op.start; j < op.end; j++) {
                const uint32_t p = src[columns[j]];
                if (p != torvik::empty_pixel) out[j] = p;
            }
        }
        return;
    }
    const uint32_t* src = lb.row(i);
    const int out_row = out_first;
    if (op.stretch) {
        uint32_t* out = dst.row(out_row);
        stretch_row(op, src, out);
        for (int r = 1; r < rows; r++) std::copy(out, out + width, dst.row(out_row + r));
        return;
    }
    const int cols = op.cols;
    if (f == 1) {  // one output row: a plain select per pixel
        uint32_t* out = dst.row(out_row);
        for (int j = 0, n = cols; j < n; j++) out[j] = over(src[j], out[j]);
    } else {
        expand_row(dst, src, cols, f, out_row, rows);
    }
    if (op.side) side_fill(dst, src, margin, f, out_row, rows);
}

// Plain block copies in a row read the same columns at the same factor and
// leave the margins to their side fills, so a run of them is one native row
// of their combined opaque pixels widened once, then each side fill in order.
bool plain_block(const copy_op& op) { return op.kind == copy_op::block && !op.stretch; }

void apply_blocks(const torvik& b, const copy_queue& q, int k, int end, bitmap_rgb32& dst, int i, int out_first,
                  int out_last) {
    const copy_op& first = q.ops[size_t(k)];
    const int rows = out_last - out_first;
    if (rows <= 0) return;
    thread_local std::vector<uint32_t> merged;
    const int cols = first.cols;
    merged.assign(first.src->row(i), first.src->row(i) + cols);
    for (int n = k + 1; n < end; n++) {
        const uint32_t* src = q.ops[size_t(n)].src->row(i);
        for (int j = 0; j < cols; j++) merged[size_t(j)] = over(src[j], merged[size_t(j)]);
    }
    expand_row(dst, merged.data(), cols, b.render_factor, out_first, rows);
    for (int n = k; n < end; n++) {
        const copy_op& op = q.ops[size_t(n)];
        if (op.side) side_fill(dst, op.src->row(i), b.margin, b.render_factor, out_first, rows);
    }
}

// Steps whose output rows of one native row are all alike: the backdrop
// fill and the stretched copies. A run of them is worked out on the first
// output row and copied to the others once, not once per step.
bool whole_row(const copy_op& op) { return op.kind == copy_op::fill || (op.kind == copy_op::block && op.stretch); }

void apply_whole_rows(const torvik& b, const copy_queue& q, int k, int end, bitmap_rgb32& dst, int i, int out_first,
                      int out_last) {
    const int width = dst.width;
    for (int n = k; n < end; n++) {
        const copy_op& op = q.ops[size_t(n)];
        const rectangle& c = op.clip;
        if (op.kind == copy_op::fill &&
            (c.min_x > 0 || c.max_x < width - 1 || c.min_y > out_first || c.max_y < out_last - 1)) {
            for (int m = k; m < end; m++) apply(b, q.ops[size_t(m)], dst, i, out_first, out_last);
            return;
        }
    }
    if (out_last <= out_first) return;
    uint32_t* out = dst.row(out_first);
    for (int n = k; n < end; n++) {
        const copy_op& op = q.ops[size_t(n)];
        if (op.kind == copy_op::fill) {
            std::fill(out, out + width, op.colour);
            continue;
        }
        stretch_row(op, op.src->row(i), out);
    }
    for (int r = out_first + 1; r < out_last; r++) std::copy(out, out + width, dst.row(r));
}

// The end of the group of steps that starts at k and runs together on a row.
int group_end(const torvik& b, const copy_queue& q, int k, int count) {
    int end = k + 1;
    if (whole_row(q.ops[size_t(k)])) {
        while (end < count && whole_row(q.ops[size_t(end)])) end++;
        return end;
    }
    if (!plain_block(q.ops[size_t(k)]) || b.render_factor == 1) return k + 1;
    while (end < count && plain_block(q.ops[size_t(end)]) && q.ops[size_t(end)].cols == q.ops[size_t(k)].cols) end++;
    return end;
}

// Whether a step writes every output pixel of native row i, so that the
// steps before it need not run on that row.
bool covers_row(const torvik& b, const copy_op& op, const bitmap_rgb32& dst, int i) {
    if (op.kind == copy_op::fill) {
        const rectangle& c = op.clip;
        return c.min_x <= 0 && c.max_x >= dst.width - 1 && c.min_y <= i * b.render_factor &&
               c.max_y >= std::min(i * b.render_factor + b.render_factor, dst.height) - 1;
    }
    if (op.kind != copy_op::block || !op.stretch) return false;
    const uint32_t* src = op.src->row(i) + b.margin;
    for (int x = 0; x < W; x++)
        if (src[x] == torvik::empty_pixel) return false;
    return true;
}

// Whether a run of steps from k on may be composed once per native row of
// the band (output rows [y0, y1)): fills over the whole width of the band,
// block copies, and row steps that would write nothing there. Returns the
// end of the run (k when there is none).
int uniform_run_end(const bitmap_rgb32& dst, const copy_queue& q, int k, int count, int y0, int y1) {
    int end = k;
    for (; end < count; end++) {
        const copy_op& op = q.ops[size_t(end)];
        if (op.kind == copy_op::block) continue;
        if (op.kind == copy_op::fill) {
            const rectangle& c = op.clip;
            if (c.min_x <= 0 && c.max_x >= dst.width - 1 && c.min_y <= y0 && c.max_y >= y1 - 1) continue;
            break;
        }
        if (op.kind == copy_op::rows && op.writes && !op.writes(op.context, y0, y1)) continue;
        break;
    }
    // Trailing row steps are left to the ordinary path.
    while (end > k && q.ops[size_t(end - 1)].kind == copy_op::rows) end--;
    return end;
}

// The opaque pixels of a native row as blocks of F output pixels.
template <int F>
void widen_by(uint32_t* out, const uint32_t* src, int cols) {
    for (int j = 0; j < cols; j++) {
        const uint32_t p = src[j];
        if (p != torvik::empty_pixel)
            for (int t = 0; t < F; t++) out[size_t(j) * F + size_t(t)] = p;
    }
}

template <int... F>
constexpr std::array<void (*)(uint32_t*, const uint32_t*, int), sizeof...(F)> widen_table(
    std::integer_sequence<int, F...>) {
    return {&widen_by<F + 1>...};
}

void widen(int f, uint32_t* out, const uint32_t* src, int cols) {
    static constexpr auto table = widen_table(std::make_integer_sequence<int, 12>{});
    table[size_t(std::clamp(f, 1, 12) - 1)](out, src, cols);
}

// Steps [c, e) of native row i, where step c writes the whole row, composed
// into `line` (one output row) and copied to the row's output rows.
void compose_uniform_row(const torvik& b, const copy_queue& q, int c, int e, bitmap_rgb32& dst, int i, int out_first,
                         int out_last) {
    const int f = b.render_factor, width = dst.width;
    thread_local std::vector<uint32_t> line;
    if (line.size() < size_t(width)) line.resize(size_t(width));
    uint32_t* out = line.data();
    for (int n = c; n < e; n++) {
        const copy_op& op = q.ops[size_t(n)];
        if (op.kind == copy_op::fill) {
            std::fill(out, out + width, op.colour);
            continue;
        }
        if (op.kind != copy_op::block) continue;  // a row step that writes nothing here
        const uint32_t* src = op.src->row(i);
        if (op.stretch) {
            stretch_row(op, src, out);
            continue;
        }
        // Plain blocks up to the next other step (row steps here write
        // nothing) merged at native size and widened once; their side fills
        // only reach the margins, which no layer draws into, so they follow.
        const int cols = op.cols;
        int last = n + 1;
        for (; last < e; last++) {
            const copy_op& o = q.ops[size_t(last)];
            if (o.kind == copy_op::rows) continue;
            if (o.kind != copy_op::block || o.stretch || o.cols != cols) break;
        }
        const uint32_t* merged = src;
        if (last > n + 1) {
            thread_local std::vector<uint32_t> native;
            native.assign(src, src + cols);
            for (int m = n + 1; m < last; m++) {
                const copy_op& o = q.ops[size_t(m)];
                if (o.kind == copy_op::rows) continue;
                const uint32_t* s = o.src->row(i);
                for (int j = 0; j < cols; j++) native[size_t(j)] = over(s[j], native[size_t(j)]);
            }
            merged = native.data();
        }
        widen(f, out, merged, cols);
        for (int m = n; m < last; m++) {
            const copy_op& o = q.ops[size_t(m)];
            uint32_t left, right;
            if (o.kind == copy_op::block && o.side && side_colours(o.src->row(i), b.margin, left, right)) {
                std::fill(out, out + std::min(width, f * b.margin), left);
                std::fill(out + std::min(width, f * (b.margin + W)), out + width, right);
            }
        }
        n = last - 1;
    }
    for (int r = out_first; r < out_last; r++) std::copy(out, out + width, dst.row(r));
}

// Native rows per band: about this many output pixels, so that a band's rows
// stay in cache from its first step to its last.
constexpr long band_pixels = 1 << 16;

// Every queued step over the whole picture, band by band; in each band the
// steps in queue order, the copies native row by native row. `finished`
// (if any) then takes the band.
void run_queue(const torvik& b, bitmap_rgb32& dst, row_step finished = nullptr, void* context = nullptr) {
    copy_queue& q = queue();
    if (q.count == 0 && !finished) return;
    const int f = b.render_factor;
    const int count = q.count;
    const int band = int(std::max(1L, band_pixels / std::max(1L, long(dst.width) * f)));
    // Bands are claimed one at a time by whichever thread is free, so that a
    // worker the system has put aside holds up one band, not a slice of them.
    const int bands = (H + band - 1) / band;
    std::atomic<int> next{0};
    row_pool::run(bands, [&](int, int) {
        thread_local std::vector<int> from;  // per row of the band: the first step that shows
        if (from.size() < size_t(band)) from.resize(size_t(band));
        for (int n; (n = next.fetch_add(1, std::memory_order_relaxed)) < bands;) {
            const int i0 = n * band, i1 = std::min(i0 + band, H);
            for (int i = i0; i < i1; i++) {
                int& k0 = from[size_t(i - i0)];
                k0 = 0;
                for (int k = 0; k < count && q.ops[size_t(k)].kind != copy_op::rows; k++)
                    if (covers_row(b, q.ops[size_t(k)], dst, i)) k0 = k;
            }
            for (int k = 0; k < count;) {
                const copy_op& op = q.ops[size_t(k)];
                const int y0 = std::min(i0 * f, dst.height), y1 = std::min(i1 * f, dst.height);
                const int run = uniform_row_copies && f > 1 ? uniform_run_end(dst, q, k, count, y0, y1) : k;
                if (run > k) {
                    for (int i = i0; i < i1; i++) {
                        const int start = std::max(k, from[size_t(i - i0)]);
                        const int out_first = std::min(i * f, dst.height), out_last = std::min(i * f + f, dst.height);
                        int c = -1;
                        for (int n = run - 1; n >= start && c < 0; n--)
                            if (q.ops[size_t(n)].kind != copy_op::rows && covers_row(b, q.ops[size_t(n)], dst, i))
                                c = n;
                        if (c >= 0) {
                            compose_uniform_row(b, q, c, run, dst, i, out_first, out_last);
                            continue;
                        }
                        for (int g = start; g < run;) {
                            const copy_op& o = q.ops[size_t(g)];
                            if (o.kind == copy_op::rows) {
                                g++;
                                continue;
                            }
                            const int ge = std::min(group_end(b, q, g, count), run);
                            if (whole_row(o)) apply_whole_rows(b, q, g, ge, dst, i, out_first, out_last);
                            else if (ge > g + 1) apply_blocks(b, q, g, ge, dst, i, out_first, out_last);
                            else apply(b, o, dst, i, out_first, out_last);
                            g = ge;
                        }
                    }
                    // The row steps passed over write nothing; run them all the same, in order.
                    for (int n = k; n < run; n++) {
                        const copy_op& o = q.ops[size_t(n)];
                        if (o.kind == copy_op::rows && y1 > y0) o.step(o.context, dst, y0, y1);
                    }
                    k = run;
                    continue;
                }
                const int end = group_end(b, q, k, count);
                if (op.kind == copy_op::rows) {
                    if (y1 > y0) op.step(op.context, dst, y0, y1);
                } else {
                    for (int i = i0; i < i1; i++) {
                        const int start = std::max(k, from[size_t(i - i0)]);
                        if (start >= end) continue;
                        const int out_first = std::min(i * f, dst.height), out_last = std::min(i * f + f, dst.height);
                        if (whole_row(op)) apply_whole_rows(b, q, start, end, dst, i, out_first, out_last);
                        else if (end > k + 1) apply_blocks(b, q, k, end, dst, i, out_first, out_last);
                        else apply(b, op, dst, i, out_first, out_last);
                    }
                }
                k = end;
            }
            if (finished) {
                const int y0 = std::min(i0 * f, dst.height), y1 = std::min(i1 * f, dst.height);
                if (y1 > y0) finished(context, dst, y0, y1);
            }
        }
    }, long(dst.width) * f * band * std::max(count, 1));
    q.count = 0;
}

copy_op& next_op() {
    copy_queue& q = queue();
    if (q.count == int(q.ops.size())) q.ops.emplace_back();
    return q.ops[size_t(q.count++)];
}

// A layer step reads the layer buffer as it is now: while deferring, the
// step keeps that picture and the board gets another buffer to draw into.
void take_source(torvik& b, copy_op& op) {
    if (queue().deferring) {
        std::swap(op.own, b.layer_buffer);
        op.src = &op.own;
    } else {
        op.src = &b.layer_buffer;
    }
}

// Whether the layer buffer is opaque over the native picture, when the
// drawing found out already.
enum class opaque_t { unknown, no, yes };

// Whether a copy writes every output pixel: the layer opaque over the whole
// native picture (looked at here when not known), spread over the whole
// width. Steps queued before such a copy would only be overwritten, so they
// are dropped.

bool covers_output(const torvik& b, const bitmap_rgb32& dst, int first_column, int end_column,
                   opaque_t known = opaque_t::unknown) {
    if (!queue().deferring || queue().count == 0) return false;
    if (first_column > 0 || end_column < dst.width || dst.height != b.render_factor * H) return false;
    const bitmap_rgb32& lb = b.layer_buffer;
    if (lb.width < b.margin + W || lb.height < H) return false;
    if (known != opaque_t::unknown) return known == opaque_t::yes;
    for (int y = 0; y < H; y++) {
        const uint32_t* row = lb.row(y) + b.margin;
        for (int x = 0; x < W; x++)
            if (row[x] == torvik::empty_pixel) return false;
    }
    return true;
}

void finish(torvik& b, bitmap_rgb32& dst) {
    copy_queue& q = queue();
    if (!q.deferring) run_queue(b, dst);
}

}  // namespace

static void copy_layer(torvik& b, bitmap_rgb32& dst, bool stretch, opaque_t known) {
    const int f = b.render_factor, margin = b.margin;
    const int width = dst.width;
    // Without stretching the layer reaches the edges only without margins.
    if (covers_output(b, dst, stretch ? 0 : f * margin,
                      stretch ? width : std::min(b.layer_buffer.width, width / f) * f, known))
        queue().count = 0;
    copy_op& op = next_op();
    op.kind = copy_op::block;
    op.stretch = stretch;
    if (stretch) {
        op.spans.clear();
        for (int j = 0; j < width; j++) {
            const int column = margin + std::min(int(stretched(j, width)), W - 1);
            if (op.spans.empty() || op.spans.back().column != column) op.spans.push_back({column, j + 1});
            else op.spans.back().end = j + 1;
        }
    }
    op.side = margin > 0 && b.wide;
    op.cols = std::min(b.layer_buffer.width, width / f);
    take_source(b, op);
    finish(b, dst);
}

static void copy_layer_shifted(torvik& b, bitmap_rgb32& dst, bool stretch, float dx, float dy, opaque_t known) {
    const int f = b.render_factor, margin = b.margin;
    const int width = dst.width;
    const int start = stretch ? 0 : std::min(width, f * margin);
    const int end = stretch ? width : std::min(width, f * (margin + W));
    if (covers_output(b, dst, start, end, known)) queue().count = 0;
    copy_op& op = next_op();
    op.kind = copy_op::shifted;
    op.start = start;
    op.end = end;
    op.columns.resize(size_t(width));
    const long shift_x = std::lround(float(f) * dx);
    for (int j = op.start; j < op.end; j++) {
        const int s = stretch ? margin + int(std::floor(stretched(j, width) + dx)) : floor_div(j + shift_x, f);
        op.columns[size_t(j)] = std::clamp(s, margin, margin + W - 1);
    }
    op.shift_y = std::lround(dy * float(f));
    take_source(b, op);
    finish(b, dst);
}

void copy_layer(torvik& b, bitmap_rgb32& dst, bool stretch) { copy_layer(b, dst, stretch, opaque_t::unknown); }

void copy_layer_shifted(torvik& b, bitmap_rgb32& dst, bool stretch, float dx, float dy) {
    copy_layer_shifted(b, dst, stretch, dx, dy, opaque_t::unknown);
}

bool defer_tile_copies(const torvik& b, const bitmap_rgb32& dst) {
    copy_queue& q = queue();
    q.deferring = dst.height == b.render_factor * H && (b.render_factor > 1 || b.margin > 0);
    return q.deferring;
}

void queue_fill(torvik& b, bitmap_rgb32& dst, const rectangle& clip, uint32_t colour) {
    copy_op& op = next_op();
    op.kind = copy_op::fill;
    op.clip = clip;
    op.colour = colour;
    finish(b, dst);
}

// Runs the queue, after which the board's layer buffer again holds the
// last layer queued.
static void run_and_restore(torvik& b, bitmap_rgb32& dst, row_step finished, void* context) {
    copy_queue& q = queue();
    copy_op* last = nullptr;
    for (int k = q.count - 1; k >= 0 && !last; k--) {
        copy_op& op = q.ops[size_t(k)];
        if ((op.kind == copy_op::block || op.kind == copy_op::shifted) && op.src == &op.own) last = &op;
    }
    run_queue(b, dst, finished, context);
    if (last) std::swap(last->own, b.layer_buffer);
}

void flush_tile_copies(torvik& b, bitmap_rgb32& dst) {
    if (queue().count == 0) return;
    run_and_restore(b, dst, nullptr, nullptr);
}

void end_tile_copies(torvik& b, bitmap_rgb32& dst) {
    flush_tile_copies(b, dst);
    queue().deferring = false;
}

void queue_rows(torvik& b, bitmap_rgb32& dst, row_step step, void* context, row_test writes) {
    copy_op& op = next_op();
    op.kind = copy_op::rows;
    op.src = nullptr;
    op.step = step;
    op.context = context;
    op.writes = writes;
    finish(b, dst);
}

void end_tile_copies(torvik& b, bitmap_rgb32& dst, row_step finished, void* context) {
    copy_queue& q = queue();
    if (!q.deferring) return end_tile_copies(b, dst);
    run_and_restore(b, dst, finished, context);
    q.deferring = false;
}

// One layer pass at native size into the cleared layer buffer, its rows
// shared out over the pool: each slice clears and draws its own rows (and
// their ids, when asked). With `look`, whether the native picture came out
// opaque, each slice looking at its rows while they are in cache.
static opaque_t draw_layer_buffer(torvik& b, const rectangle& whole, int layer, int flags, bool look,
                                  uint32_t* ids) {
    bitmap_rgb32& lb = b.layer_buffer;
    const size_t width = size_t(lb.width);
    std::atomic<bool> gap{false};
    row_pool::run(lb.height, [&](int first, int last) {
        const size_t n = size_t(last - first) * width;
        std::fill(lb.row(first), lb.row(first) + n, torvik::empty_pixel);
        if (ids) std::fill(ids + size_t(first) * width, ids + size_t(first) * width + n, 0xFFFFFFFFu);
        b.tiles.draw_layer_rows(lb, whole, layer, flags, first, last);
        if (!look || lb.width < b.margin + W) return;
        for (int y = first; y < std::min(last, H) && !gap.load(std::memory_order_relaxed); y++) {
            const uint32_t* row = lb.row(y) + b.margin;
            bool opaque = true;
            for (int x = 0; x < W; x++) opaque &= row[x] != torvik::empty_pixel;
            if (!opaque) gap.store(true, std::memory_order_relaxed);
        }
    }, long(width) + W);
    if (!look) return opaque_t::unknown;
    return gap.load() ? opaque_t::no : opaque_t::yes;
}

void torvik::draw_tiles(bitmap_rgb32& dst, const rectangle& clip, int layer, int flags) {
    if ((tile_skip() >> (layer & 31)) & 1) return;
    if (render_factor == 1 && margin == 0) {
        flush_tile_copies(*this, dst);  // queued steps come first
        tiles.x_offset = 0;
        // Rows are drawn independently, so the pool shares them out; each
        // pixel costs about two writes (a palette read and a select).
        row_pool::run(dst.height, [&](int first, int last) {
            tiles.draw_layer_rows(dst, clip, layer, flags, first, last);
        }, 2L * W);
        return;
    }

    if (layer_buffer.width != W + 2 * margin || layer_buffer.height != H) layer_buffer.resize(W + 2 * margin, H);
    tiles.x_offset = margin;
    const rectangle whole{0, layer_buffer.width - 1, 0, layer_buffer.height - 1};
    const bool background = flags & opaque_mode;
    bool sky_path = false;
    if (layer == 4 && background && wide) {
        if (skies.empty()) load_sky_table();
        sky_path = !skies.empty();
    }
    if (sky_path) {
        layer_ids.resize(layer_buffer.pixels.size());  // cleared with the rows
        tiles.ids = layer_ids.data();
    }
    const bool stretch = margin > 0 && background && wide;
    // Only a copy over the whole width can cover the output.
    const opaque_t opaque = draw_layer_buffer(*this, whole, layer, flags, stretch || margin == 0, sky_path ? tiles.ids : nullptr);
    tiles.ids = nullptr;
    tiles.x_offset = 0;
    if (sky_path) find_stage_backdrop();

    if (layer == 4 && background) {
        float dx = 0, dy = 0;
        predict_scroll(dx, dy);
        if (sky_path && current_sky_art) {
            flush_tile_copies(*this, dst);
            draw_sky(dst, dx, dy);
            return;
        }
        if (dx != 0 || dy != 0) {
            copy_layer_shifted(*this, dst, stretch, dx, dy, opaque);
            return;
        }
    }
    copy_layer(*this, dst, stretch, opaque);
}
