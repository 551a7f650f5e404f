#pragma once
// The geometry processor's low-level driver, which runs the geometry
// processor's own program on an emulated MB86233.
#include "torvik.h"

class torvik::tgp_lle {
public:
    virtual ~tgp_lle() = default;
};
