// Random list RAM and polygon RAM through the scan, both passes and the
// rasteriser. Every walk must end and stay inside its tables (the sanitizer
// build checks the memory); a watchdog names the input that hangs.
#include "../board/board_fixture.h"
#include "list_builder.h"
#include "scene_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace {

// Commands with plausible opcodes and random operands, so the walk reaches
// the deeper paths; some inputs are plain noise.
void random_list(std::mt19937& rng, std::vector<uint16_t>& ram, bool noise) {
    // Every word of the buffer first gets a random value. A noise input stays pure random words,
    // and a built list leaves random words in whatever part of the buffer it does not cover.
    std::uniform_int_distribution<int> word(0, 0xFFFF);
    for (uint16_t& w : ram) w = uint16_t(word(rng));
    if (noise) return;
    list_builder l;
    std::uniform_real_distribution<float> f(-300, 300);
    auto r32 = [&] { return uint32_t(rng()); };
    // The list opens with a full-screen viewport, a scale and a light, so objects drawn before any
    // random viewport or scale command still get a usable projection.
    l.viewport(248, 192, 0, 495, 0, 383).scale(200, 200).light(0, 0, -1);
    // The loop stops after 200 commands or once the builder holds 0x7000 words, whichever comes
    // first. The copy at the end also truncates to the buffer size.
    for (int i = 0; i < 200 && l.words.size() < 0x7000; i++) {
        switch (rng() % 14) {
        // The colour address is one of the first 16 colour-table words (0x40000 + n reads entry
        // n). The object address is one of the first 0x1000 polygon-RAM words, all inside the
        // 0x1400 words that random_polygons fills. In three commands out of four the third operand
        // is 0; otherwise it is random.
        case 0: l.object(0x40000 + rng() % 16, 0x800000 | (rng() % 0x1000), rng() % 4 ? 0 : r32()); break;
        case 1: l.pass1_object(0x40000 + rng() % 16, 0x800000 | (rng() % 0x1000)); break;
        // The operands range over centre x -50..549, centre y 0..499, x0 -10..489, x1 0..599, y0
        // -10..389 and y1 0..499. So bounds can be negative, reach past the screen, or start after
        // their own end.
        case 2: l.viewport(int(rng() % 600) - 50, int(rng() % 500), int(rng() % 500) - 10, int(rng() % 600),
                           int(rng() % 400) - 10, int(rng() % 500)); break;
        case 3: l.colour_upload(0x40000 + rng() % 32, {uint16_t(rng()), uint16_t(rng())}); break;
        case 4: l.polygon_upload(0x800000 | (rng() % 0x1000), {r32(), r32(), r32()}); break;
        // The lighting index runs up to 299.
        case 5: l.lighting_upload(rng() % 300, {r32()}); break;
        case 6: l.specular(rng() & 1); break;
        case 7: l.scale(f(rng), f(rng)); break;
        case 8: l.light(f(rng), f(rng), f(rng)); break;
        case 9: {
            // The matrix starts from noise in -1..1 per element and then adds 1 on the diagonal.
            // Translation x and y fall in -30..30 and z in 0..60, so most objects sit in front of
            // the eye.
            std::array<float, 12> m;
            for (float& x : m) x = f(rng) / 300;
            m[0] += 1;
            m[4] += 1;
            m[8] += 1;
            m[9] = f(rng) / 10;
            m[10] = f(rng) / 10;
            m[11] = 30 + f(rng) / 10;
            l.matrix(m);
            break;
        }
        case 10: l.offset(f(rng) / 10, f(rng) / 10); break;
        case 11: {
            l.direct_begin(0x40000 + rng() % 16, {f(rng), f(rng), f(rng)}, {f(rng), f(rng), f(rng)});
            // Zero to four records follow the block's two opening corners.
            for (int k = int(rng() % 5); k > 0; k--) {
                const uint32_t flags = uint32_t(rng()) | 1;
                if ((flags & 3) == 2) l.direct_triangle(flags, uint8_t(rng()), {f(rng), f(rng), f(rng)});
                else l.direct_quad(flags, uint8_t(rng()), {f(rng), f(rng), f(rng)}, f(rng), {f(rng), f(rng), f(rng)});
            }
            // One block in four gets no closing record, so the walkers must find the end of the
            // block without it.
            if (rng() % 4) l.direct_close();
            break;
        }
        case 12:  // now and then any words at all
            // One case-12 draw in eight appends three arbitrary 32-bit words in place of a
            // command.
            if (rng() % 8 == 0) l.u32(r32()).u32(r32()).u32(r32());
            break;
        default: l.nop(); break;
        }
    }
    // Two inputs in three end with the end opcode. The rest rely on the walk's budget, or on
    // wrapping round the buffer, to stop.
    if (rng() % 3) l.end();
    // Only as many builder words as the buffer holds are copied; past them the buffer keeps its
    // random words.
    std::copy(l.words.begin(), l.words.begin() + std::ptrdiff_t(std::min(l.words.size(), ram.size())), ram.begin());
}

// Object data: headers and records with sane floats, random flags and ends.
void random_polygons(std::mt19937& rng, std::vector<uint32_t>& ram) {
    // Float fields are drawn from -50..50.
    std::uniform_real_distribution<float> f(-50, 50);
    // Returns the float's bit pattern as a word, via memcpy.
    auto bits = [](float x) {
        uint32_t v;
        std::memcpy(&v, &x, 4);
        return v;
    };
    // Words 0..0x13FF are filled. This covers every object address random_list picks (offsets up
    // to 0xFFF) plus 0x400 words for records that run on past them.
    for (size_t i = 0; i < 0x1400; i++) {
        // Each word is raw random one time in ten, a random word with bits 19-22 cleared three
        // times in ten, and a float otherwise. Every third float is shifted to -30..70, so one
        // value of each triple leans positive.
        const uint32_t kind = rng() % 10;
        if (kind == 0) ram[i] = uint32_t(rng());
        else if (kind < 4) ram[i] = uint32_t(rng()) & ~0x780000u;  // flags with the low bits random
        else ram[i] = bits(i % 3 == 2 ? 20 + f(rng) : f(rng));
    }
}

TEST(display_list_fuzz, random_lists_and_polygon_ram_always_finish) {
    auto board = make_plain_board();
    bitmap_rgb32 dst;
    // Holds the index of the input being processed; the watchdog samples it every 100 ms.
    std::atomic<int> current{-1};
    std::atomic<bool> done{false};
    // If current has not changed for over 30 seconds, the watchdog prints that index and aborts
    // the whole process.
    std::thread watchdog([&] {
        // last starts at -2, so the first sample (-1 or an input index) always counts as progress.
        int last = -2;
        auto since = std::chrono::steady_clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const int now = current;
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(30)) {
                std::fprintf(stderr, "fuzz input %d does not finish\n", now);
                std::abort();
            }
        }
    });
    // A fixed seed gives the same 400 inputs on every run, so an index the watchdog names can be
    // reproduced.
    std::mt19937 rng(2026);
    long long quads = 0, passes1 = 0;
    for (int input = 0; input < 400; input++) {
        current = input;
        // Each input has its own generator seeded by one draw of the master. The inputs therefore
        // do not shift when one of them consumes more random numbers.
        std::mt19937 r(rng());
        // Every third input renders at factor 3; the rest render at factor 1.
        const int factor = input % 3 == 0 ? 3 : 1;
        raster_setup(*board, dst, factor);
        // Inputs with index 0 mod 5 put noise in buffer 0, and inputs with index 1 mod 5 put it in
        // buffer 1.
        random_list(r, board->list_ram[0], input % 5 == 0);
        random_list(r, board->list_ram[1], input % 5 == 1);
        random_polygons(r, board->polygon_ram);
        for (size_t i = 0; i < 64; i++) board->colour_table[i] = uint16_t(r());
        for (size_t i = 0; i < board->xlat_ram.size(); i++) board->xlat_ram[i] = uint16_t(r());
        board->list_control = uint16_t(r());
        // All five low bits are set so that pictures are actually drawn.
        board->list_control2 = 0x1F;
        board->frame_count = uint64_t(input);
        // Busy is cleared so the vertical-blank scan below runs and applies the random uploads
        // before drawing.
        board->list_busy = false;
        board->swap_lists(1);
        // These per-picture counters are reset so each input's totals add up separately.
        board->pass1_seen = false;
        board->quads_counted = 0;
        board->draw_display_list(dst, whole(dst), 0);
        // Pass 1 runs only when pass 0 met a pass-1 object.
        if (board->pass1_seen) board->draw_display_list(dst, whole(dst), 1);
        quads += board->quads_counted;
        passes1 += board->pass1_seen;
        // After every drawing both the quad pool and the point pool must be empty again.
        EXPECT_EQ(board->quad_end, 0u);
        EXPECT_EQ(board->point_cursor, 0u);
    }
    // done is set before join, or the watchdog loop would never end.
    done = true;
    watchdog.join();
    // The inputs must reach the pipeline, not just end early.
    EXPECT_GT(quads, 1000);
    // The thresholds show that the random lists do reach the pipeline and pass 1, instead of
    // mostly ending on their first word.
    EXPECT_GT(passes1, 10);
    std::printf("%lld quads, %lld pass-1 lists\n", quads, passes1);
}

}  // namespace
