#pragma once
// One direction of a separable resampling: for each destination index the
// source taps and their weights, kept as start and count into one flat list.
#include <vector>

struct resample_kernel {
    struct tap {
        float weight;
        int source;
    };
    enum type_t { linear = 0, nearest = 1, cubic = 2 };  // reductions of linear and cubic use a box

    std::vector<int> start;
    std::vector<int> count;
    std::vector<tap> taps;
};

// src source samples onto dst destination samples; wrap: source indices wrap
// around (a horizontally repeating sky), else they clamp to the edges.
resample_kernel make_resample_kernel(int src, int dst, bool wrap, int type);
