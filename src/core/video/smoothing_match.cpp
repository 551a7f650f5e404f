// Pairs the matrix groups of the last two snapshots by their first object
// and blends each pair's matrix; when the two lists do not correspond well
// enough nothing is blended and the renderer shows one of them unchanged.
#include "torvik.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int look_ahead = 8;

uint32_t group_key(const torvik::smooth_group_t& g) { return g.objects.empty() ? 0 : g.objects[0]; }

// Distance (1..8) from `from` to the next group with `key`, or 0.
int find_ahead(const std::vector<torvik::smooth_group_t>& groups, size_t from, uint32_t key) {
    for (int d = 1; d <= look_ahead && from + size_t(d) < groups.size(); d++)
        if (group_key(groups[from + size_t(d)]) == key) return d;
    return 0;
}

// pair[j] = the group of `a` that B's group j follows, or -1.
std::vector<int> pair_groups(const std::vector<torvik::smooth_group_t>& a,
                             const std::vector<torvik::smooth_group_t>& b) {
    std::vector<int> pair(b.size(), -1);
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t ka = group_key(a[i]), kb = group_key(b[j]);
        if (ka == kb) {
            pair[j++] = int(i++);
            continue;
        }
        const int k = find_ahead(a, i, kb);  // B's group turns up later in A
        const int l = find_ahead(b, j, ka);  // A's group turns up later in B
        if (l && (!k || l < k)) {
            j += size_t(l);  // B's groups in between are new
        } else if (k) {
            i += size_t(k);  // A's groups in between have gone
        } else {
            pair[j++] = int(i++);  // B's last group lands here too: A's search failed
        }
    }
    return pair;
}

}  // namespace

// A group whose translation moved by more than 0.3 of its depth has jumped
// (a cut or a teleport): it is drawn where it is now, never blended, and it
// does not count as a blended group when the jumps are weighed.
void torvik::match_snapshots() {
    static const bool log_smooth = std::getenv("QN_LOG_SMOOTH") != nullptr;
    const auto& A = previous.groups;
    const auto& B = current.groups;
    const size_t n = B.size();
    blended.assign(n, {});
    has_blend.assign(n, 0);
    mismatch = false;
    if (blend >= 1.0f || A.empty()) return;

    const std::vector<int> pair = pair_groups(A, B);
    int missing = 0, paired = 0;
    for (size_t j = 0; j < n; j++) {
        if (B[j].objects.empty()) continue;
        if (pair[j] < 0) {
            missing++;
            continue;
        }
        const auto& ma = A[size_t(pair[j])].matrix;
        const auto& mb = B[j].matrix;
        const float dx = mb[9] - ma[9], dy = mb[10] - ma[10], dz = mb[11] - ma[11];
        const float s = std::max({std::fabs(mb[11]), std::fabs(ma[11]), 1.0f});
        if (dx * dx + dy * dy + dz * dz > 0.09f * s * s) {
            jumps++;
            continue;
        }
        for (int e = 0; e < 12; e++) blended[j][size_t(e)] = ma[size_t(e)] + (mb[size_t(e)] - ma[size_t(e)]) * blend;
        has_blend[j] = 1;
        paired++;
    }
    if (paired < 2 * jumps || missing > 0) {
        mismatch = true;
        std::fill(has_blend.begin(), has_blend.end(), uint8_t(0));
    }
    if (log_smooth && (jumps || missing))
        std::fprintf(stderr, "M jumps %d missing %d paired %d slots %zu/%zu\n", jumps, missing, paired, A.size(), n);
    for (size_t j = 0; j < n; j++)
        if (!B[j].objects.empty()) (has_blend[j] ? blended_count : unmatched)++;
}

const float* torvik::smoothed_group(int g) const {
    if (show_previous || g < 0 || size_t(g) >= has_blend.size() || !has_blend[size_t(g)]) return nullptr;
    return blended[size_t(g)].data();
}
