// Motion smoothing's snapshots: at the end of each frame the display list is
// copied and split into matrix groups, keeping the last two distinct lists,
// and the tilemap-2 scroll goes into a ring of the last 16 frames.
#include "list_walk.h"
#include "torvik.h"

#include <utility>

namespace {

constexpr size_t list_words_count = 0x8000;

uint64_t list_fingerprint(const std::vector<uint16_t>& list) {
    uint64_t h = 0x14650FB0739D0383ull;
    for (uint16_t w : list) {
        h ^= w;
        h *= 0x100000001B3ull;
    }
    return h;
}

// Empties a snapshot but keeps its storage for the next one.
void forget(torvik::snapshot_t& s) {
    s.list.clear();
    s.groups.clear();
    s.objects = 0;
    s.fingerprint = 0;
}

}  // namespace

void torvik::set_smoothing(bool on) {
    if (on == smoothing) return;
    smoothing = on;
    forget(previous);
    forget(current);
}

void torvik::commit_snapshot() { previous = current; }

// The same walk the interpreter makes, so group g here is the group the
// interpreter counts when it draws the object; a list from game RAM can
// neither run on for ever nor read outside its buffer. Groups already in
// `s` are reused, objects vectors and all.
void torvik::parse_snapshot(snapshot_t& s) {
    size_t used = 1;
    if (s.groups.empty()) s.groups.emplace_back();
    s.groups[0].matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    s.groups[0].objects.clear();
    s.objects = 0;
    const list_words lw{s.list.data()};
    list_walk::walk_list(s.list.data(), [&](uint32_t op, uint32_t pos) {
        if (op == 1 || op == 65) {
            s.groups[used - 1].objects.push_back(lw.u32(pos + 4));
            s.objects++;
        } else if (op == 11) {
            if (used == s.groups.size()) s.groups.emplace_back();
            smooth_group_t& g = s.groups[used++];
            g.objects.clear();
            for (uint32_t i = 0; i < 12; i++) g.matrix[i] = lw.f32(pos + 2 + 2 * i);
        }
    });
    s.groups.resize(used);
}

void torvik::take_snapshot() {
    const auto& tr = tiles.tile_ram;
    if ((list_control2 & 0x1F) == 0x1F) {
        const uint16_t* live = select_list();
        snapshot_t& s = spare;
        s.list.assign(live, live + list_words_count);
        s.fingerprint = list_fingerprint(s.list);
        // A list equal to the current one is dropped unparsed.
        if (current.empty() || s.fingerprint != current.fingerprint) {
            s.frame = int64_t(frame_count);
            s.scroll = uint32_t(tr[0x5006]) << 16 | tr[0x5002];
            parse_snapshot(s);
            std::swap(previous, current);
            std::swap(current, s);  // the old previous becomes the spare
        }
    }
    scroll_ring[frame_count & 15] = {int64_t(frame_count), tr[0x5002], tr[0x5006]};
    list_busy = false;
    quads_drawn = current.empty() ? 0 : current.objects;
    if (current.empty() || current.objects == 0) {
        forget(previous);
        forget(current);
        redraw();
        composed_at = int64_t(frame_count) + 1;  // the count once this frame has ended
    }
}
