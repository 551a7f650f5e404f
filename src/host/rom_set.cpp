/*
 * Assembles the board's ROM regions from zip archives. find_rom_archives lists the archive paths
 * present, and load_rom_set reads their directories before filling eight working buffers with
 * their fill bytes. Each member-table row is then found by CRC, preferring a name match, and
 * copied into its buffer in the layout copy_into_region applies for its mode. Missing members are
 * collected and reported together; on success six buffers move into the regions and the two
 * programs load whole. is_expected_set only checks for the signature member's CRC.
 */
#include "rom_set.h"

#include <array>
#include <cstdio>
#include <utility>

#include "input_file.h"
#include "zip_reader.h"

namespace {

struct working_buffer {
    // Bytes that no member covers keep the fill value.
    std::size_t size;
    std::uint8_t fill;
};

// Index 2 and 3 are read but not handed to the board.
constexpr std::array<working_buffer, 8> working_buffers = {{
    {0x2000000, 0xFF},
    {0x40000, 0x00},
    {0x80000, 0x00},
    {0x20000, 0x00},
    {0xC0000, 0x00},
    {0x400000, 0x00},
    {0x400000, 0x00},
    {0x1000000, 0x00},
}};

// Seven missing members give four names followed by "and 3 more".
constexpr std::size_t missing_names_shown = 4;

struct found_entry {
    const zip_archive* archive = nullptr;
    const zip_entry* entry = nullptr;
};

// The first entry with the CRC-32 under one of the names, else under any name.
found_entry find_member(const std::vector<zip_archive>& archives, std::uint32_t crc,
                        const std::string& name, const std::string& alt_name)
{
    // The first pass needs the name or the alternative name to match. An empty alt_name is
    // skipped, so an entry with an empty name never matches it.
    for (const zip_archive& a : archives)
        for (const zip_entry& e : a.entries)
            if (e.crc == crc && (e.name == name || (!alt_name.empty() && e.name == alt_name)))
                return {&a, &e};
    // The second pass takes any name with the CRC, so a renamed member still loads.
    for (const zip_archive& a : archives)
        for (const zip_entry& e : a.entries)
            if (e.crc == crc)
                return {&a, &e};
    return {};
}

bool has_name(const std::vector<zip_archive>& archives, const std::string& name)
{
    for (const zip_archive& a : archives)
        for (const zip_entry& e : a.entries)
            if (e.name == name)
                return true;
    return false;
}

bool load_program(const std::vector<zip_archive>& archives, const rom_program& program,
                  std::vector<std::uint8_t>& region)
{
    // An unknown program, or one with no matching or readable entry, leaves region untouched and
    // reports false.
    if (!program.known)
        return false;
    const found_entry found = find_member(archives, program.crc, program.name, "");
    if (!found.entry)
        return false;
    std::vector<std::uint8_t> bytes;
    if (!read_zip_member(*found.archive, *found.entry, bytes))
        return false;
    region = std::move(bytes);
    return true;
}

rom_set_result failed(std::string error)
{
    rom_set_result r;
    r.error = std::move(error);
    return r;
}

// Something else under an archive's name is said and passed over; a file
// that can't be opened is listed, and reading it says why.
bool is_regular_file(const std::string& path)
{
    const input_file_t in = open_input_file(path);
    if (in.not_a_file)
        std::fprintf(stderr, "couldn't read %s: %s; skipped\n", path.c_str(), in.why_not.c_str());
    // True for a file that opened, and for one that exists but couldn't be opened, so the later
    // read can say why; false when absent or not a file.
    return in || (!in.absent && !in.not_a_file);
}

}  // namespace

void copy_into_region(std::vector<std::uint8_t>& region, std::size_t offset, int mode,
                      const std::vector<std::uint8_t>& member)
{
    const std::size_t end = region.size();
    const std::size_t n = member.size();
    switch (mode) {
    case 0:
        for (std::size_t k = 0; k < n; ++k) {
            // Writes stop at the region's end: a 16-byte member at offset 0x10 of a 0x18-byte
            // region writes 8 bytes.
            if (offset + k >= end)
                return;
            region[offset + k] = member[k];
        }
        return;
    case 1:
        for (std::size_t k = 0; k < n; ++k) {
            // Member byte k goes to offset + 2k, leaving the bytes between for another member.
            if (offset + 2 * k >= end)
                return;
            region[offset + 2 * k] = member[k];
        }
        return;
    case 2:    // 16-bit words into 32-bit slots
    case 3: {  // 16-bit words byte-swapped
        // For member bytes m0 m1 m2 m3, mode 2 writes m0 m1 at offset and m2 m3 at offset + 4.
        // Mode 3 writes m1 m0 m3 m2 at offset through offset + 3.
        const std::size_t step = mode == 2 ? 4 : 2;
        const std::size_t swap = mode == 3 ? 1 : 0;
        for (std::size_t k = 0; k < n / 2; ++k) {
            for (std::size_t j = 0; j < 2; ++j) {
                if (offset + step * k + j >= end)
                    return;
                region[offset + step * k + j] = member[2 * k + (j ^ swap)];
            }
        }
        return;
    }
    // Any other mode copies nothing.
    default:
        return;
    }
}

std::vector<std::string> find_rom_archives(const std::string& roms)
{
    std::vector<std::string> paths;
    // qn.zip is listed first, so find_member prefers its entries when both archives hold the same
    // CRC.
    for (const char* name : {"/qn.zip", "/torvikio.zip"})
        if (is_regular_file(roms + name))
            paths.push_back(roms + name);
    return paths;
}

rom_set_result load_rom_set(const std::vector<std::string>& archive_paths,
                            const rom_member_table& table)
{
    if (!table.problem.empty())
        return failed(table.problem);

    // The directories first: an unreadable zip costs no region buffers.
    std::vector<zip_archive> archives(archive_paths.size());
    for (std::size_t i = 0; i < archive_paths.size(); ++i)
        if (!read_zip_directory(archives[i], archive_paths[i]))
            return failed("Couldn't read " + archive_paths[i] + " as a zip file.");

    std::array<std::vector<std::uint8_t>, working_buffers.size()> buffers;
    for (std::size_t i = 0; i < buffers.size(); ++i)
        buffers[i].assign(working_buffers[i].size, working_buffers[i].fill);

    std::vector<std::string> missing;
    std::vector<std::uint8_t> bytes;
    for (const rom_member& row : table.rows) {
        // A row naming no buffer aborts the whole load, even after earlier rows were copied.
        if (row.buffer < 0 || row.buffer >= static_cast<int>(buffers.size()))
            return failed("The member table places " + row.name + " in no known region.");
        const found_entry found = find_member(archives, row.crc, row.name, row.alt_name);
        if (!found.entry) {
            // A name present under another CRC is marked as a different version.
            missing.push_back(has_name(archives, row.name) ? row.name + " (a different version)"
                                                           : row.name);
            continue;
        }
        if (!read_zip_member(*found.archive, *found.entry, bytes))
            return failed("The zip's copy of " + row.name + " is damaged.");
        copy_into_region(buffers[row.buffer], row.offset, row.mode, bytes);
    }

    if (!missing.empty()) {
        std::string error = "This isn't a complete Quorren set (the arcade \"qn\" set). Missing: ";
        for (std::size_t i = 0; i < missing.size() && i < missing_names_shown; ++i)
            error += (i ? ", " : "") + missing[i];
        if (missing.size() > missing_names_shown)
            error += " and " + std::to_string(missing.size() - missing_names_shown) + " more";
        return failed(error + ".");
    }

    rom_set_result r;
    r.ok = true;
    // Regions are taken by buffer index; buffers 2 and 3 are dropped.
    r.regions.maincpu = std::move(buffers[0]);
    r.regions.copro_tables = std::move(buffers[1]);
    r.regions.polygons = std::move(buffers[7]);
    r.regions.sndcpu = std::move(buffers[4]);
    r.regions.pcm1 = std::move(buffers[5]);
    r.regions.pcm2 = std::move(buffers[6]);
    // A missing program does not clear ok; the caller reads tgp_found and io_found.
    r.tgp_found = load_program(archives, table.tgp, r.regions.tgp_program);
    r.io_found = load_program(archives, table.io, r.regions.ioboard);
    return r;
}

bool is_expected_set(const std::string& path, const rom_member_table& table)
{
    // An out-of-range signature row rejects every archive; only the CRC is compared, never the
    // entry's name.
    if (table.signature_row >= table.rows.size())
        return false;
    zip_archive archive;
    if (!read_zip_directory(archive, path))
        return false;
    const std::uint32_t crc = table.rows[table.signature_row].crc;
    for (const zip_entry& e : archive.entries)
        if (e.crc == crc)
            return true;
    return false;
}
