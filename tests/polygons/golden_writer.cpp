// Rewrites the golden pictures: video_golden_writer <folder>. Run it only to
// accept an intended change of the picture.
#include "golden_scenes.h"
#include "png_writer.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder, e.g. tests/data/polygons>\n", argv[0]);
        return 2;
    }
    for (const golden_scene& s : golden_scenes()) {
        bitmap_rgb32 b;
        s.draw(b);
        const std::string path = std::string(argv[1]) + "/" + s.name + ".png";
        write_png(path, b.pixels.data(), b.width, b.height);
        std::printf("%s %dx%d\n", path.c_str(), b.width, b.height);
    }
    return 0;
}
