#pragma once
// A small zip reader: the central directory, stored and deflated members, and
// the CRC-32 check. Enough for ROM sets; zip64 and encryption are not read.

#include <cstdint>
#include <string>
#include <vector>

struct zip_entry {
    std::string name;  // the part after the last '/'
    std::uint32_t crc = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t local_header_offset = 0;
    std::uint16_t method = 0;
};

struct zip_archive {
    std::vector<std::uint8_t> bytes;  // the whole file
    std::vector<zip_entry> entries;
};

constexpr std::uint64_t zip_max_archive_size = 0x10000000;  // 256 MB
constexpr std::uint32_t zip_max_member_size = 0x4000000;    // 64 MB

// Reads the file whole and then its directory; false when it is not a usable zip.
bool read_zip_directory(zip_archive& archive, const std::string& path);
// Reads the directory of the bytes already in the archive record.
bool parse_zip_directory(zip_archive& archive);
// Inflates or copies one member and checks its CRC-32.
bool read_zip_member(const zip_archive& archive, const zip_entry& entry,
                     std::vector<std::uint8_t>& out);
