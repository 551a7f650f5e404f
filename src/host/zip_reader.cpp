/*
 * Reads a zip archive held whole in memory. parse_zip_directory scans back from the end for the
 * end record, then walks the central directory into zip_entry records. read_zip_directory loads
 * the file and then calls it. read_zip_member uses one of those entries to find the member's local
 * header and copies (method 0) or inflates (method 8) its data into a buffer of the directory's
 * uncompressed size. It accepts the result only when its CRC-32 matches the directory's.
 */
#include "zip_reader.h"

#include <algorithm>
#include <zlib.h>

#include "whole_file.h"

namespace {

constexpr std::uint32_t end_record_signature = 0x06054B50;
constexpr std::uint32_t directory_signature = 0x02014B50;
constexpr std::uint32_t local_signature = 0x04034B50;
constexpr std::size_t end_record_size = 22;
constexpr std::size_t directory_record_size = 46;
constexpr std::size_t local_header_size = 30;
constexpr std::size_t longest_comment = 65535;

// Little-endian read with no bounds check; the caller must already know that at + 1 is inside the
// buffer.
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Little-endian, so the bytes 50 4B 05 06 read as 0x06054B50, the end record signature.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Negative window bits select raw deflate with no zlib header. A single Z_FINISH call into a
// buffer of exactly the expected size succeeds only when the stream ends and fills it completely,
// so data that inflates shorter or longer than out.size() fails.
bool inflate_raw(const std::uint8_t* in, std::size_t in_length, std::vector<std::uint8_t>& out)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    std::uint8_t spare = 0;  // zlib wants an output pointer even for an empty member
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(in_length);
    z.next_out = out.empty() ? &spare : out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    const bool ok = result == Z_STREAM_END && z.total_out == out.size();
    // Runs on both outcomes so zlib's state is always released.
    inflateEnd(&z);
    return ok;
}

}  // namespace

// Entries are cleared first; a false return can leave the records read before the bad one in the
// list.
bool parse_zip_directory(zip_archive& archive)
{
    const std::vector<std::uint8_t>& b = archive.bytes;
    archive.entries.clear();
    const std::size_t size = b.size();
    if (size < end_record_size)
        return false;

    // The end record sits at the end, behind a comment of up to 65,535 bytes.
    std::size_t lowest = size > end_record_size + longest_comment
                             ? size - end_record_size - longest_comment
                             : 0;
    std::size_t end_at = size - end_record_size;
    for (;;) {
        if (u32_at(b, end_at) == end_record_signature)
            break;
        // Stopping at lowest also keeps the unsigned end_at from wrapping below zero.
        if (end_at == lowest)
            return false;
        --end_at;
    }

    // An archive with no entries is valid, and its directory offset is never read.
    const std::size_t count = u16_at(b, end_at + 10);
    if (count == 0)
        return true;
    // This offset is not checked here; the first test in the loop rejects it when it lies outside
    // the file.
    std::size_t at = u32_at(b, end_at + 16);
    archive.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // at > size is tested before size - at so the unsigned subtraction cannot wrap.
        if (at > size || size - at < directory_record_size ||
            u32_at(b, at) != directory_signature)
            return false;
        const std::size_t name_length = u16_at(b, at + 28);
        if (size - at - directory_record_size < name_length)
            return false;
        zip_entry e;
        const char* name = reinterpret_cast<const char*>(b.data() + at + directory_record_size);
        e.name.assign(name, name_length);
        // Folders are dropped so members are matched by file name alone; "set/rom.bin" becomes
        // "rom.bin".
        const std::size_t slash = e.name.rfind('/');
        if (slash != std::string::npos)
            e.name.erase(0, slash + 1);
        e.method = u16_at(b, at + 10);
        e.crc = u32_at(b, at + 16);
        e.compressed_size = u32_at(b, at + 20);
        e.size = u32_at(b, at + 24);
        e.local_header_offset = u32_at(b, at + 42);
        archive.entries.push_back(std::move(e));
        // The next record follows the name, the extra field (length at 30) and the comment (length
        // at 32); the next pass's bounds test catches an offset past the end.
        at += directory_record_size + name_length + u16_at(b, at + 30) + u16_at(b, at + 32);
    }
    return true;
}

bool read_zip_directory(zip_archive& archive, const std::string& path)
{
    // Both parts are cleared so nothing from an earlier archive survives a failure.
    archive.bytes.clear();
    archive.entries.clear();
    if (!read_whole_file(path, archive.bytes, end_record_size, zip_max_archive_size))
        return false;
    return parse_zip_directory(archive);
}

bool read_zip_member(const zip_archive& archive, const zip_entry& entry,
                     std::vector<std::uint8_t>& out)
{
    const std::vector<std::uint8_t>& b = archive.bytes;
    const std::size_t size = b.size();
    const std::size_t header = entry.local_header_offset;
    if (header > size || size - header < local_header_size || u32_at(b, header) != local_signature)
        return false;
    // The data follows the local header's own name and extra lengths (at 26 and 28), which are
    // read here rather than taken from the directory.
    const std::size_t data_at = header + local_header_size + u16_at(b, header + 26) +
                                u16_at(b, header + 28);
    if (data_at > size || size - data_at < entry.compressed_size)
        return false;
    // The cap is checked before out is allocated, so a large size field in the directory cannot
    // force a huge allocation.
    if (entry.size > zip_max_member_size)
        return false;
    out.assign(entry.size, 0);

    const std::uint8_t* data = b.data() + data_at;
    if (entry.method == 0) {
        // A stored member must have equal sizes, or the copy would not match the buffer.
        if (entry.compressed_size != entry.size)
            return false;
        std::copy(data, data + entry.size, out.begin());
    } else if (entry.method == 8) {
        if (!inflate_raw(data, entry.compressed_size, out))
            return false;
    } else {
        return false;
    }
    // The CRC covers the whole output; on a mismatch the function returns false but out still
    // holds the bytes.
    const uLong crc = crc32(0L, out.data(), static_cast<uInt>(out.size()));
    return static_cast<std::uint32_t>(crc) == entry.crc;
}
