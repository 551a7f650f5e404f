// Cost of one emulated frame (17.384 ms) of the sound chips: the FM chip's
// samples with all six channels keyed and the LFO on, and both sample players
// with all 28 voices playing. "frame_share" is the time as a share of the frame.
#include "multipcm.h"
#include "ym2612.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double frame_seconds = 0.017384;

// Wall time of the timed loop over the frames it rendered.
void report_share(benchmark::State& state, std::chrono::steady_clock::duration elapsed) {
    // Example: 1,000 iterations taking 1.7384 s give 1.7384 / (1000 × 0.017384) = 0.1, a tenth of
    // the frame. Callers take t0 after their setup, so only the timed loop is counted.
    const double seconds = std::chrono::duration<double>(elapsed).count();
    state.counters["frame_share"] = seconds / (double(state.iterations()) * frame_seconds);
}

// Each part has its own pair of ports, ports 0 and 1 for part 0 and ports 2 and 3 for part 1. The
// register number goes to the first port, then its value to the second.
void fm_reg(ymfm::ym3438& chip, uint32_t part, uint8_t address, uint8_t data) {
    chip.write(part * 2, address);
    chip.write(part * 2 + 1, data);
}

void bm_fm_frame(benchmark::State& state) {
    ymfm::ymfm_interface intf;
    ymfm::ym3438 chip(intf);
    fm_reg(chip, 0, 0x22, 0x0B); // LFO on
    for (int ch = 0; ch < 6; ch++) {
        // Channels 0-2 live in part 0 and channels 3-5 in part 1, each addressed in its part as c
        // = 0, 1 or 2; e.g. ch 4 is part 1, c 1.
        const uint32_t part = uint32_t(ch / 3);
        const uint8_t c = uint8_t(ch % 3);
        // A channel's four operators sit at c + 0, 4, 8 and 12 in each register block; e.g. part
        // 1, c 2 writes 0x32, 0x36, 0x3A and 0x3E.
        for (uint8_t slot = 0; slot < 16; slot += 4) {
            fm_reg(chip, part, uint8_t(0x30 + slot + c), uint8_t(0x11 + slot));
            fm_reg(chip, part, uint8_t(0x40 + slot + c), uint8_t(slot == 12 ? 0 : 24));
            fm_reg(chip, part, uint8_t(0x50 + slot + c), 0x5C);
            fm_reg(chip, part, uint8_t(0x60 + slot + c), 0x85);
            fm_reg(chip, part, uint8_t(0x70 + slot + c), 0x03);
            fm_reg(chip, part, uint8_t(0x80 + slot + c), 0x27);
        }
        fm_reg(chip, part, uint8_t(0xB0 + c), uint8_t(0x30 | ch));
        fm_reg(chip, part, uint8_t(0xB4 + c), 0xF5);
        fm_reg(chip, part, uint8_t(0xA4 + c), uint8_t(0x20 | ch));
        fm_reg(chip, part, uint8_t(0xA0 + c), 0x69);
        // Register 0x28 is written through part 0 for all six channels; its channel field part*4+c
        // runs 0, 1, 2, then 4, 5, 6.
        fm_reg(chip, 0, 0x28, uint8_t(0xF0 | (part * 4 + c)));
    }
    // ceil rounds the frame's fractional sample count up, so each iteration renders at least a
    // whole frame.
    const uint32_t samples = uint32_t(std::ceil(frame_seconds * chip.sample_rate(8000000)));
    ymfm::ym2612::output_data out;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (uint32_t i = 0; i < samples; i++) {
            chip.generate(&out, 1);
            benchmark::DoNotOptimize(out);
        }
    }
    report_share(state, std::chrono::steady_clock::now() - t0);
}
BENCHMARK(bm_fm_frame);

// A sample ROM of 16 looping samples, 8- and 12-bit, with vibrato and tremolo.
std::vector<uint8_t> make_sample_rom() {
    std::vector<uint8_t> rom(0x40000);
    uint32_t noise = 1;
    // The vector starts zeroed, so the bytes below 0x1000 beyond the 16 twelve-byte headers (192
    // bytes) stay 0. A fixed-seed linear congruential generator fills the rest, so every call
    // returns the same bytes.
    for (size_t i = 0x1000; i < rom.size(); i++) {
        noise = noise * 1103515245u + 12345u;
        rom[i] = uint8_t(noise >> 16);
    }
    for (uint32_t n = 0; n < 16; n++) {
        uint8_t* b = &rom[12 * n];
        const uint32_t start = 0x1000 + n * 0x2000;
        // Sample n starts at 0x1000 + n*0x2000, e.g. sample 15 at 0x1F000, inside the 0x40000 ROM.
        // Odd n also set 0x40 in the top byte, giving the mix of sample widths.
        b[0] = uint8_t(start >> 16) | ((n & 1) ? 0x40 : 0);
        b[1] = uint8_t(start >> 8);
        b[2] = uint8_t(start);
        b[3] = 0x01; // loop at 256
        b[4] = 0x00;
        b[5] = 0xF0; // end at 4096
        b[6] = 0x00;
        b[7] = uint8_t(0x28 | (n & 7)); // LFO speed 5, vibrato depth
        b[8] = 0xE2;
        b[9] = 0x81;
        b[10] = 0x46;
        b[11] = uint8_t(n & 7);
    }
    return rom;
}

void start_all_voices(multipcm_device& dev) {
    for (int v = 0; v < 28; v++) {
        // Port 1 selects the voice as (v/7)*8 + v%7, so the 28 voices map to 0-6, 8-14, 16-22 and
        // 24-30; e.g. v 7 gives 8 and v 27 gives 30.
        dev.write(1, uint8_t((v / 7) * 8 + v % 7));
        auto reg = [&](uint8_t r, uint8_t d) {
            dev.write(2, r);
            dev.write(0, d);
        };
        reg(0, uint8_t((v % 16) << 4));
        reg(1, uint8_t(v % 16));
        reg(2, uint8_t(v * 36));
        reg(3, uint8_t(0x10 | (v & 3)));
        reg(5, uint8_t(v * 4 | 1));
        reg(4, 0x80);
    }
}

void bm_multipcm_frame(benchmark::State& state) {
    const std::vector<uint8_t> rom1 = make_sample_rom(), rom2 = make_sample_rom();
    auto reader = [](const std::vector<uint8_t>& rom) {
        // Each reader keeps a reference to its ROM, so rom1 and rom2, declared before the devices,
        // must outlive them. Addresses past the end read 0.
        return [&rom](uint32_t a) -> uint8_t { return a < rom.size() ? rom[a] : 0; };
    };
    multipcm_device pcm1(10000000, reader(rom1)), pcm2(10000000, reader(rom2));
    pcm1.device_start();
    pcm2.device_start();
    start_all_voices(pcm1);
    start_all_voices(pcm2);
    // Both devices get the same clock, so pcm1's rate sizes the buffers for both.
    const int samples = int(std::ceil(frame_seconds * pcm1.rate));
    const size_t n = size_t(samples);
    std::vector<int16_t> l1(n), r1(n), l2(n), r2(n);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pcm1.generate(l1.data(), r1.data(), samples);
        pcm2.generate(l2.data(), r2.data(), samples);
        benchmark::DoNotOptimize(l1.data());
        benchmark::DoNotOptimize(l2.data());
    }
    report_share(state, std::chrono::steady_clock::now() - t0);
}
BENCHMARK(bm_multipcm_frame);

} // namespace

BENCHMARK_MAIN();
