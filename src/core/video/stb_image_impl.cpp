// stb_image's decoder, compiled once, for the two formats replacement art
// comes in, with its own dimension cap at the loader's.
#include "art_loader.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_MAX_DIMENSIONS art_max_side
#include <stb/stb_image.h>
