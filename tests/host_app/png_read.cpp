/*
 * Reads a PNG file into picture_t through libpng's simplified reader, returning false when it
 * can't be opened or decoded.
 */
#include "png_read.h"

#include <png.h>

bool decode_png(const std::string& path, picture_t& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set before sizing, so PNG_IMAGE_SIZE counts three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}
