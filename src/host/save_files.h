#pragma once
// Binary save images (nvram.sav, the EEPROM images) and the replace-by-rename
// that every file the host writes goes through.

#include <cstddef>
#include <string>

// Writes target + ".tmp", flushes it to the disk and renames it over target,
// then flushes the folder: after a crash target is the old file or the whole
// new one. Any failure leaves target as it was and puts one line naming the
// file and the reason on stderr.
bool save_file_atomically(const std::string& target, const void* data, std::size_t length);

// Renames tmp (already flushed) over target and flushes the folder; when the
// rename fails tmp is removed and one line goes to stderr.
bool replace_with_tmp(const std::string& target, const std::string& tmp);

// The one line a failed save prints: "couldn't save <target>: <reason>",
// followed by " (the previous copy is kept)" when there is one.
void report_save_failure(const std::string& target, const std::string& reason);

// Fills destination only when the file holds exactly length bytes. A file of
// another size is moved aside to the first free name of path + ".bad",
// ".bad.2", ".bad.3", ... (one line on stderr naming it), so neither the next
// save nor a later rejected file overwrites what may be the user's only copy.
// Anything but a regular file at path is never opened (one line says so).
void read_save_file(const std::string& path, void* destination, std::size_t length);

// The name a rejected file at path would be kept under now.
std::string free_bad_name(const std::string& path);
