/*
 * Builds a synthetic board for the sky tests. write_sky lays a sky descriptor and its eight tile
 * blocks into a zeroed program ROM, and the constructor places three skies that way before it
 * fills the palette and character RAM. show, stray and scroll then write tilemap-2 words and its x
 * scroll register. Each of them marks tile RAM dirty, so the next redraw decodes what they wrote.
 */
#include "sky_fixture.h"

#include "tile_layers.h"

namespace {

// Bytes past the region are dropped, as a hostile stride would place them.
void put_le(std::vector<uint8_t>& rom, uint64_t at, uint32_t v, int bytes) {
    // Writes the lowest byte first: v = 0x123456 with 3 bytes gives 56 34 12.
    for (int i = 0; i < bytes; i++)
        if (at + uint64_t(i) < rom.size()) rom[size_t(at) + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

void write_sky(std::vector<uint8_t>& maincpu, uint32_t descriptor, uint32_t g0, uint32_t rows, uint32_t stride,
               const sky_words& word) {
    // Block k holds sky columns 32k to 32k + 31, so the eight blocks cover 256 columns, and each
    // block address goes into the descriptor as three bytes.
    for (uint32_t k = 0; k < 8; k++) {
        const uint32_t g = g0 + k * 0x1000;
        put_le(maincpu, descriptor + 8 + 4 * k, g, 3);
        const uint64_t block = 0x1100000 + g;
        put_le(maincpu, block + 4, rows, 4);
        put_le(maincpu, block + 8, stride, 4);
        // Row r starts 2 * stride bytes after the previous one. The 64-bit sum keeps a huge stride
        // from wrapping back into the region.
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t i = 0; i < 32; i++)
                put_le(maincpu, block + 12 + 2 * uint64_t(stride) * r + 2 * i, word(int(r), int(32 * k + i)), 2);
    }
}

sky_board::sky_board() {
    torvik::regions r;
    r.maincpu.assign(0x1800000, 0);
    write_sky(r.maincpu, 0x0110002C, 0x60000, sky_rows, 40, beach_word);
    write_sky(r.maincpu, 0x01134370, 0x40000, sky_rows, 32, night_word);
    write_sky(r.maincpu, 0x0114C878, 0x80000, sky_rows, 36, lake_word);
    b = std::make_unique<torvik>(std::move(r));
    b->set_aspect_ratio(21.0f / 9.0f);
    b->set_render_factor(1);
    for (int i = 0; i < 8192; i++) b->rgb_palette[i] = (uint32_t(i) * 0x9E3779B1u >> 8) & 0xFFFFFF;
    // Every character but 0 (which stays blank for the empty front layers)
    // shows all sixteen pens.
    auto& chars = b->tiles.char_ram;
    for (size_t ch = 1; ch < 0x4000; ch++)
        for (size_t i = 0; i < 16; i++) chars[ch * 16 + i] = uint16_t(0x0123 * (i + 1) + ch * 0x1111);
    b->tiles.dirty = true;
}

void sky_board::show(const sky_words& word, int base, int s) {
    for (int c = 0; c < 64; c++)
        for (int r = 0; r < sky_rows; r++) b->tiles.tile_ram[size_t(0x2000 + c + 64 * (6 + r))] = word(r, (c + base) & 255);
    scroll(s);
}

void sky_board::stray(int c) {
    for (int r = 0; r < sky_rows; r++) b->tiles.tile_ram[size_t(0x2000 + c + 64 * (6 + r))] = stray_word(c + r);
    b->tiles.dirty = true;
}

void sky_board::scroll(int s) {
    // The register holds the negated scroll in 9 bits. For s = 3 it holds 509, and (0 - 509) &
    // 0x1FF puts map column 3 at native column 0.
    b->tiles.tile_ram[0x5002] = uint16_t(-s & 0x1FF);
    b->tiles.dirty = true;
}
