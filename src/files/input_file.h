#pragma once
// Every file the program reads that a user could replace (settings, saves,
// ROM files, art, the code map, the member list) is opened here. Only a
// regular file is opened: a FIFO would wait for a writer for ever and a
// device may act on being opened, so neither is ever opened for reading.

#include <cstdio>
#include <memory>
#include <string>

struct input_file_closer_t {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct input_file_t {
    std::unique_ptr<std::FILE, input_file_closer_t> file;  // open for reading, or null
    bool absent = false;      // nothing at the path (or a path through a file)
    bool not_a_file = false;  // a folder, a FIFO, a device or a socket stands there
    // When not opened and not absent, what follows "couldn't read PATH: ":
    // "it is a FIFO, not a file", or the system's reason.
    std::string why_not;

    explicit operator bool() const { return file != nullptr; }
    std::FILE* get() const { return file.get(); }
};

input_file_t open_input_file(const std::string& path);

// Reads an open file to its end into out (replacing it); false on a read error.
bool read_rest(std::FILE* file, std::string& out);
