// The display list walk, the polygon pipeline and the rasteriser on random
// list, polygon and palette memory. Input: a flags byte, the list control
// byte, the list's length in words (16 bits, little-endian), the list's
// words, then polygon memory (RAM and ROM alike) and, in its last eighth,
// polygon palette entries.
#include "torvik.h"
#include "video/polygon_pipeline.h"
#include "video/raster_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Polygon ROM the size of the largest input, so its objects read the input too.
torvik& board() {
    static const std::unique_ptr<torvik> b = [] {
        torvik::regions r;
        r.polygons.resize(0x10000);
        return std::make_unique<torvik>(std::move(r));
    }();
    return *b;
}

std::uint32_t u32_at(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// Each 5-bit component at full light, scaled by level / 63 below it.
void linear_xlat(torvik& b) {
    for (std::uint32_t table = 0; table < 3; table++)
        for (std::uint32_t c = 0; c < 32; c++)
            for (std::uint32_t level = 0; level < 64; level++)
                b.xlat_ram[table << 13 | c << 8 | level] = std::uint16_t((c * level / 63) << 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    torvik& b = board();
    static bitmap_rgb32 dst;
    static std::size_t rom_used = 0;

    const std::uint8_t flags = data[0];
    const int factor = 1 + (flags & 1);
    const std::size_t list_bytes = std::min<std::size_t>(std::size_t(data[2] | data[3] << 8) * 2, size - 4);
    const std::uint8_t* list = data + 4;
    const std::uint8_t* rest = list + list_bytes;
    const std::size_t rest_bytes = size - 4 - list_bytes;
    const std::size_t palette_bytes = rest_bytes / 8;
    const std::size_t polygon_bytes = std::min<std::size_t>(rest_bytes - palette_bytes, b.rom.polygons.size());

    // Memory as the board starts it, then the input's.
    for (auto& ram : b.list_ram) std::fill(ram.begin(), ram.end(), 0);
    for (std::size_t i = 0; i + 1 < list_bytes && i / 2 < 0x8000; i += 2)
        b.list_ram[0][i / 2] = b.list_ram[1][i / 2] = std::uint16_t(list[i] | list[i + 1] << 8);
    std::fill(b.polygon_ram.begin(), b.polygon_ram.end(), 0);
    std::fill(b.rom.polygons.begin(), b.rom.polygons.begin() + std::ptrdiff_t(rom_used), 0);
    if (polygon_bytes) std::memcpy(b.rom.polygons.data(), rest, polygon_bytes);
    rom_used = polygon_bytes;
    for (std::size_t i = 0; i + 3 < polygon_bytes && i / 4 < b.polygon_ram.size(); i += 4)
        b.polygon_ram[i / 4] = u32_at(rest + i);
    std::fill(b.colour_table.begin(), b.colour_table.end(), 0);
    for (int i = 0; i < 0x2000; i++) b.write_palette(i, 0, 0xFFFF);
    const std::uint8_t* palette = rest + (rest_bytes - palette_bytes);
    for (std::size_t i = 0; i + 1 < palette_bytes && i / 2 < 0x1000; i += 2)
        b.write_palette(int(0x1000 + i / 2), std::uint16_t(palette[i] | palette[i + 1] << 8), 0xFFFF);
    static const bool xlat_done = (linear_xlat(b), true);
    (void)xlat_done;

    // The raster state of a render factor, a full-picture viewport.
    factor_above_one = factor > 1;
    own_raster_rules = factor >= 2 && !(flags & 2);
    b.render_factor = factor;
    b.view = torvik::view_t{};
    b.view.factor = float(factor);
    b.view.scale_x = b.view.scale_y = 1;
    set_viewport(b.view, 248, 192, 0, 495, 0, 383);
    dst.resize(torvik::native_width * factor, torvik::native_height * factor);
    std::fill(dst.pixels.begin(), dst.pixels.end(), 0);
    touched_min = 0x40000000;
    touched_max = -1;
    const rectangle clip{0, dst.width - 1, 0, dst.height - 1};

    b.list_control = data[1];
    b.list_control2 = 0x1F;
    b.frame_count = flags >> 2;
    b.list_busy = false;
    b.swap_lists(1);
    b.pass1_seen = false;
    b.draw_display_list(dst, clip, 0);
    if (b.pass1_seen) b.draw_display_list(dst, clip, 1);
    if (b.quad_end != 0 || b.point_cursor != 0) std::abort();
    return 0;
}
