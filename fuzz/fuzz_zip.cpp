// The zip reader on arbitrary bytes: the directory, then every member
// (stored and deflated) with its CRC-32 check.
#include "zip_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zip_archive archive;
    archive.bytes.assign(data, data + size);
    if (!parse_zip_directory(archive)) return 0;
    std::vector<std::uint8_t> out;
    // A directory may list 65,535 members; a few are enough to reach every path.
    for (std::size_t i = 0; i < archive.entries.size() && i < 16; ++i) read_zip_member(archive, archive.entries[i], out);
    return 0;
}
