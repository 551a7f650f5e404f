#pragma once
// The board's two save images as the host reads and writes them.
#include "io/eeprom_image.h"

#include <string>

struct host_state;

// eeprom_93c46.sav with an emulated I/O board, else eeprom.sav.
std::string eeprom_file(const host_state& host);
eeprom_image current_eeprom_image(const host_state& host);

// Start-up: each image is taken only when its file has exactly the right size.
void load_save_images(host_state& host);
// nvram.sav, then the EEPROM image, each through a temporary file.
void write_save_images(const host_state& host);
// The save watch's fingerprint of both images.
uint64_t save_images_fingerprint(const host_state& host);
