#pragma once
// Binary save images (nvram.sav, the EEPROM images) and the replace-by-rename
// that every file the host writes goes through.

#include <cstddef>
#include <string>

// Writes target + ".tmp" and renames it over target; any failure leaves target as it was.
void save_file_atomically(const std::string& target, const void* data, std::size_t length);

// Renames tmp over target; when that fails tmp is removed.
void replace_with_tmp(const std::string& target, const std::string& tmp);

// Fills destination only when the file holds exactly length bytes. A file of
// another size is moved aside to path + ".bad" (one line on stderr), so the
// next save does not overwrite what may be the user's only copy.
void read_save_file(const std::string& path, void* destination, std::size_t length);
