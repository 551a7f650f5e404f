// One emulated frame of the sound board: 424 runs of 41 µs with the 68000
// busy, all six FM channels and all 28 voices of both players sounding.
#include "tkaudio.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A 68000 loop that keeps the bus busy: it copies RAM to RAM for ever.
std::vector<uint8_t> busy_program() {
    std::vector<uint8_t> p(0x40000, 0xFF);
    const uint8_t code[] = {
        0x00, 0xF1, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,  // vectors: SSP, PC = 0x100
    };
    // The first long is the initial stack pointer, 0x00F10000.
    std::copy(std::begin(code), std::end(code), p.begin());
    const uint8_t loop[] = {
        0x41, 0xF9, 0x00, 0xF0, 0x00, 0x00,  // lea $F00000,a0
        0x43, 0xF9, 0x00, 0xF0, 0x80, 0x00,  // lea $F08000,a1
        0x30, 0x3C, 0x01, 0xFF,              // move.w #511,d0
        0x22, 0xD8,                          // move.l (a0)+,(a1)+
        0x51, 0xC8, 0xFF, 0xFC,              // dbra d0,-4
        0x60, 0xE8,                          // bra.s start
    };
    // d0 = 511 makes dbra run the move 512 times, copying 2,048 bytes from 0xF00000 to 0xF08000.
    // The bra.s at 0x116, offset 0xE8 (-24), lands back at 0x100 and reloads a0, a1 and d0, so the
    // copy never ends.
    std::copy(std::begin(loop), std::end(loop), p.begin() + 0x100);
    return p;
}

std::vector<uint8_t> sample_rom() {
    std::vector<uint8_t> rom(0x20000);
    // The 28 twelve-byte headers end at byte 336, below the first sample at 0x1000. Sample n's
    // 4,096 bytes start at 0x1000 + n*0x1000, so the last one ends at 0x1D000, inside the 0x20000
    // ROM.
    for (int n = 0; n < 28; n++) {
        const uint32_t start = 0x1000 + uint32_t(n) * 0x1000;
        uint8_t* h = &rom[size_t(n) * 12];
        h[0] = uint8_t((start >> 16) | 0x40);  // 12-bit samples
        h[1] = uint8_t(start >> 8);
        h[2] = uint8_t(start);
        h[5] = 0xF0;  // 4096 samples, looping from 0
        h[7] = 0x2A;  // vibrato
        h[8] = 0xF0;
        h[10] = 0xFF;
        h[11] = 0x2A;  // tremolo
        // Each sample is a byte ramp in steps of 7, shifted by n so no two samples match.
        for (int i = 0; i < 0x1000; i++) rom[start + size_t(i)] = uint8_t(i * 7 + n);
    }
    return rom;
}

void key_everything(tkaudio& b) {
    auto fm = [&](int part, uint8_t reg, uint8_t v) {
        b.ym->chip.write(uint32_t(part * 2), reg);
        b.ym->chip.write(uint32_t(part * 2 + 1), v);
    };
    fm(0, 0x22, 0x0B);  // LFO on
    for (int part = 0; part < 2; part++)
        for (uint8_t ch = 0; ch < 3; ch++) {
            for (uint8_t op = 0; op < 4; op++) {
                // A channel's four operators sit at ch + 0, 4, 8 and 12 in each register block.
                const uint8_t o = uint8_t(ch + op * 4);
                fm(part, uint8_t(0x30 + o), 0x21);
                fm(part, uint8_t(0x40 + o), 0x10);
                fm(part, uint8_t(0x50 + o), 0x1F);
                fm(part, uint8_t(0x60 + o), 0x85);
                fm(part, uint8_t(0x80 + o), 0x1F);
            }
            fm(part, uint8_t(0xB0 + ch), 0x3C);
            fm(part, uint8_t(0xB4 + ch), 0xF7);
            fm(part, uint8_t(0xA4 + ch), 0x22);
            fm(part, uint8_t(0xA0 + ch), 0x69);
            // The channel field part*4+ch gives 0, 1, 2, 4, 5, 6, always written through part 0.
            fm(0, 0x28, uint8_t(0xF0 | (part * 4 + ch)));
        }
    for (multipcm_device* dev : {&b.multipcm1, &b.multipcm2})
        for (int v = 0; v < 28; v++) {
            auto reg = [&](int r, uint8_t d) {
                // Every write reselects the voice, numbered (v/7)*8 + v%7 (0-6, 8-14, 16-22,
                // 24-30), before sending the register number and its value.
                dev->write(1, uint8_t((v / 7) * 8 + v % 7));
                dev->write(2, uint8_t(r));
                dev->write(0, d);
            };
            reg(1, uint8_t(v));
            reg(2, 0x00);
            reg(3, 0x10);
            reg(5, 0x01);
            reg(4, 0x80);
        }
}

void BM_sound_board_frame(benchmark::State& state) {
    std::vector<uint8_t> program = busy_program(), pcm1 = sample_rom(), pcm2 = sample_rom();
    tkaudio b(program, pcm1, pcm2);
    b.reset();
    key_everything(b);
    std::vector<int16_t> out;
    // clear keeps the capacity, so reallocation stops once the buffer has grown to one frame's
    // output.
    out.reserve(4096);
    for (auto _ : state) {
        out.clear();
        for (int line = 0; line < 424; line++) b.run(41.0, out);
        benchmark::DoNotOptimize(out.data());
    }
    // With both flags the library reports measured time / (iterations × 17.384 ms); e.g. 1,000
    // iterations in 1.7384 s give 0.1.
    state.counters["frame_share"] = benchmark::Counter(
        17.384e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_sound_board_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
