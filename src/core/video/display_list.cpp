// The display list: the list buffers' selection and vertical-blank swap, the
// data-only scan, and the interpreter that feeds the polygon pipeline.
// Game RAM drives every walk here, so each one is bounded: a list ends at an
// ending opcode, at a command whose length is not positive, or once it has
// consumed two buffers' worth of words (a list without an end wraps round).
#include "list_walk.h"
#include "polygon_pipeline.h"

#include <cmath>
#include <cstring>

namespace {

using list_walk::direct_block_cap;
using list_walk::walk_list;

// The item range [first, last) of an upload of `items` items to `base` that
// lands inside a table of `size` entries.
void upload_range(int64_t base, int64_t items, int64_t size, int64_t& first, int64_t& last) {
    first = base < 0 ? -base : 0;
    last = items < size - base ? items : size - base;
}

}  // namespace

// Opcodes 4, 5 and 6, the same in both passes and in the scan. Targets
// outside their tables are not written.
static void apply_upload(torvik& board, const uint16_t* list, uint32_t op, uint32_t pos) {
    const list_words lw{list};
    const uint32_t d = lw.u32(pos + 2);
    const int64_t n = int32_t(lw.u32(pos + 4));
    int64_t first, last;
    if (op == 4) {
        if (n < 0 || n >= 0x7FFFFFFF) return;
        upload_range(int64_t(d) - 0x40000, n + 1, int64_t(board.colour_table.size()), first, last);
        for (int64_t k = first; k < last; k++)
            board.colour_table[size_t(int64_t(d) - 0x40000 + k)] = lw.u16(pos + 6 + uint32_t(2 * k));
    } else if (op == 5) {
        if (n <= 0) return;
        upload_range(int64_t(d) - 0x800000, n, int64_t(board.polygon_ram.size()), first, last);
        for (int64_t k = first; k < last; k++)
            board.polygon_ram[size_t(int64_t(d) - 0x800000 + k)] = lw.u32(pos + 6 + uint32_t(2 * k));
    } else {
        if (n <= 0) return;
        upload_range(int64_t(d), n, 256, first, last);
        for (int64_t k = first; k < last; k++) {
            const uint32_t v = lw.u32(pos + 6 + uint32_t(2 * k));
            torvik_lighting& e = board.view.lighting[d + k];
            e.ambient = float((v >> 8) & 0xFF) / 255.0f;
            e.diffuse = float(v & 0xFF) / 255.0f;
            e.specular = float((v >> 16) & 0xFF) / 255.0f;
            e.power = int(v >> 24);
        }
    }
}

const uint16_t* torvik::select_list() {
    if (!(list_control & 0x04)) list_control = uint16_t((list_control & ~0x40) | ((list_control << 3) & 0x40));
    return list_data[(list_control & 0x40) ? 1 : 0];
}

// The block's records run from k + 20 until one whose flags have bits 0-1
// clear; that closing record takes 4 words (flags, reserved, light word) and
// the next command follows it.
uint32_t torvik::skip_direct_polygons(const uint16_t* list, uint32_t k) {
    const list_words lw{list};
    uint32_t r = k + 20;
    for (uint32_t walked = 0; (lw.u32(r) & 3) && walked < direct_block_cap;) {
        const uint32_t step = (lw.u32(r) & 3) == 2 ? 12 : 20;
        r += step;
        walked += step;
    }
    return r + 4;
}

void torvik::scan_list_data() {
    if (!list_busy && (list_control2 & 0x1F) == 0x1F) {
        const uint16_t* list = select_list();
        walk_list(list, [&](uint32_t op, uint32_t pos) {
            if (op >= 4 && op <= 6) apply_upload(*this, list, op, pos);
        });
    }
    list_busy = false;
}

void torvik::swap_lists(int enable) {
    if (!enable) return;
    scan_list_data();
    if ((list_control & 0x04) && (frame_count & 1)) list_control ^= 0x40;
}

void torvik::draw_display_list(bitmap_rgb32& dst, const rectangle& clip, int pass) {
    list_busy = true;
    const uint16_t* list;
    if (smoothing_list) {
        list = smoothing_list;
        group_cursor = 0;
    } else {
        if ((list_control2 & 0x1F) != 0x1F) return;
        list = select_list();
    }
    static const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::memcpy(view.matrix, identity, sizeof identity);
    carried_depth = 0;
    pool_full = false;
    picture_points = 0;
    const list_words lw{list};

    auto flush = [&] {
        if (quad_end > 0) flush_quads(dst, clip);
        quad_end = 0;
        point_cursor = 0;
    };
    auto object = [&](uint32_t pos, bool smoothed, bool record_address) {
        const uint32_t c = lw.u32(pos + 2), a = lw.u32(pos + 4), n = lw.u32(pos + 6);
        if (c == 0xFFFFFFFF || n > 0xFFFFFF) return;
        float saved[12];
        const float* m = smoothed && smoothing_list && smoothed_matrix ? smoothed_matrix(group_cursor) : nullptr;
        if (m) {
            std::memcpy(saved, view.matrix, sizeof saved);
            std::memcpy(view.matrix, m, sizeof saved);
        }
        const size_t start = quad_end;
        push_object(c, a, n, carried_depth);
        if (record_address)
            for (size_t i = start; i < quad_end; i++) quads[i].object = a;
        if (m) std::memcpy(view.matrix, saved, sizeof saved);
    };

    walk_list(list, [&](uint32_t op, uint32_t pos) {
        switch (op) {
        case 1:
            if (pass == 0) object(pos, true, true);
            break;
        case 2:
            if (pass == 0) push_direct_polygons(list, pos);
            break;
        case 3:
            flush();
            set_viewport(view, lw.s16(pos + 4), float(422 - lw.s16(pos + 6)), lw.s16(pos + 8),
                         lw.s16(pos + 12), float(422 - lw.s16(pos + 14)), float(422 - lw.s16(pos + 10)));
            break;
        case 4:
        case 5:
        case 6: apply_upload(*this, list, op, pos); break;
        case 7: view.specular_on = lw.u16(pos + 2) & 1; break;
        case 9:
            view.scale_x = lw.f32(pos + 2) * 4;
            view.scale_y = lw.f32(pos + 4) * 4;
            update_clip_planes(view);
            break;
        case 10: {
            const float x = lw.f32(pos + 2), y = lw.f32(pos + 4), z = lw.f32(pos + 6);
            const float len = std::sqrt(x * x + y * y + z * z);
            view.light[0] = x / len;
            view.light[1] = y / len;
            view.light[2] = z / len;
            break;
        }
        case 11:
            for (uint32_t i = 0; i < 12; i++) view.matrix[i] = lw.f32(pos + 2 + 2 * i);
            if (smoothing_list) group_cursor++;
            break;
        case 12:
            view.offset_x = lw.f32(pos + 2);
            view.offset_y = lw.f32(pos + 4);
            update_clip_planes(view);
            break;
        case 65:
            pass1_seen = true;
            if (pass == 1) object(pos, false, false);
            break;
        default: break;
        }
    });
    flush();
}
