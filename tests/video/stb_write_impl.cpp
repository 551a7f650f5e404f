// stb's image writer for the loader tests' JPEG fixtures.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
