// The geometry processor's port interface on the high-level path, driven as
// the V60 drives it: each input byte picks a port access, and the FIFO words
// it sends (4 bytes each) are command words and their parameters.
#include "torvik.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

torvik& board() {
    static const std::unique_ptr<torvik> b = std::make_unique<torvik>(torvik::regions{});
    return *b;
}

void forget_state(torvik& b) {
    b.tgp_reset();
    b.tgp_vec_address = 0;
    std::memset(b.tgp_stack, 0, sizeof b.tgp_stack);
    std::memset(b.tgp_slots, 0, sizeof b.tgp_slots);
    b.tgp_random = 1;
    b.tgp_table_base = 0;
    std::memset(b.tgp_sphere, 0, sizeof b.tgp_sphere);
    std::memset(b.tgp_circle, 0, sizeof b.tgp_circle);
    std::memset(b.tgp_box, 0, sizeof b.tgp_box);
    b.fifo_read_word = b.fifo_write_word = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    torvik& b = board();
    forget_state(b);
    std::size_t at = 0;
    auto word = [&] {
        std::uint32_t w = 0;
        for (int k = 0; k < 4; k++) w |= std::uint32_t(at < size ? data[at++] : 0) << (8 * k);
        return w;
    };
    while (at < size) {
        const std::uint8_t op = data[at++];
        switch (op & 7) {
        case 0:
        case 1:
        case 2: {  // a FIFO word, low half first
            const std::uint32_t w = word();
            b.write16(0xD80000, std::uint16_t(w));
            b.write16(0xD80002, std::uint16_t(w >> 16));
            break;
        }
        case 3: {  // a command word: the function number in bits 23 and up
            const std::uint32_t function = at < size ? data[at++] : 0;
            b.write16(0xD80000, 0);
            b.write16(0xD80002, std::uint16_t(function << 7 | (op >> 3)));
            break;
        }
        case 4:  // read a FIFO word
            b.read16(0xD80000);
            b.read16(0xD80002);
            break;
        case 5: {  // the RAM address port
            const std::uint32_t w = word();
            b.write_mem16(0xD00000, std::uint16_t(w), std::uint16_t(w >> 16) | 0xFF);
            break;
        }
        case 6: {  // the RAM data port
            const std::uint32_t w = word();
            b.write16(0xD20000, std::uint16_t(w));
            b.write16(0xD20002, std::uint16_t(w >> 16));
            break;
        }
        default:
            b.read16(0xD20000);
            b.read16(0xD20002);
            break;
        }
        // The game drains the output FIFO as it goes.
        if (b.tgp_out.words.size() > torvik::tgp_random_cap) b.tgp_out.words.clear();
    }
    return 0;
}
