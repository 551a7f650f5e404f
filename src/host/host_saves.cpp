/*
 * Maps the board's backup RAM and EEPROM onto nvram.sav and an EEPROM file, choosing the EEPROM
 * layout by whether z80_board is present. Loading fills the board in place. Writing and
 * fingerprinting build the current image the same way, so the save watch compares exactly what
 * would be written.
 */
#include "host_saves.h"

#include "frame_timing.h"
#include "host_state.h"
#include "io/io_board.h"
#include "save_files.h"

std::string eeprom_file(const host_state& host)
{
    // Requires a board; the two EEPROM layouts never share a file.
    return host.data_dir + (host.board->z80_board ? "/eeprom_93c46.sav" : "/eeprom.sav");
}

eeprom_image current_eeprom_image(const host_state& host)
{
    const torvik& b = *host.board;
    // Built from z80_board's EEPROM words when present, else from io_ram.
    if (b.z80_board) return eeprom_image_of_words(b.z80_board->eeprom.words);
    return standin_eeprom_image(b.io_ram);
}

void load_save_images(host_state& host)
{
    torvik& b = *host.board;
    read_save_file(host.data_dir + "/nvram.sav", b.backup_ram.data(), b.backup_ram.size());
    // Starting from the current contents, an image that isn't taken loads
    // back what is already there.
    eeprom_image image = current_eeprom_image(host);
    read_save_file(eeprom_file(host), image.data(), image.size());
    if (b.z80_board) load_eeprom_image(image, b.z80_board->eeprom.words);
    else load_standin_eeprom_image(image, b.io_ram);
}

void write_save_images(const host_state& host)
{
    const torvik& b = *host.board;
    save_file_atomically(host.data_dir + "/nvram.sav", b.backup_ram.data(), b.backup_ram.size());
    const eeprom_image image = current_eeprom_image(host);
    save_file_atomically(eeprom_file(host), image.data(), image.size());
}

uint64_t save_images_fingerprint(const host_state& host)
{
    const torvik& b = *host.board;
    const eeprom_image image = current_eeprom_image(host);
    return save_fingerprint(b.backup_ram.data(), b.backup_ram.size(), image.data(), image.size());
}
