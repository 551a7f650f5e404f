// The code map file (qn_map.txt) read, analysed against a fixed program
// image, written back and read again: the written map must say the same.
#include "analyse.h"
#include "code_map.h"
#include "fuzz_support.h"

#include <cstdlib>
#include <vector>

namespace {

// A short routine at 0x200000 and at the reset address: moves, a branch, a
// call and a return, then noise, so seeds land on real code and on junk.
std::vector<std::uint8_t> program_image() {
    std::vector<std::uint8_t> image(0x1000000, 0xFF);
    std::uint32_t x = 2026;
    for (std::uint32_t a = 0x200000; a < 0x204000; a++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        image[a] = std::uint8_t(x);
    }
    const std::uint8_t routine[] = {0x2D, 0xF0, 0x6A, 0x08, 0x48, 0x00, 0x10, 0xCA, 0x01};
    for (std::uint32_t base : {0x200000u, 0xFFFFF0u})
        for (std::size_t i = 0; i < sizeof routine && base + i < image.size(); i++) image[base + i] = routine[i];
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> image = program_image();
    const std::string path = fuzz::scratch_file("qn_map.txt");
    fuzz::write_file(path, data, size);
    rec::code_map map;
    if (!rec::read_code_map(map, path)) std::abort();
    // Every seed is explored; far-flung ones cost only a bounded walk each.
    if (map.entries.size() + map.pcs.size() + map.edges.size() > 512) return 0;
    const rec::analysis result = rec::analyse(image, map, true);
    const std::string written = fuzz::scratch_file("qn_map_written.txt");
    rec::write_code_map(result, written);
    rec::write_listing(result, fuzz::scratch_file("qn_listing.txt"));
    rec::code_map back;
    if (!rec::read_code_map(back, written)) std::abort();
    for (const rec::function_body& body : result.bodies)
        if (!back.entries.count(body.entry)) std::abort();
    for (const auto& [source, targets] : result.edges)
        if (back.edges.count(source) == 0 || back.edges.at(source) != targets) std::abort();
    return 0;
}
