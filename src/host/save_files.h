#pragma once
// Binary save images (nvram.sav, the EEPROM images) and the replace-by-rename
// that every file the host writes goes through.

#include <cstddef>
#include <string>

// Writes target + ".tmp" and renames it over target; any failure leaves target
// as it was and puts one line naming the file and the reason on stderr.
bool save_file_atomically(const std::string& target, const void* data, std::size_t length);

// Renames tmp over target; when that fails tmp is removed and one line goes to stderr.
bool replace_with_tmp(const std::string& target, const std::string& tmp);

// The one line a failed save prints: "couldn't save <target>: <reason>".
void report_save_failure(const std::string& target, const std::string& reason);

// Fills destination only when the file holds exactly length bytes. A file of
// another size is moved aside to the first free name of path + ".bad",
// ".bad.2", ".bad.3", ... (one line on stderr naming it), so neither the next
// save nor a later rejected file overwrites what may be the user's only copy.
void read_save_file(const std::string& path, void* destination, std::size_t length);

// The name a rejected file at path would be kept under now.
std::string free_bad_name(const std::string& path);
