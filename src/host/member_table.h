#pragma once
// Where each member of the arcade "qn" set goes. The layout (working buffer,
// offset, copy mode) is fixed here; the members' file names and CRC-32 values
// come from a data file in the assets folder.

#include <cstdint>
#include <string>
#include <vector>

struct rom_member {
    std::string name;
    std::uint32_t crc = 0;
    int buffer = 0;  // working buffer index
    std::uint32_t offset = 0;
    int mode = 0;          // copy_into_region's mode
    std::string alt_name;  // empty: none
};

// An optional whole-member program found by its CRC-32.
struct rom_program {
    std::string name;  // preferred file name
    std::uint32_t crc = 0;
    bool known = false;  // false: the data file holds no value, so it is never searched
};

// The game's EEPROM header (words 0 and 1 of its settings image).
struct rom_eeprom_header {
    std::uint16_t words[2] = {0, 0};
    bool known = false;  // false: the data file holds no value yet
};

struct rom_member_table {
    std::vector<rom_member> rows;
    std::size_t signature_row = 0;  // the member that tells the set apart
    rom_program tgp;                // geometry processor program
    rom_program io;                 // I/O board program
    rom_eeprom_header eeprom_header;
    std::string problem;            // non-empty: the table can't be used, and this says why
    bool placeholders = false;      // the file is whole but still holds "?" where values belong
};

constexpr const char* member_table_file = "qn_members.txt";

// Joins the fixed layout with the names and CRC-32 values of the data file.
rom_member_table read_member_table(const std::string& path);
