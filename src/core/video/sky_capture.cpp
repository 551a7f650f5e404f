// A sky without replacement art gets an image rebuilt from the game's own
// tiles, once its palette and characters have held still for six pictures:
// the game fades and streams them in over several frames.
#include "sky_signature.h"
#include "torvik.h"

namespace {

constexpr int stable_needed = 6;
constexpr int palette_size = 8192;

}  // namespace

bool torvik::capture_sky(sky_art& sky) {
    const auto& chars = tiles.char_ram;
    uint64_t f = sky_hash_basis;
    for (int b : sky.banks)
        for (int i = 0; i < 16; i++) f = sky_hash_step(f, rgb_palette[(b * 16 + i) & (palette_size - 1)]);
    for (int ch : sky.characters)
        for (int i = 0; i < 16; i++) f = sky_hash_step(f, chars[(size_t(ch) * 16 + size_t(i)) % chars.size()]);

    if (f == sky.image_fingerprint && !sky.pixels.empty()) return true;
    if (f != sky.last_fingerprint) {
        sky.last_fingerprint = f;
        sky.stable_calls = 1;
        return false;
    }
    if (sky.stable_calls < stable_needed) sky.stable_calls++;  // saturates: a sky without rows never keeps an image
    if (sky.stable_calls < stable_needed) return false;

    const int width = 8 * sky_columns, height = sky.tile_rows * 8;
    sky.pixels.assign(size_t(width) * size_t(height), 0);
    for (int r = 0; r < sky.tile_rows; r++) {
        for (int c = 0; c < sky_columns; c++) {
            const uint16_t word = sky.tiles[size_t(r) * sky_columns + size_t(c)];
            const uint32_t* colours = &rgb_palette[((word >> 7) & 0xFF) * 16];
            const size_t glyph = size_t(word & 0x3FFF) * 16;
            for (int y = 0; y < 8; y++) {
                uint32_t* out = &sky.pixels[size_t(8 * r + y) * size_t(width) + size_t(8 * c)];
                const uint32_t bits = uint32_t(chars[(glyph + size_t(2 * y)) % chars.size()]) << 16 |
                                      chars[(glyph + size_t(2 * y) + 1) % chars.size()];
                for (int x = 0; x < 8; x++) out[x] = colours[(bits >> (28 - 4 * x)) & 0xF];
            }
        }
    }
    sky.width = width;
    sky.height = height;
    sky.image_fingerprint = f;
    if (scaled_for == &sky) scaled_for = nullptr;
    if (colours_for == &sky) colours_for = nullptr;
    return true;
}
