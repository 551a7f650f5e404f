#pragma once
// Checks of what the picture path relies on and no input can break, so that
// a broken one is a fault of this program. Only cheap ones (per step or per
// picture, never per pixel): they stay in every build, and a broken one
// stops the process with what broke rather than let a wrong picture, or a
// write through a stale pointer, pass.
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void invariant_broken(const char* what) {
    std::fprintf(stderr, "picture path: broken invariant: %s\n", what);
    std::abort();
}

inline void invariant(bool holds, const char* what) {
    if (!holds) [[unlikely]]
        invariant_broken(what);
}
