// Drawing one quad: the own rules (pixel-centre sampling on float positions),
// the plain rules (16.16 edges on integer positions), lines for quads that
// collapse to two positions, and the span writer with its blending, stipple
// and shadow modes.
#include "quad_raster.h"

#include "polygon_pipeline.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The tag bit marks a pixel already averaged in this picture, since half_mix sets it, and in a
// quad's colour it marks the colour as semi-transparent. Spans skip pixels that carry it, so each
// pixel is halved at most once until the tags are cleared.
constexpr uint32_t tag = 0x1000000;

// Averages two colours without carries between channels: each channel is halved first, and
// 0x7F7F7F drops the bit shifted down from the channel above. For example, channels 0xFF and 0x01
// give 0x7F + 0x00 = 0x7F. The result carries the tag.
uint32_t half_mix(uint32_t c, uint32_t pixel) {
    return ((c >> 1) & 0x7F7F7F) + ((pixel >> 1) & 0x7F7F7F) + tag;
}

// Widens this thread's range of tagged rows so that clearing can be limited to them; the starting
// min 0x40000000 and max -1 make the first call set both ends.
void touch_row(raster_thread_state& t, int y) {
    t.touched_min = std::min(t.touched_min, y);
    t.touched_max = std::max(t.touched_max, y);
}

// Above factor 1, each untagged pixel is averaged with c, tagged, and its row noted. Otherwise c
// is stippled on every other column, starting where x+y is even: x0=3, y=4 gives (3^4)&1=1, so
// columns 4, 6, 8 are written.
void blend_span(raster_thread_state& t, uint32_t* row, int y, int x0, int x1, uint32_t c) {
    if (factor_above_one) {
        touch_row(t, y);
        for (int x = x0; x <= x1; x++)
            if (!(row[x] & tag)) row[x] = half_mix(c, row[x]);
    } else {
        for (int x = x0 + ((x0 ^ y) & 1); x <= x1; x += 2) row[x] = c;
    }
}

// Columns x0..x1 of row y, already within the clip columns.
void write_span(raster_thread_state& t, bitmap_rgb32& dst, int y, int x0, int x1, uint32_t c) {
    // Rows outside the bitmap or this thread's slice are dropped whole, so threads on other slices
    // never share a row; columns are only clamped to the bitmap.
    if (y < 0 || y >= dst.height || y < t.slice_first || y > t.slice_last) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, dst.width - 1);
    if (x0 > x1) return;
    uint32_t* row = dst.row(y);
    shadow_depth_t& s = shadow_depth;
    uint32_t* ids = t.shadow_depth ? s.quad_ids.data() + size_t(y) * size_t(s.pitch) : nullptr;
    // A shadow writes no ids and no opaque colour. It averages each untagged pixel whose last quad
    // is none (id 0) or marked as receiving; id - 1 indexes receives because ids hold index + 1.
    if (t.shadow_depth && t.shadow) {
        touch_row(t, y);
        for (int x = x0; x <= x1; x++) {
            if (row[x] & tag) continue;
            const uint32_t id = ids[x];
            if (id == 0 || t.receives[id - 1]) row[x] = half_mix(c, row[x]);
        }
        return;
    }
    if (c & tag) return blend_span(t, row, y, x0, x1, c);
    // Opaque spans record quad_index + 1 under each pixel so that a later shadow can ask whether
    // the surface receives; this is skipped when no later shadow in the band reads ids.
    if (t.shadow_depth && !t.skip_ids) std::fill(ids + x0, ids + x1 + 1, uint32_t(t.quad_index + 1));
    std::fill(row + x0, row + x1 + 1, c);
}

// clamp_to_int(ceil(v)) without the library call: above 2^23 every float
// is an integer already.
inline int ceil_to_int(float v) {
    // NaN is the only value unequal to itself and maps to 0; magnitudes of 2^24 or more clamp to
    // ±2^24, which keeps int(v) defined.
    if (!(v == v)) return 0;
    if (v >= 16777216.0f) return 16777216;
    if (v <= -16777216.0f) return -16777216;
    // int() truncates toward zero, so one is added only when v lay above it: 2.3 gives 2 then 3,
    // while -2.3 gives -2 and stays.
    const int t = int(v);
    return t + (float(t) < v ? 1 : 0);
}

// The columns whose centres lie between two crossings.
void span_centres(raster_thread_state& t, bitmap_rgb32& dst, const torvik::view_t& v, int y, float a, float b,
                  uint32_t c) {
    // Column x is covered when its centre x+0.5 lies in [a, b). For a=1.2 and b=4.5, ceil(0.7)=1
    // and ceil(4.0)-1=3, so columns 1..3 are drawn and the centre 4.5 is left out.
    const int x0 = std::max(ceil_to_int(a - 0.5f), v.clip_min_x);
    const int x1 = std::min(ceil_to_int(b - 0.5f) - 1, v.clip_max_x);
    if (x0 <= x1) write_span(t, dst, y, x0, x1, c);
}

// Pixel centres inside the quad, rows then crossings; top-left inclusive,
// bottom-right exclusive.
struct centre_edge {
    float xa, ya, yb, dx, dy;  // from its upper end (xa, ya) to its lower one
};

void fill_quad_centres(raster_thread_state& t, bitmap_rgb32& dst, const torvik::view_t& v, const raster_quad& q) {
    centre_edge edges[4];
    int count = 0;
    float lo = q.fy[0], hi = q.fy[0];
    // Edges run from corner k-1 to k&3, which closes 3 to 0. Horizontal edges cross no row centre
    // and would divide by zero, so they are dropped; the others are stored top-down, so dy is
    // always positive.
    for (int k = 1; k <= 4; k++) {
        int a = k - 1, b = k & 3;
        lo = std::fmin(lo, q.fy[b]);
        hi = std::fmax(hi, q.fy[b]);
        if (q.fy[a] == q.fy[b]) continue;
        if (q.fy[a] > q.fy[b]) std::swap(a, b);
        edges[count++] = {q.fx[a], q.fy[a], q.fy[b], q.fx[b] - q.fx[a], q.fy[b] - q.fy[a]};
    }
    // Rows use the same centre rule as columns: those whose y+0.5 lies in [lo, hi), held to the
    // clip rows.
    const int first = std::max(ceil_to_int(lo - 0.5f), v.clip_min_y);
    const int last = std::min(ceil_to_int(hi - 0.5f) - 1, v.clip_max_y);
    for (int y = first; y <= last; y++) {
        const float sample = float(y) + 0.5f;
        // Crossings stay in registers: a convex quad has two per row.
        float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        int n = 0;
        for (int k = 0; k < count; k++) {
            const centre_edge& e = edges[k];
            // Half-open in y: a corner lying exactly on a sample row counts for the edge starting
            // there, not the one ending there, so a side corner yields one crossing and a top
            // corner yields two.
            if (!(e.ya <= sample && sample < e.yb)) continue;
            // Linear interpolation of the edge's x at the sample row.
            const float x = e.dx * (sample - e.ya) / e.dy + e.xa;
            switch (n++) {
            case 0: c0 = x; break;
            case 1: c1 = x; break;
            case 2: c2 = x; break;
            default: c3 = x; break;
            }
        }
        // A row that only grazes a corner has one crossing and draws nothing.
        if (n < 2) continue;
        if (n == 2) {
            if (c1 < c0) std::swap(c0, c1);
            span_centres(t, dst, v, y, c0, c1, q.colour);
            continue;
        }
        // Three or four crossings: sort them (NaN-safe, no undefined order).
        float cross[4] = {c0, c1, c2, c3};
        for (int i = 1; i < n; i++)
            for (int j = i; j > 0 && cross[j] < cross[j - 1]; j--) std::swap(cross[j], cross[j - 1]);
        // Sorted crossings are filled in pairs, first to second and third to fourth; with three,
        // only the first pair is drawn.
        for (int i = 0; i + 1 < n; i += 2) span_centres(t, dst, v, y, cross[i], cross[i + 1], q.colour);
    }
}

// ---- plain rules: 16.16 edges on integer corners ----

struct plain_edge {
    // cur and next are corner indexes; dir is 1 or 3, stepping forward or back round the quad,
    // since 3 is -1 mod 4. x is the column in 16.16 fixed point and slope its change per row.
    int cur, next, dir;
    int64_t x = 0, slope = 0;
};

struct plain_quad {
    int sx[4], sy[4];
    int bottom;
    // Moves past corners that do not lie below the current one, then sets the
    // edge towards the next corner.
    void start(plain_edge& e) const {
        // At most four steps, stopping at the bottom row or once the next corner lies lower. The
        // slope truncates toward zero, and it is 0 only when there is no lower corner left.
        for (int i = 0; i < 4 && sy[e.cur] < bottom && sy[e.next] <= sy[e.cur]; i++) {
            e.cur = e.next;
            e.next = (e.next + e.dir) & 3;
        }
        e.x = int64_t(sx[e.cur]) * 65536;
        const int dy = sy[e.next] - sy[e.cur];
        e.slope = dy > 0 ? int64_t(sx[e.next] - sx[e.cur]) * 65536 / dy : 0;
    }
};

void plain_span(raster_thread_state& t, bitmap_rgb32& dst, const torvik::view_t& v, int y, int64_t l, int64_t r,
                uint32_t c) {
    if (y < v.clip_min_y || y > v.clip_max_y) return;
    // >>16 floors both 16.16 ends, and both end columns are drawn.
    const int x0 = std::max(int(l >> 16), v.clip_min_x);
    const int x1 = std::min(int(r >> 16), v.clip_max_x);
    if (x0 <= x1) write_span(t, dst, y, x0, x1, c);
}

// Rows y0 .. y1-1 between two edges; both edges end advanced to row y1.
void fill_slope(raster_thread_state& t, bitmap_rgb32& dst, const torvik::view_t& v, int y0, int y1, plain_edge& a,
                plain_edge& b, uint32_t c) {
    int y = y0;
    // Rows above the clip are skipped in one step by adding slope times the skip, never past y1.
    if (y < v.clip_min_y) {
        const int skip = std::min(v.clip_min_y, y1) - y;
        a.x += a.slope * skip;
        b.x += b.slope * skip;
        y += skip;
    }
    // The left edge is chosen once per run: by x, and on a tie by slope.
    const bool a_left = a.x < b.x || (a.x == b.x && a.slope < b.slope);
    plain_edge& l = a_left ? a : b;
    plain_edge& r = a_left ? b : a;
    for (; y < y1 && y <= v.clip_max_y; y++) {
        if (l.x <= r.x) plain_span(t, dst, v, y, l.x, r.x, c);
        l.x += l.slope;
        r.x += r.slope;
    }
    // Rows below the clip still advance both edges to y1, which fill_plain relies on when the next
    // segment starts.
    if (y < y1) {
        l.x += l.slope * (y1 - y);
        r.x += r.slope * (y1 - y);
    }
}

void fill_plain(raster_thread_state& t, bitmap_rgb32& dst, const torvik::view_t& v, const raster_quad& q) {
    plain_quad pq;
    int top = 0;
    pq.bottom = INT_MIN;
    for (int i = 0; i < 4; i++) {
        pq.sx[i] = q.sx[i];
        pq.sy[i] = q.sy[i];
        // top is the first corner with the smallest y.
        if (pq.sy[i] < pq.sy[top]) top = i;
        pq.bottom = std::max(pq.bottom, pq.sy[i]);
    }
    const int top_y = pq.sy[top];
    // All corners lie on one row: one span from the leftmost to the rightmost corner.
    if (top_y == pq.bottom) {
        const auto [lo, hi] = std::minmax({pq.sx[0], pq.sx[1], pq.sx[2], pq.sx[3]});
        plain_span(t, dst, v, top_y, int64_t(lo) * 65536, int64_t(hi) * 65536, q.colour);
        return;
    }
    if (top_y > v.clip_max_y || pq.bottom <= v.clip_min_y) return;

    // Chain a walks backward and chain b forward from the top, so they meet at the bottom.
    plain_edge a{top, (top + 3) & 3, 3}, b{top, (top + 1) & 3, 1};
    pq.start(a);
    pq.start(b);
    int y = top_y;
    for (int guard = 0; guard < 8 && y <= v.clip_max_y; guard++) {
        const bool a_end = pq.sy[a.cur] >= pq.bottom, b_end = pq.sy[b.cur] >= pq.bottom;
        // fill_slope stops before its end row, so the bottom row is drawn here as one last span.
        if (a_end && b_end) {
            plain_span(t, dst, v, pq.bottom, std::min(a.x, b.x), std::max(a.x, b.x), q.colour);
            return;
        }
        // A chain already at the bottom no longer limits the segment; the other chain's next
        // corner does.
        const int ya = a_end ? INT_MAX : pq.sy[a.next];
        const int yb = b_end ? INT_MAX : pq.sy[b.next];
        const int end = std::min(ya, yb);
        fill_slope(t, dst, v, y, end, a, b, q.colour);
        y = end;
        // Only the chain whose next corner was reached moves on; both move when the corners share
        // a row.
        if (!a_end && pq.sy[a.next] == y) {
            a.cur = a.next;
            a.next = (a.next + a.dir) & 3;
            pq.start(a);
        }
        if (!b_end && pq.sy[b.next] == y) {
            b.cur = b.next;
            b.next = (b.next + b.dir) & 3;
            pq.start(b);
        }
    }
}

// ---- lines ----

void draw_line(const raster_thread_state& t, bitmap_rgb32& dst, const torvik::view_t& v, int x0, int y0, int x1,
               int y1, uint32_t colour) {
    const rectangle box =
        t.in_slice ? t.clip : rectangle{v.clip_min_x, v.clip_max_x, v.clip_min_y, v.clip_max_y};
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    // The segment is clipped parametrically: for each side p is the change along the line and q
    // the distance inside. Negative p enters, raising t0, and positive p leaves, lowering t1; a
    // parallel side with q < 0 is wholly outside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(x0) - box.min_x, double(box.max_x) - x0, double(y0) - box.min_y,
                         double(box.max_y) - y0};
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0) return;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
    }
    if (t0 > t1) return;
    const int ox = x0, oy = y0;
    // Both new ends are computed from the original start ox, oy, so moving the far end does not
    // shift the near one.
    if (t1 < 1) {
        x1 = int(std::lround(ox + dx * t1));
        y1 = int(std::lround(oy + dy * t1));
    }
    if (t0 > 0) {
        x0 = int(std::lround(ox + dx * t0));
        y0 = int(std::lround(oy + dy * t0));
    }
    // Semi-transparent lines are stippled instead: pixels with x+y odd are skipped, and the tag is
    // stripped from the colour written.
    const bool semi = colour & tag;
    const uint32_t c = colour & ~tag;
    const int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    const int step_x = x0 < x1 ? 1 : -1, step_y = y0 < y1 ? 1 : -1;
    if (std::max(y0, y1) < t.slice_first || std::min(y0, y1) > t.slice_last) return;
    // Step-error line walk: doubled error against -ady steps x, against adx steps y, and diagonals
    // do both.
    int err = adx - ady;
    for (int x = x0, y = y0;;) {
        if (x >= 0 && x < dst.width && y >= 0 && y < dst.height && y >= t.slice_first && y <= t.slice_last &&
            !(semi && ((x ^ y) & 1)))
            dst.row(y)[x] = c;
        if (x == x1 && y == y1) break;
        // Rows only move one way: past the slice nothing more is written.
        if ((step_y > 0 && y > t.slice_last) || (step_y < 0 && y < t.slice_first)) break;
        const int e2 = 2 * err;
        if (e2 > -ady) {
            err -= ady;
            x += step_x;
        }
        if (e2 < adx) {
            err += adx;
            y += step_y;
        }
    }
}

}  // namespace

// Positions are copied out of the points. shadow needs a semi-transparent colour and any object
// bit under 0x780000.
void snapshot_quad(const torvik::quad& q, raster_quad& out) {
    for (int i = 0; i < 4; i++) {
        const torvik::point_t& p = *q.p[i];
        out.fx[i] = p.fx;
        out.fy[i] = p.fy;
        out.sx[i] = p.sx;
        out.sy[i] = p.sy;
    }
    out.colour = q.colour;
    out.shadow = (q.colour & tag) && (q.object & 0x780000);
}

// Returns the index of the one other position when the corners sit on exactly two integer
// positions. Three or more positions give -1 from the loop; all four equal leave other at -1. For
// example, (0,0),(5,5),(0,0),(5,5) gives 1.
int line_end(const raster_quad& q) {
    int other = -1;
    for (int i = 1; i < 4; i++) {
        if (q.sx[i] == q.sx[0] && q.sy[i] == q.sy[0]) continue;
        if (other < 0) other = i;
        else if (q.sx[i] != q.sx[other] || q.sy[i] != q.sy[other]) return -1;
    }
    return other;
}

void draw_raster_quad(bitmap_rgb32& dst, const torvik::view_t& v, const raster_quad& q, raster_thread_state& t) {
    // Corners on exactly two integer positions: a line.
    const int other = line_end(q);
    if (other > 0) return draw_line(t, dst, v, q.sx[0], q.sy[0], q.sx[other], q.sy[other], q.colour);
    // Own rules sample float positions at pixel centres; plain rules walk integer corners.
    if (own_raster_rules) fill_quad_centres(t, dst, v, q);
    else fill_plain(t, dst, v, q);
}

void draw_quad(const torvik&, bitmap_rgb32& dst, const torvik::view_t& v, const torvik::quad& q) {
    raster_quad r;
    snapshot_quad(q, r);
    // The thread state is fetched once per quad and passed down; the board is not read.
    draw_raster_quad(dst, v, r, raster_thread());
}
