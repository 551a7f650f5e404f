#pragma once
// One command walk shared by everything that reads a display list (the
// interpreter, the vertical-blank scan, motion-smoothing snapshots), so that
// all of them see the same commands and stop at the same place.
#include "polygon_pipeline.h"

#include <cstdint>

namespace list_walk {

constexpr int64_t walk_budget = 0x10000;  // words per list walk
constexpr uint32_t direct_block_cap = 0x8000;  // words of direct-polygon records

// Words taken by the command at pos; 0 or less ends the list.
inline int64_t command_length(const uint16_t* list, uint32_t pos) {
    const list_words lw{list};
    const int64_t n = int32_t(lw.u32(pos + 4));
    switch (lw.u32(pos)) {
    case 0: return 2;
    case 1: return 8;
    case 2: return int64_t(torvik::skip_direct_polygons(list, pos)) - pos;
    case 3: return 16;
    case 4: return 2 * n + 8;
    case 5:
    case 6: return 2 * n + 6;
    case 7:
    case 8: return 4;
    case 9: return 6;
    case 10: return 8;
    case 11: return 26;
    case 12: return 6;
    case 65: return 8;
    default: return 0;
    }
}

// Calls on_command(opcode, pos) for each command until the list ends.
template <class F>
void walk_list(const uint16_t* list, F&& on_command) {
    uint32_t pos = 0;
    for (int64_t consumed = 0; consumed < walk_budget;) {
        const int64_t length = command_length(list, pos);
        if (length <= 0) return;
        on_command(list_words{list}.u32(pos), pos);
        pos = uint32_t((pos + uint64_t(length)) & 0x7FFF);
        consumed += length;
    }
}

}  // namespace list_walk
