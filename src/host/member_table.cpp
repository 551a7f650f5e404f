/*
 * Builds the table of where each member of the arcade set goes by joining a fixed 34-row layout,
 * compiled in, with names and CRC-32 values parsed from a text data file. Each line of the file is
 * a row, tgp, io or eeprom_header entry, or a comment started by '#'. Every fault is reported
 * through the table's problem text instead of failing, so a caller must check problem before using
 * rows. A file that parses but still holds "?" values also sets problem, and marks placeholders.
 */
#include "member_table.h"

#include <array>
#include <cstdlib>
#include <sstream>

#include "input_file.h"

namespace {

// One fixed row: working buffer index, offset into it, copy mode, and whether the data file may
// give an alternative file name.
struct member_layout {
    int buffer;
    std::uint32_t offset;
    int mode;
    bool has_alt;
};

constexpr std::array<member_layout, 34> layout = {{
    {1, 0x0, 2, false},        {1, 0x2, 2, false},        {2, 0x0, 2, true},
    {2, 0x2, 2, true},         {2, 0x40000, 2, true},     {2, 0x40002, 2, true},
    {3, 0x0, 0, false},        {0, 0x200000, 1, false},   {0, 0x200001, 1, false},
    {0, 0xFC0000, 0, false},   {0, 0xFE0000, 0, false},   {0, 0x1000000, 1, false},
    {0, 0x1000001, 1, false},  {0, 0x1100000, 1, false},  {0, 0x1100001, 1, false},
    {0, 0x1200000, 1, false},  {0, 0x1200001, 1, false},  {0, 0x1300000, 1, false},
    {0, 0x1300001, 1, false},  {4, 0x0, 3, false},        {4, 0x20000, 3, false},
    {4, 0x80000, 3, false},    {5, 0x0, 0, false},        {5, 0x200000, 0, false},
    {6, 0x0, 0, false},        {6, 0x200000, 0, false},   {7, 0x0, 2, false},
    {7, 0x2, 2, false},        {7, 0x400000, 2, false},   {7, 0x400002, 2, false},
    {7, 0x800000, 2, false},   {7, 0x800002, 2, false},   {7, 0xC00000, 2, false},
    {7, 0xC00002, 2, false},
}};

constexpr std::size_t signature_row = 9;

// "?" stands for a value the data file does not have yet.
bool parse_crc(const std::string& text, std::uint32_t& crc, bool& placeholder)
{
    // A placeholder leaves crc untouched and still counts as valid, so a "?" line parses.
    placeholder = text == "?";
    if (placeholder)
        return true;
    // Exactly 8 characters, all consumed by strtoul: "1234ABCD" gives 0x1234ABCD, while "1234ABCG"
    // stops at G and fails.
    if (text.size() != 8)
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (*end != '\0')
        return false;
    crc = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

rom_member_table read_member_table(const std::string& path)
{
    rom_member_table table;
    table.signature_row = signature_row;
    // Rows start with the layout filled in and empty names; the file adds only names, CRCs and
    // alternatives.
    table.rows.resize(layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        table.rows[i].buffer = layout[i].buffer;
        table.rows[i].offset = layout[i].offset;
        table.rows[i].mode = layout[i].mode;
    }

    const input_file_t file = open_input_file(path);
    std::string text;
    if (!file || !read_rest(file.get(), text)) {
        // The wording tells an absent file, one opened but not read whole, and one not opened for
        // another reason apart.
        const std::string why = file.absent ? "is missing"
                                : file     ? "can't be read whole"
                                           : "can't be read: " + file.why_not;
        table.problem = "The list of the arcade set's members (" + path + ") " + why +
                        ", so the Quorren set can't be recognised.";
        return table;
    }
    std::istringstream in(text);
    std::array<bool, layout.size()> seen{};
    bool placeholders = false;
    std::string line;
    int line_number = 0;
    // Each parse error names the current line and returns the table as filled so far, with problem
    // set.
    auto unusable = [&](const std::string& why) {
        table.problem = "The list of the arcade set's members (" + path + ") is unusable: line " +
                        std::to_string(line_number) + " " + why + ".";
        return table;
    };
    while (std::getline(in, line)) {
        ++line_number;
        std::istringstream words(line);
        std::string kind;
        // Blank lines and lines whose first word starts with '#' are skipped; a '#' later in a
        // line is just another word.
        if (!(words >> kind) || kind[0] == '#')
            continue;
        std::string name, crc_text, alt, extra;
        bool placeholder = false;
        std::uint32_t crc = 0;
        if (kind == "row") {
            std::string index_text;
            // Exactly four words must follow "row"; a fifth makes the line unusable.
            if (!(words >> index_text >> name >> crc_text >> alt) || (words >> extra))
                return unusable("needs: row <index> <name> <crc32> <alternative name or ->");
            char* end = nullptr;
            const long index = std::strtol(index_text.c_str(), &end, 10);
            // The index must be a whole decimal number from 0 to 33: "3x" or "34" is refused.
            if (*end != '\0' || index < 0 || index >= static_cast<long>(layout.size()))
                return unusable("has no row " + index_text);
            // A repeated row is refused rather than overwritten.
            if (seen[index])
                return unusable("repeats row " + index_text);
            seen[index] = true;
            if (!parse_crc(crc_text, crc, placeholder))
                return unusable("has a CRC-32 that is not 8 hex digits");
            // "-" means no alternative; only the four layout rows with has_alt (indices 2 to 5)
            // accept one.
            if (alt != "-" && !layout[index].has_alt)
                return unusable("gives an alternative name to a row that has none");
            // A "?" as name or CRC marks the table as holding placeholders, reported only after
            // all lines are read.
            placeholders |= placeholder || name == "?";
            rom_member& row = table.rows[index];
            row.name = name;
            row.crc = crc;
            row.alt_name = alt == "-" ? "" : alt;
        } else if (kind == "tgp" || kind == "io") {
            if (!(words >> name >> crc_text) || (words >> extra))
                return unusable("needs: " + kind + " <preferred name> <crc32>");
            if (!parse_crc(crc_text, crc, placeholder))
                return unusable("has a CRC-32 that is not 8 hex digits");
            // A later tgp or io line overwrites an earlier one; repeats are not refused.
            rom_program& program = kind == "tgp" ? table.tgp : table.io;
            program.name = name;
            program.crc = crc;
            // Optional programs without a value are simply never looked for.
            program.known = !placeholder;
        } else if (kind == "eeprom_header") {
            std::string first, second;
            if (!(words >> first >> second) || (words >> extra))
                return unusable("needs: eeprom_header <word 0> <word 1> (the EEPROM header, 4 hex digits each)");
            // Either word as "?" leaves the header unknown; a later eeprom_header line can still
            // set it.
            if (first == "?" || second == "?") {
                table.eeprom_header.known = false;
                continue;
            }
            const std::string* texts[2] = {&first, &second};
            for (int w = 0; w < 2; ++w) {
                char* end = nullptr;
                const unsigned long v = std::strtoul(texts[w]->c_str(), &end, 16);
                // Four hex characters with no sign, which strtoul would otherwise accept: "BEEF"
                // gives 0xBEEF, "+BEE" is refused.
                if (texts[w]->size() != 4 || *end != '\0' || (*texts[w])[0] == '-' || (*texts[w])[0] == '+')
                    return unusable("has an EEPROM header word that is not 4 hex digits");
                table.eeprom_header.words[w] = static_cast<std::uint16_t>(v);
            }
            table.eeprom_header.known = true;
        } else {
            return unusable("starts with an unknown word " + kind);
        }
    }
    // Every layout row must appear; the lowest missing index is named.
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (!seen[i]) {
            table.problem = "The list of the arcade set's members (" + path + ") lacks row " +
                            std::to_string(i) + ".";
            return table;
        }
    // Reached only when no row is missing, so a file with both a gap and "?" values reports the
    // gap.
    if (placeholders) {
        table.placeholders = true;
        table.problem = "The list of the arcade set's members (" + path +
                        ") holds placeholders (\"?\") instead of the set's file names and CRC-32 values, "
                        "so this build can't recognise the Quorren set.";
    }
    return table;
}
