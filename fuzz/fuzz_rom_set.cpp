// Assembling the ROM regions from a zip with a member table. The input is the
// member list's text, a line "==zip==", then the zip's bytes; without that
// line the whole input is the zip and the table is the one below.
#include "fuzz_support.h"
#include "member_table.h"
#include "rom_set.h"

#include <cstdlib>

namespace {

// Names and CRC-32 values of the seed zip's members (fuzz/make_seeds.py).
std::string default_table() {
    std::string t;
    for (int i = 0; i < 34; i++) {
        char line[96];
        std::snprintf(line, sizeof line, "row %d m%02d.bin %08x %s\n", i, i, 0x11111111u * unsigned(i % 15 + 1),
                      i >= 2 && i <= 5 ? "alt.bin" : "-");
        t += line;
    }
    return t + "tgp tgp.bin 12345678\nio io.bin 9abcdef0\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view table_text, zip;
    fuzz::split(data, size, "\n==zip==\n", table_text, zip);
    static const std::string fallback = default_table();
    const std::string table_path = fuzz::scratch_file(member_table_file);
    const std::string zip_path = fuzz::scratch_file("qn.zip");
    fuzz::write_file(table_path, table_text.data() ? table_text : std::string_view(fallback));
    fuzz::write_file(zip_path, zip);
    const rom_member_table table = read_member_table(table_path);
    is_expected_set(zip_path, table);
    const rom_set_result r = load_rom_set({zip_path}, table);
    if (r.ok != r.error.empty()) std::abort();
    if (r.ok && (r.regions.maincpu.size() != 0x2000000 || r.regions.polygons.size() != 0x1000000)) std::abort();
    return 0;
}
