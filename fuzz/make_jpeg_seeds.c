/* Writes small JPEG seeds for the art loader's fuzz target with stb_image_write. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    unsigned char rgb[24 * 16 * 3];
    for (int i = 0; i < 24 * 16; i++) {
        rgb[3 * i] = (unsigned char)(i * 5);
        rgb[3 * i + 1] = (unsigned char)(i * 3);
        rgb[3 * i + 2] = (unsigned char)(255 - i);
    }
    char path[512];
    /* Even length: a sky; the odd one gets a byte after its end marker. */
    snprintf(path, sizeof path, "%s/colour.jpg", argv[1]);
    if (!stbi_write_jpg(path, 24, 16, 3, rgb, 90)) return 1;
    snprintf(path, sizeof path, "%s/grey.jpg", argv[1]);
    if (!stbi_write_jpg(path, 16, 16, 1, rgb, 40)) return 1;
    return 0;
}
