// QN_TILE_SKIP is read once per process, so it has a test binary of its own.
#include "tile_reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

TEST(compose, tile_skip_ff_hides_every_tile_layer) {
    setenv("QN_TILE_SKIP", "ff", 1);
    std::mt19937 rng(1);
    torvik b{torvik::regions{}};
    random_tile_ram(b.tiles, rng);
    random_registers(b.tiles, rng);
    random_palette(b.rgb_palette, rng);
    for (int f : {1, 3}) {
        b.set_render_factor(f);
        b.redraw();
        for (uint32_t p : b.screen.pixels) ASSERT_EQ(p, b.rgb_palette[0]) << "factor " << f;
    }
}
