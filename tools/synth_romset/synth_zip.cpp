// The synthetic set as an arcade-style zip: one member per row of the
// program's member layout, and the member list that names them.
#include "synth_program.h"

#include "member_table.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>

namespace synth {

namespace {

// One zip entry: the name written into both headers, the stored bytes and their CRC-32, which the
// local header and the central directory each repeat.
struct member_t {
    std::string name;
    std::vector<uint8_t> data;
    uint32_t crc = 0;
};

// Little-endian, as every zip field is: put16(out, 0x0014) appends 14 00, and bits above 16 are
// dropped.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Low half first, so the signature 0x04034B50 lands in the file as 50 4B 03 04.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Stored (uncompressed) members, a central directory and its end record.
std::vector<uint8_t> stored_zip(const std::vector<member_t>& members)
{
    std::vector<uint8_t> zip, directory;
    for (const member_t& m : members) {
        // Where this member's local header starts; the central directory entry records it below so
        // a reader can find the member.
        const uint32_t local = uint32_t(zip.size());
        const uint32_t size = uint32_t(m.data.size());
        put32(zip, 0x04034B50);
        // Version needed 20, no flags, method 0 (stored), time 0; the size goes in twice because
        // stored data has the same compressed and uncompressed length.
        put16(zip, 20);
        put16(zip, 0);
        put16(zip, 0);
        put16(zip, 0);
        put16(zip, 0x21);  // 1980-01-01
        put32(zip, m.crc);
        put32(zip, size);
        put32(zip, size);
        put16(zip, uint32_t(m.name.size()));
        put16(zip, 0);
        zip.insert(zip.end(), m.name.begin(), m.name.end());
        zip.insert(zip.end(), m.data.begin(), m.data.end());

        put32(directory, 0x02014B50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, m.crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, uint32_t(m.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, local);
        directory.insert(directory.end(), m.name.begin(), m.name.end());
    }
    const uint32_t directory_at = uint32_t(zip.size());
    zip.insert(zip.end(), directory.begin(), directory.end());
    // End-of-central-directory record: disk numbers 0, this disk's and the total entry count, the
    // directory's size and its offset, and no comment.
    put32(zip, 0x06054B50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, uint32_t(members.size()));
    put16(zip, uint32_t(members.size()));
    put32(zip, uint32_t(directory.size()));
    put32(zip, directory_at);
    put16(zip, 0);
    return zip;
}

// The member whose copy mode puts exactly region[offset, offset + span) back.
std::vector<uint8_t> take(const std::vector<uint8_t>& region, uint32_t offset, int mode, uint32_t span)
{
    // Callers keep offset + span within the region; every mode reads only below that end.
    std::vector<uint8_t> m;
    // Mode 1 keeps every second byte: span 0x100000 gives 0x80000 bytes, from the even or odd lane
    // depending on where offset starts.
    if (mode == 1) {
        for (uint32_t k = 0; 2 * k < span; k++) m.push_back(region[offset + 2 * k]);
    } else if (mode == 2) {
        // Mode 2 keeps two bytes of each four: span 10 runs k = 0, 1, 2 and gives bytes 0, 1, 4,
        // 5, 8, 9.
        for (uint32_t k = 0; 4 * k + 1 < span; k++) {
            m.push_back(region[offset + 4 * k]);
            m.push_back(region[offset + 4 * k + 1]);
        }
    } else if (mode == 3) {
        // Mode 3 swaps each byte pair, and an odd last byte is dropped.
        for (uint32_t k = 0; k + 1 < span; k += 2) {
            m.push_back(region[offset + k + 1]);
            m.push_back(region[offset + k]);
        }
    } else {
        m.assign(region.begin() + offset, region.begin() + offset + span);
    }
    return m;
}

}  // namespace

bool write_zip_set(const torvik_regions& r, const std::string& zip_path, const std::string& members_path)
{
    // The layout comes with the table even when no list is read.
    const rom_member_table layout = read_member_table("");
    std::vector<member_t> members;
    // One member per layout row, named by its row index with at least two digits, so row 3 is
    // synth_03.bin.
    for (size_t i = 0; i < layout.rows.size(); i++) {
        const rom_member& row = layout.rows[i];
        member_t m;
        char name[32];
        std::snprintf(name, sizeof name, "synth_%02zu.bin", i);
        m.name = name;
        // Buffer 0 at 0x200000 or 0x200001 gives the two interleaved byte lanes of the megabyte
        // from there, 0x80000 bytes each; buffer 0 from 0xFC0000 gives 0x20000 bytes as they are;
        // polygon offsets 0-2 give two bytes of each four up to the region's end, so offset 0
        // yields bytes 0, 1, 4, 5 and offset 2 yields 2, 3, 6, 7; the sound region goes whole
        // through the row's own mode; any other row gets two bytes starting with its index.
        if (row.buffer == 0 && row.offset >= 0x200000 && row.offset <= 0x200001)
            m.data = take(r.maincpu, row.offset, 1, 0x100000);  // code and its tables, interleaved
        else if (row.buffer == 0 && row.offset >= 0xFC0000 && row.offset < 0x1000000)
            m.data = take(r.maincpu, row.offset, 0, 0x20000);  // data, reset entry
        else if (row.buffer == 7 && row.offset <= 2)
            m.data = take(r.polygons, row.offset, 2, uint32_t(r.polygons.size()) - row.offset);  // halves of words
        else if (row.buffer == 4 && row.offset == 0)
            m.data = take(r.sndcpu, 0, row.mode, uint32_t(r.sndcpu.size()));
        else
            m.data = {uint8_t(i), 0x5A};  // filler, told apart by its CRC
        // zlib's crc32 started from 0 is the CRC-32 that the zip headers and the member list both
        // carry.
        m.crc = uint32_t(crc32(0, m.data.data(), uInt(m.data.size())));
        members.push_back(m);
    }
    const std::vector<uint8_t> zip = stored_zip(members);
    std::ofstream out(zip_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(zip.data()), std::streamsize(zip.size()));
    // A failed open or write leaves the stream failed, so the member list is not written and false
    // comes back.
    if (!out.flush()) return false;
    std::ofstream list(members_path);
    list << "# The synthetic set's members (test data).\n";
    for (size_t i = 0; i < members.size(); i++) {
        char line[96];
        // Each line gives the row index, the member name, the CRC as eight upper-case hex digits
        // and a trailing dash.
        std::snprintf(line, sizeof line, "row %zu %s %08X -\n", i, members[i].name.c_str(), unsigned(members[i].crc));
        list << line;
    }
    return bool(list.flush());
}

}  // namespace synth
