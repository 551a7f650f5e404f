// The seven stage skies as the program ROM describes them: their tile words,
// how often their columns repeat, the signatures of their unique columns, and
// the colour banks and characters a captured image depends on.
#include "sky_signature.h"
#include "torvik.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

struct sky_row {
    const char* name;
    uint32_t descriptor;  // offset in the maincpu region
};

constexpr std::array<sky_row, 7> sky_table = {{{"beach_clouds", 0x0110002C},
                                               {"canyon_mesas", 0x011117A8},
                                               {"night_city", 0x01134370},
                                               {"lake_mountain", 0x0114C878},
                                               {"desert_dunes", 0x011655B4},
                                               {"karst_mountains", 0x0116AF60},
                                               {"dusk_clouds", 0x0118A0E8}}};

constexpr uint64_t block_base = 0x1100000;
constexpr int blocks = 8;
constexpr int block_columns = 32;
constexpr uint32_t max_rows = 48;

// Little-endian value of `bytes` bytes at a 64-bit offset; bytes beyond the
// region read as 0, so no descriptor can lead outside it.
uint32_t rom_le(const std::vector<uint8_t>& rom, uint64_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++) {
        const uint64_t a = at + uint64_t(i);
        if (a < rom.size()) v |= uint32_t(rom[size_t(a)]) << (8 * i);
    }
    return v;
}

struct block_t {
    uint64_t base;    // of the block in the region
    uint32_t rows;    // at most max_rows
    uint64_t stride;  // in 16-bit words
};

// The shortest repeat of every row among 128, 64, ... 8 that each shorter
// candidate also satisfies.
int find_period(const std::vector<uint16_t>& tiles, int rows) {
    int period = sky_columns;
    for (int p = sky_columns / 2; p >= 8; p /= 2) {
        for (int r = 0; r < rows; r++) {
            const uint16_t* row = &tiles[size_t(r) * sky_columns];
            for (int c = 0; c < sky_columns; c++)
                if (row[c] != row[(c + p) & (sky_columns - 1)]) return period;
        }
        period = p;
    }
    return period;
}

void fill_sky(torvik::sky_art& sky, const std::vector<uint8_t>& rom, uint32_t descriptor) {
    std::array<block_t, blocks> block{};
    uint32_t tile_rows = 0;
    for (int k = 0; k < blocks; k++) {
        const uint32_t g = rom_le(rom, uint64_t(descriptor) + 8 + 4 * uint64_t(k), 3) & 0xFFFFF;
        block_t& b = block[size_t(k)];
        b.base = block_base + g;
        b.rows = std::min(rom_le(rom, b.base + 4, 4), max_rows);
        b.stride = rom_le(rom, b.base + 8, 4);
        tile_rows = std::max(tile_rows, b.rows);
    }
    sky.tile_rows = int(tile_rows);
    sky.tiles.assign(size_t(tile_rows) * sky_columns, 0);
    for (int k = 0; k < blocks; k++) {
        const block_t& b = block[size_t(k)];
        for (uint32_t r = 0; r < b.rows; r++) {
            const uint64_t row = b.base + 12 + 2 * b.stride * r;
            for (int i = 0; i < block_columns; i++)
                sky.tiles[size_t(r) * sky_columns + size_t(block_columns * k + i)] =
                    uint16_t(rom_le(rom, row + 2 * uint64_t(i), 2));
        }
    }

    sky.period = find_period(sky.tiles, sky.tile_rows);
    std::unordered_map<uint64_t, int> seen;
    for (int c = 0; c < sky.period; c++) seen[sky_column_signature(sky, c)]++;
    sky.columns.clear();
    for (int c = 0; c < sky.period; c++) {
        const uint64_t s = sky_column_signature(sky, c);
        if (seen[s] == 1) sky.columns[s] = c;
    }

    std::vector<bool> bank_seen(256), char_seen(0x4000);
    for (uint16_t w : sky.tiles) {
        const int bank = (w >> 7) & 0xFF, ch = w & 0x3FFF;
        if (!bank_seen[size_t(bank)]) {
            bank_seen[size_t(bank)] = true;
            sky.banks.push_back(bank);
        }
        if (!char_seen[size_t(ch)]) {
            char_seen[size_t(ch)] = true;
            sky.characters.push_back(ch);
        }
    }
    sky.captured = true;
    sky.image_fingerprint = sky.last_fingerprint = 0;
    sky.stable_calls = 0;
}

}  // namespace

const std::vector<std::string>& torvik::sky_art_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& row : sky_table) n.emplace_back(row.name);
        return n;
    }();
    return names;
}

// Built once: the records never move afterwards, so pointers into them stay.
void torvik::load_sky_table() {
    if (!skies.empty()) return;
    skies.resize(sky_table.size());
    for (size_t i = 0; i < sky_table.size(); i++) {
        skies[i].name = sky_table[i].name;
        fill_sky(skies[i], rom.maincpu, sky_table[i].descriptor);
    }
}

bool torvik::set_sky_art(const std::string& name, std::vector<uint32_t>&& pixels, int width, int height) {
    composed_at = -1;
    load_sky_table();
    if (width < 1 || height < 1 || uint64_t(pixels.size()) < uint64_t(width) * uint64_t(height)) return false;
    auto sky = std::find_if(skies.begin(), skies.end(), [&](const sky_art& s) { return s.name == name; });
    if (sky == skies.end()) return false;
    sky->pixels = std::move(pixels);
    pixels.clear();
    sky->width = width;
    sky->height = height;
    sky->captured = false;
    // The scaled copy and its fill colours came from the old image.
    if (scaled_for == &*sky) scaled_for = nullptr;
    if (colours_for == &*sky) colours_for = nullptr;
    return true;
}
