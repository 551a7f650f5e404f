#pragma once
// The two 128-byte EEPROM images the host saves: eeprom_93c46.sav holds the
// emulated chip's words little-endian; eeprom.sav holds the built-in stand-in's
// copy, which lives high byte first in the shared I/O RAM at bytes 256-383.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr size_t eeprom_image_size = 128;
constexpr size_t standin_eeprom_offset = 256;
constexpr size_t io_ram_size = 2048;

using eeprom_image = std::array<uint8_t, eeprom_image_size>;

// eeprom_93c46.sav from the chip's 64 words.
eeprom_image eeprom_image_of_words(const uint16_t (&words)[64]);
// Loads the words from eeprom_93c46.sav; false (words untouched) unless the image is 128 bytes.
bool load_eeprom_image(std::span<const uint8_t> image, uint16_t (&words)[64]);

// eeprom.sav: io_ram bytes 256-383 as they stand.
eeprom_image standin_eeprom_image(const uint8_t* io_ram);
// Puts eeprom.sav back into io_ram; false (io_ram untouched) unless the image is 128 bytes.
bool load_standin_eeprom_image(std::span<const uint8_t> image, uint8_t* io_ram);
