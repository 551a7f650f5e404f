// The board's registers that belong to the renderer: the display-list
// control registers and the palette. The rest of the renderer is in
// src/core/video.
#include "torvik.h"

uint16_t torvik::read_list_control(int reg) const {
    return reg == 0 ? uint16_t(list_control | 0x30) : list_control2;
}

void torvik::write_list_control(int reg, uint16_t data, uint16_t mask) {
    uint16_t& r = reg == 0 ? list_control : list_control2;
    r = uint16_t((r & ~mask) | (data & mask));
}

// 5-bit components widen to 8 bits; without bit 15 they are at half intensity.
void torvik::write_palette(int index, uint16_t data, uint16_t mask) {
    uint16_t& cell = palette_data[index & 0x1FFF];
    cell = uint16_t((cell & ~mask) | (data & mask));
    auto widen = [&](int shift) {
        uint32_t c = (cell >> shift) & 0x1F;
        c = c << 3 | c >> 2;
        return (cell & 0x8000) ? c : c >> 1;
    };
    rgb_palette[index & 0x1FFF] = widen(0) << 16 | widen(5) << 8 | widen(10);
}
