// The band sweep: the steps of a deferred picture run band by band over
// the output, every step of a band before the next band, on whichever
// thread of the row pool claims the band. Within a band the steps keep their
// queue order; runs of copies that read alike are worked out together on
// each native row (three paths that give the same pixels: step by step,
// merged groups, and whole native rows composed once), and a band sink takes
// each band once it is final.
#include "band_queue.h"

#include "raster_state.h"
#include "row_copies.h"
#include "row_pool.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

constexpr int W = torvik::native_width;
constexpr int H = torvik::native_height;

// The scratch rows below are thread-local: a band is one thread's from its
// first step to its sink, and nothing in them outlives the call that fills
// them, so no picture or board sees another's.

// The output rows [out_first, out_last) of native row i for one step.
void apply(const torvik& b, const band_step& op, bitmap_rgb32& dst, int i, int out_first, int out_last) {
    const int f = b.render_factor, margin = b.margin, width = dst.width;
    const int rows = out_last - out_first;
    if (rows <= 0) return;
    if (op.kind == band_step::fill) {
        const rectangle& c = op.clip;
        for (int y = std::max(out_first, c.min_y); y < std::min(out_last, c.max_y + 1); y++)
            std::fill(dst.row(y) + c.min_x, dst.row(y) + c.max_x + 1, op.colour);
        return;
    }
    const bitmap_rgb32& lb = *op.src;
    if (op.kind == band_step::shifted) {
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
    if (op.stretch) {  // one output row worked out, copied over the others (see whole_row)
        uint32_t* out = dst.row(out_row);
        stretch_row(op.spans, src, out);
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
bool plain_block(const band_step& op) { return op.kind == band_step::block && !op.stretch; }

void apply_blocks(const torvik& b, const band_queue& q, int k, int end, bitmap_rgb32& dst, int i, int out_first,
                  int out_last) {
    const band_step& first = q.steps[size_t(k)];
    const int rows = out_last - out_first;
    if (rows <= 0) return;
    thread_local std::vector<uint32_t> merged;  // scratch: nothing in it outlives the call
    const int cols = first.cols;
    merged.assign(first.src->row(i), first.src->row(i) + cols);
    for (int n = k + 1; n < end; n++) {
        const uint32_t* src = q.steps[size_t(n)].src->row(i);
        for (int j = 0; j < cols; j++) merged[size_t(j)] = over(src[j], merged[size_t(j)]);
    }
    expand_row(dst, merged.data(), cols, b.render_factor, out_first, rows);
    for (int n = k; n < end; n++) {
        const band_step& op = q.steps[size_t(n)];
        if (op.side) side_fill(dst, op.src->row(i), b.margin, b.render_factor, out_first, rows);
    }
}

// Steps whose output rows of one native row are all alike: the backdrop
// fill and the stretched copies. A run of them is worked out on the first
// output row and copied to the others once, not once per step. Copying the
// first row over the others loses nothing only while those rows are still
// alike: the queue refuses a stretched copy after a step that makes them
// differ (band_queue.cpp), and composition queues the fill and the stretched
// layers first.
bool whole_row(const band_step& op) { return op.kind == band_step::fill || (op.kind == band_step::block && op.stretch); }

void apply_whole_rows(const torvik& b, const band_queue& q, int k, int end, bitmap_rgb32& dst, int i, int out_first,
                      int out_last) {
    const int width = dst.width;
    for (int n = k; n < end; n++) {
        const band_step& op = q.steps[size_t(n)];
        const rectangle& c = op.clip;
        if (op.kind == band_step::fill &&
            (c.min_x > 0 || c.max_x < width - 1 || c.min_y > out_first || c.max_y < out_last - 1)) {
            for (int m = k; m < end; m++) apply(b, q.steps[size_t(m)], dst, i, out_first, out_last);
            return;
        }
    }
    if (out_last <= out_first) return;
    uint32_t* out = dst.row(out_first);
    for (int n = k; n < end; n++) {
        const band_step& op = q.steps[size_t(n)];
        if (op.kind == band_step::fill) {
            std::fill(out, out + width, op.colour);
            continue;
        }
        stretch_row(op.spans, op.src->row(i), out);
    }
    for (int r = out_first + 1; r < out_last; r++) std::copy(out, out + width, dst.row(r));
}

// The end of the group of steps that starts at k and runs together on a row.
int group_end(const torvik& b, const band_queue& q, int k, int count) {
    int end = k + 1;
    if (whole_row(q.steps[size_t(k)])) {
        while (end < count && whole_row(q.steps[size_t(end)])) end++;
        return end;
    }
    if (!plain_block(q.steps[size_t(k)]) || b.render_factor == 1) return k + 1;
    while (end < count && plain_block(q.steps[size_t(end)]) && q.steps[size_t(end)].cols == q.steps[size_t(k)].cols) end++;
    return end;
}

// Whether a step writes every output pixel of native row i, so that the
// steps before it need not run on that row.
bool covers_row(const torvik& b, const band_step& op, const bitmap_rgb32& dst, int i) {
    if (op.kind == band_step::fill) {
        const rectangle& c = op.clip;
        return c.min_x <= 0 && c.max_x >= dst.width - 1 && c.min_y <= i * b.render_factor &&
               c.max_y >= std::min(i * b.render_factor + b.render_factor, dst.height) - 1;
    }
    if (op.kind != band_step::block || !op.stretch) return false;
    const uint32_t* src = op.src->row(i) + b.margin;
    for (int x = 0; x < W; x++)
        if (src[x] == torvik::empty_pixel) return false;
    return true;
}

// Whether a run of steps from k on may be composed once per native row of
// the band (output rows [y0, y1)): fills over the whole width of the band,
// block copies, and row steps that would write nothing there. Returns the
// end of the run (k when there is none).
int uniform_run_end(const bitmap_rgb32& dst, const band_queue& q, int k, int count, int y0, int y1) {
    int end = k;
    for (; end < count; end++) {
        const band_step& op = q.steps[size_t(end)];
        if (op.kind == band_step::block) continue;
        if (op.kind == band_step::fill) {
            const rectangle& c = op.clip;
            if (c.min_x <= 0 && c.max_x >= dst.width - 1 && c.min_y <= y0 && c.max_y >= y1 - 1) continue;
            break;
        }
        if (op.kind == band_step::rows && op.writes && !op.writes(op.context, y0, y1)) continue;
        break;
    }
    // Trailing row steps are left to the ordinary path.
    while (end > k && q.steps[size_t(end - 1)].kind == band_step::rows) end--;
    return end;
}

// Steps [c, e) of native row i, where step c writes the whole row, composed
// into `line` (one output row) and copied to the row's output rows.
void compose_uniform_row(const torvik& b, const band_queue& q, int c, int e, bitmap_rgb32& dst, int i, int out_first,
                         int out_last) {
    const int f = b.render_factor, width = dst.width;
    thread_local std::vector<uint32_t> line;  // scratch, like `native` below
    if (line.size() < size_t(width)) line.resize(size_t(width));
    uint32_t* out = line.data();
    for (int n = c; n < e; n++) {
        const band_step& op = q.steps[size_t(n)];
        if (op.kind == band_step::fill) {
            std::fill(out, out + width, op.colour);
            continue;
        }
        if (op.kind != band_step::block) continue;  // a row step that writes nothing here
        const uint32_t* src = op.src->row(i);
        if (op.stretch) {
            stretch_row(op.spans, src, out);
            continue;
        }
        // Plain blocks up to the next other step (row steps here write
        // nothing) merged at native size and widened once; their side fills
        // only reach the margins, which no layer draws into, so they follow.
        const int cols = op.cols;
        int last = n + 1;
        for (; last < e; last++) {
            const band_step& o = q.steps[size_t(last)];
            if (o.kind == band_step::rows) continue;
            if (o.kind != band_step::block || o.stretch || o.cols != cols) break;
        }
        const uint32_t* merged = src;
        if (last > n + 1) {
            thread_local std::vector<uint32_t> native;
            native.assign(src, src + cols);
            for (int m = n + 1; m < last; m++) {
                const band_step& o = q.steps[size_t(m)];
                if (o.kind == band_step::rows) continue;
                const uint32_t* s = o.src->row(i);
                for (int j = 0; j < cols; j++) native[size_t(j)] = over(s[j], native[size_t(j)]);
            }
            merged = native.data();
        }
        widen(f, out, merged, cols);
        for (int m = n; m < last; m++) {
            const band_step& o = q.steps[size_t(m)];
            uint32_t left, right;
            if (o.kind == band_step::block && o.side && side_colours(o.src->row(i), b.margin, left, right)) {
                std::fill(out, out + std::min(width, f * b.margin), left);
                std::fill(out + std::min(width, f * (b.margin + W)), out + width, right);
            }
        }
        n = last - 1;
    }
    for (int r = out_first; r < out_last; r++) std::copy(out, out + width, dst.row(r));
}

// Steps [k, run) of a band (native rows [i0, i1)), that uniform_run_end found
// alike on every output row of a native row: each row composed once from
// the last step that covers it and copied to its output rows, else group by
// group. from[i - i0] is row i's first step that shows.
void compose_uniform_run(const torvik& b, const band_queue& q, int k, int run, bitmap_rgb32& dst, int i0, int i1,
                         const int* from) {
    const int f = b.render_factor, count = q.count;
    for (int i = i0; i < i1; i++) {
        const int start = std::max(k, from[i - i0]);
        const int out_first = std::min(i * f, dst.height), out_last = std::min(i * f + f, dst.height);
        int c = -1;
        for (int n = run - 1; n >= start && c < 0; n--)
            if (q.steps[size_t(n)].kind != band_step::rows && covers_row(b, q.steps[size_t(n)], dst, i)) c = n;
        if (c >= 0) {
            compose_uniform_row(b, q, c, run, dst, i, out_first, out_last);
            continue;
        }
        for (int g = start; g < run;) {
            const band_step& o = q.steps[size_t(g)];
            if (o.kind == band_step::rows) {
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
    const int y0 = std::min(i0 * f, dst.height), y1 = std::min(i1 * f, dst.height);
    for (int n = k; n < run; n++) {
        const band_step& o = q.steps[size_t(n)];
        if (o.kind == band_step::rows && y1 > y0) o.step(o.context, dst, y0, y1);
    }
}

// Every step over one band, native rows [i0, i1), in queue order: row steps
// over the band's output rows, copies native row by native row. `from` has
// room for a value per row of the band.
void compose_band(const torvik& b, const band_queue& q, bitmap_rgb32& dst, int i0, int i1, int* from) {
    const int f = b.render_factor, count = q.count;
    // A row's first step that shows: the last copy or fill before the first
    // row step that covers the row.
    for (int i = i0; i < i1; i++) {
        int& k0 = from[i - i0];
        k0 = 0;
        for (int k = 0; k < count && q.steps[size_t(k)].kind != band_step::rows; k++)
            if (covers_row(b, q.steps[size_t(k)], dst, i)) k0 = k;
    }
    const int y0 = std::min(i0 * f, dst.height), y1 = std::min(i1 * f, dst.height);
    for (int k = 0; k < count;) {
        const band_step& op = q.steps[size_t(k)];
        const int run = b.composition.uniform_rows && f > 1 ? uniform_run_end(dst, q, k, count, y0, y1) : k;
        if (run > k) {
            compose_uniform_run(b, q, k, run, dst, i0, i1, from);
            k = run;
            continue;
        }
        const int end = group_end(b, q, k, count);
        if (op.kind == band_step::rows) {
            if (y1 > y0) op.step(op.context, dst, y0, y1);
        } else {
            for (int i = i0; i < i1; i++) {
                const int start = std::max(k, from[i - i0]);
                if (start >= end) continue;
                const int out_first = std::min(i * f, dst.height), out_last = std::min(i * f + f, dst.height);
                if (whole_row(op)) apply_whole_rows(b, q, start, end, dst, i, out_first, out_last);
                else if (end > k + 1) apply_blocks(b, q, k, end, dst, i, out_first, out_last);
                else apply(b, op, dst, i, out_first, out_last);
            }
        }
        k = end;
    }
}

// Native rows per band: about this many output pixels, so that a band's rows
// stay in cache from its first step to its last.
constexpr long band_pixels = 1 << 16;

}  // namespace

int sweep_bands(const torvik& b, const band_queue& q, bitmap_rgb32& dst, row_step finished, void* context) {
    if (q.count == 0 && !finished) return 0;
    const int f = b.render_factor;
    const int band = int(std::max(1L, band_pixels / std::max(1L, long(dst.width) * f)));
    // Bands are claimed one at a time by whichever thread is free, so that a
    // worker the system has put aside holds up one band, not a slice of them.
    const int bands = (H + band - 1) / band;
    std::atomic<int> next{0}, fed{0};
    row_pool::run(bands, [&](int, int) {
        thread_local std::vector<int> from;  // scratch of this thread, per row of a band
        if (from.size() < size_t(band)) from.resize(size_t(band));
        for (int n; (n = next.fetch_add(1, std::memory_order_relaxed)) < bands;) {
            const int i0 = n * band, i1 = std::min(i0 + band, H);
            // The band is this thread's from here to its sink: the rows its
            // batches tag start out none (nothing of another band, picture
            // or board carries over).
            band_tags() = band_tags_t{};
            compose_band(b, q, dst, i0, i1, from.data());
            const int y0 = std::min(i0 * f, dst.height), y1 = std::min(i1 * f, dst.height);
            if (finished && y1 > y0) {
                finished(context, dst, y0, y1);
                fed.fetch_add(y1 - y0, std::memory_order_relaxed);
            }
        }
    }, long(dst.width) * f * band * std::max(q.count, 1));
    return fed.load();
}
