#include "eeprom_image.h"

#include <algorithm>

eeprom_image eeprom_image_of_words(const uint16_t (&words)[64]) {
    eeprom_image image{};
    for (size_t i = 0; i < 64; i++) {
        // Word 0x1234 becomes bytes 0x34 then 0x12.
        image[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        image[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    return image;
}

bool load_eeprom_image(std::span<const uint8_t> image, uint16_t (&words)[64]) {
    if (image.size() != eeprom_image_size) return false;
    for (size_t i = 0; i < 64; i++) words[i] = static_cast<uint16_t>(image[2 * i] | image[2 * i + 1] << 8);
    return true;
}

eeprom_image standin_eeprom_image(const uint8_t* io_ram) {
    eeprom_image image{};
    // io_ram must hold at least 384 bytes.
    std::copy_n(io_ram + standin_eeprom_offset, eeprom_image_size, image.begin());
    return image;
}

bool load_standin_eeprom_image(std::span<const uint8_t> image, uint8_t* io_ram) {
    if (image.size() != eeprom_image_size) return false;
    std::copy(image.begin(), image.end(), io_ram + standin_eeprom_offset);
    return true;
}
