// The save images: nvram.sav and the two EEPROM images. A file of any size
// or content fills its destination whole or not at all.
#include "eeprom_image.h"
#include "fuzz_support.h"
#include "save_files.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratch_file("nvram.sav");
    // The size of the backup RAM, of an EEPROM image, and whatever the input is.
    for (const std::size_t length : {std::size_t(0x10000), eeprom_image_size, size}) {
        fuzz::write_file(path, data, size);
        std::vector<std::uint8_t> destination(length, 0xA5);
        read_save_file(path, destination.data(), destination.size());
        const bool taken = size == length;
        for (std::size_t i = 0; i < length; i++)
            if (destination[i] != (taken ? data[i] : 0xA5)) std::abort();
        std::remove(path.c_str());
        std::remove((path + ".bad").c_str());
    }
    const std::span<const std::uint8_t> image(data, size);
    uint16_t words[64] = {};
    const bool loaded = load_eeprom_image(image, words);
    if (loaded != (size == eeprom_image_size)) std::abort();
    if (loaded && std::memcmp(eeprom_image_of_words(words).data(), data, eeprom_image_size) != 0) std::abort();
    std::vector<uint8_t> io_ram(io_ram_size, 0);
    if (load_standin_eeprom_image(image, io_ram.data()) != (size == eeprom_image_size)) std::abort();
    return 0;
}
