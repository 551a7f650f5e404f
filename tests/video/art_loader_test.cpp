// Replacement art files in a scratch folder: PNG and JPEG decoding, the
// order of extensions, corrupt and oversized files, and a second folder
// whose art replaces the first's.
#include "../host/host_test_files.h"
#include "art_loader.h"
#include "png_writer.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh board; the tests expect every sky of a new board to report captured until
// art replaces it.
std::unique_ptr<torvik> make_board() { return std::make_unique<torvik>(torvik::regions{}); }

// The search result is dereferenced directly, so callers pass only names the board has.
const torvik::sky_art& sky_named(const torvik& b, const std::string& name) {
    return *std::find_if(b.skies.begin(), b.skies.end(), [&](const torvik::sky_art& s) { return s.name == name; });
}

// Pixels are 0xRRGGBB words, as solid_jpeg splits them; the size_t product keeps large sizes from
// overflowing int.
void solid_png(const std::string& path, int w, int h, uint32_t colour) {
    const std::vector<uint32_t> pixels(size_t(w) * size_t(h), colour);
    write_png(path, pixels.data(), w, h);
}

// Red comes from bits 16 to 23. At quality 95 the decoded colour lands near the input, not exactly
// on it, which is why callers compare with a tolerance. A failed ASSERT_TRUE here returns from
// this helper only, not from the test.
void solid_jpeg(const std::string& path, int w, int h, uint32_t colour) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; i++)
        for (int shift : {16, 8, 0}) rgb.push_back(uint8_t(colour >> shift));
    ASSERT_TRUE(stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), 95));
}

// Big-endian, as PNG lengths and sizes are stored: 13 becomes 00 00 00 0D.
void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(v >> shift));
}

// A PNG signature and an IHDR chunk for an 8-bit RGB image of any size,
// with nothing after it.
std::vector<uint8_t> png_header(uint32_t w, uint32_t h) {
    // The fixed eight-byte PNG signature.
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // IHDR data is 13 bytes: width 4, height 4, then bit depth, colour type, compression, filter
    // and interlace at 1 byte each.
    put_be32(out, 13);
    // The chunk CRC covers the type and the data but not the length, so the start of the type is
    // remembered here.
    const size_t type_at = out.size();
    for (char c : std::string("IHDR")) out.push_back(uint8_t(c));
    put_be32(out, w);
    put_be32(out, h);
    // Bit depth 8, colour type 2 (RGB), and 0 for compression, filter and interlace.
    for (uint8_t b : {8, 2, 0, 0, 0}) out.push_back(b);
    // zlib's crc32 over the 17 bytes of "IHDR" plus its data.
    put_be32(out, uint32_t(crc32(0, out.data() + type_at, uInt(out.size() - type_at))));
    return out;
}

// Counts non-overlapping occurrences of part, not lines: "a\nb\n" with part "\n" gives 2.
int count_lines(const std::string& text, const std::string& part) {
    int n = 0;
    size_t at = 0;
    while ((at = text.find(part, at)) != std::string::npos) n++, at += part.size();
    return n;
}

}  // namespace

// The stage_ prefix is dropped to name the sky, and a name without it becomes a backdrop. The
// expected log has one line per loaded file, with its size, and lists the sky before the backdrop.
TEST(art_loader, png_and_jpeg_become_skies_and_backdrops) {
    scratch_dir dir;
    const std::vector<uint32_t> sky = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x0F1E2D};
    write_png(dir / "stage_beach_clouds.png", sky.data(), 3, 2);
    solid_jpeg(dir / "select.jpg", 16, 16, 0x3366CC);
    auto b = make_board();
    // Capture starts before loading, so the loader's messages can be compared exactly.
    testing::internal::CaptureStderr();
    load_background_art(*b, dir.path());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "background: " + (dir / "stage_beach_clouds.png") + " (3x2)\n" + "background: " +
                       (dir / "select.jpg") + " (16x16)\n");

    const auto& beach = sky_named(*b, "beach_clouds");
    EXPECT_FALSE(beach.captured);
    EXPECT_EQ(beach.width, 3);
    EXPECT_EQ(beach.height, 2);
    // PNG is lossless, so the six pixels come back exactly as written.
    EXPECT_EQ(beach.pixels, sky);
    EXPECT_TRUE(sky_named(*b, "night_city").captured) << "no file: keeps capturing";

    ASSERT_EQ(b->backdrops.size(), 1u);
    const auto& select = b->backdrops[0];
    EXPECT_EQ(select.name, "select");
    ASSERT_EQ(select.pixels.size(), 256u);
    // JPEG is lossy, so each channel of all 256 pixels only has to be within 4 of the input.
    for (uint32_t p : select.pixels) {
        EXPECT_NEAR(int(p >> 16), 0x33, 4);
        EXPECT_NEAR(int(p >> 8 & 0xFF), 0x66, 4);
        EXPECT_NEAR(int(p & 0xFF), 0xCC, 4);
    }
}

// The bad files are a truncated PNG signature, a header declaring 10000x10000, one 40000 pixels
// wide, a header with no image data, and a truncated JPEG.
TEST(art_loader, corrupt_and_oversized_files_are_skipped_with_one_line) {
    scratch_dir dir;
    const struct {
        const char* file;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"stage_night_city.png", {0x89, 'P', 'N', 'G', 0x01, 0x02, 0x03, 0x04, 0x05}},
        {"stage_lake_mountain.png", png_header(10000, 10000)},  // 100 million pixels
        {"stage_desert_dunes.png", png_header(40000, 1)},       // wider than any art
        {"stage_karst_mountains.png", png_header(2, 2)},        // no image data
        {"title.jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}},
    };
    for (const auto& f : bad) write_bytes(dir / f.file, f.bytes);
    // Written for the same sky as the corrupt .png; the test expects the loader to go on to this
    // file and take it.
    solid_jpeg(dir / "stage_night_city.jpg", 8, 8, 0x808080);  // after the corrupt .png

    auto b = make_board();
    testing::internal::CaptureStderr();
    load_background_art(*b, dir.path());
    const std::string log = testing::internal::GetCapturedStderr();
    for (const auto& f : bad) {
        // Each bad file is named on exactly one line, and that line says it was skipped.
        EXPECT_EQ(count_lines(log, dir / f.file), 1) << f.file << "\n" << log;
        EXPECT_EQ(count_lines(log, (dir / f.file) + " skipped"), 1) << f.file;
    }
    // Exactly one line uses this wording, although two headers are oversized.
    EXPECT_EQ(count_lines(log, "image too large"), 1) << log;
    // Five skip lines plus the one line for the loaded JPEG make 6.
    EXPECT_EQ(count_lines(log, "\n"), 6) << log;
    EXPECT_EQ(count_lines(log, "background: " + (dir / "stage_night_city.jpg") + " (8x8)\n"), 1) << log;

    // night_city got its art from the .jpg despite the broken .png.
    EXPECT_FALSE(sky_named(*b, "night_city").captured);
    for (const char* name : {"lake_mountain", "desert_dunes", "karst_mountains"}) {
        EXPECT_TRUE(sky_named(*b, name).captured) << name;
        // A skipped file leaves its sky capturing with no pixels behind.
        EXPECT_TRUE(sky_named(*b, name).pixels.empty()) << name;
    }
    EXPECT_TRUE(b->backdrops.empty());
}

// .png is tried before .jpg, and .jpg before .jpeg: dusk_clouds keeps the 2x2 red PNG, and
// canyon_mesas keeps the 8-pixel-wide .jpg.
TEST(art_loader, the_first_decodable_extension_wins) {
    scratch_dir dir;
    solid_png(dir / "stage_dusk_clouds.png", 2, 2, 0xFF0000);
    solid_jpeg(dir / "stage_dusk_clouds.jpg", 8, 8, 0x0000FF);
    solid_jpeg(dir / "stage_canyon_mesas.jpg", 8, 8, 0x00FF00);
    solid_jpeg(dir / "stage_canyon_mesas.jpeg", 16, 16, 0x0000FF);
    auto b = make_board();
    testing::internal::CaptureStderr();
    load_background_art(*b, dir.path());
    const std::string log = testing::internal::GetCapturedStderr();
    // Only the two winning files are logged; the files passed over produce no line.
    EXPECT_EQ(count_lines(log, "\n"), 2) << log;
    EXPECT_EQ(sky_named(*b, "dusk_clouds").pixels, std::vector<uint32_t>(4, 0xFF0000));
    EXPECT_EQ(sky_named(*b, "canyon_mesas").width, 8);
}

// The second folder loaded replaces entries of the same name. title, found only in assets, stays.
// Backdrops keep the order in which their names were first seen, and select's record is updated in
// place to 3x3.
TEST(art_loader, the_data_folder_replaces_the_assets_folder) {
    scratch_dir assets, data;
    solid_png(assets / "stage_beach_clouds.png", 2, 1, 0xFF0000);
    solid_png(assets / "title.png", 2, 2, 0x111111);
    solid_png(assets / "select.png", 2, 2, 0x222222);
    solid_png(data / "stage_beach_clouds.png", 1, 1, 0x0000FF);
    solid_png(data / "select.png", 3, 3, 0x333333);
    auto b = make_board();
    testing::internal::CaptureStderr();
    load_background_art(*b, assets.path());
    load_background_art(*b, data.path());
    // The captured output is discarded; capture only keeps the test's output quiet.
    testing::internal::GetCapturedStderr();

    const auto& beach = sky_named(*b, "beach_clouds");
    EXPECT_EQ(beach.pixels, std::vector<uint32_t>(1, 0x0000FF));
    EXPECT_EQ(beach.width, 1);
    ASSERT_EQ(b->backdrops.size(), 2u) << "one record per name";
    EXPECT_EQ(b->backdrops[0].name, "title");
    EXPECT_EQ(b->backdrops[0].pixels[0], 0x111111u);
    EXPECT_EQ(b->backdrops[1].name, "select");
    EXPECT_EQ(b->backdrops[1].width, 3);
}

// Neither an empty folder nor a missing one writes anything or changes the board.
TEST(art_loader, missing_folders_and_files_are_silent) {
    scratch_dir dir;
    auto b = make_board();
    testing::internal::CaptureStderr();
    load_background_art(*b, dir.path());
    load_background_art(*b, dir / "no such folder");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const auto& sky : b->skies) EXPECT_TRUE(sky.captured);
    EXPECT_TRUE(b->backdrops.empty());
}

// The cases show the rules: 1x1 with 1 pixel is taken; zero width, negative height and 5 pixels
// for 2x3 are refused; an unknown sky name is refused; 9 pixels for 2x2 is taken, so a vector
// larger than width times height is accepted.
TEST(art_loader, sky_art_is_refused_when_unsound) {
    auto b = make_board();
    const struct {
        const char* name;
        size_t pixels;
        int w, h;
        bool taken;
    } cases[] = {{"beach_clouds", 1, 1, 1, true},  {"beach_clouds", 0, 0, 1, false}, {"beach_clouds", 4, 2, -2, false},
                 {"beach_clouds", 5, 2, 3, false}, {"moon_base", 4, 2, 2, false},    {"dusk_clouds", 9, 2, 2, true}};
    for (const auto& c : cases) {
        // Each pixel is 7; only the count matters here.
        std::vector<uint32_t> pixels(c.pixels, 7);
        // pixels is inspected after std::move: a taken vector is expected to be emptied, and a
        // refused one left whole.
        EXPECT_EQ(b->set_sky_art(c.name, std::move(pixels), c.w, c.h), c.taken) << c.name << " " << c.w << "x" << c.h;
        if (c.taken) {
            EXPECT_TRUE(pixels.empty());
        } else {
            EXPECT_EQ(pixels.size(), c.pixels) << "a refused vector stays with the caller";
        }
    }
}

// A Huffman table with more than 256 codes made the decoder write past its
// tables; such a file is skipped, also when padding hides the table from a
// plain walk of the segments or fill bytes before the start. The same image with sound tables still loads.
TEST(art_loader, jpeg_huffman_tables_with_too_many_codes_are_skipped) {
    scratch_dir dir;
    solid_jpeg(dir / "sound.jpg", 8, 8, 0x406080);
    const std::vector<uint8_t> sound = read_bytes(dir / "sound.jpg");
    // The search starts past the two-byte start marker and needs 21 bytes after the DHT marker so
    // that its 16 count bytes exist.
    size_t dht = 0;
    for (size_t i = 2; i + 21 < sound.size() && !dht; i++)
        if (sound[i] == 0xFF && sound[i + 1] == 0xC4) dht = i;
    ASSERT_NE(dht, 0u);
    std::vector<uint8_t> overfull = sound;
    // The bytes after FF C4 are a two-byte length and a class/id byte, then 16 code counts at
    // dht+5 to dht+20; 16 counts of 0x20 give 512 codes.
    for (size_t i = dht + 5; i < dht + 21; i++) overfull[i] = 0x20;  // 512 codes in the first table
    std::vector<uint8_t> padded = overfull;
    // Three bytes go in just before the DHT marker, so the byte where the previous segment's
    // length says the next marker starts is 00 rather than FF.
    padded.insert(padded.begin() + std::ptrdiff_t(dht), {0x00, 0x14, 0x14});
    std::vector<uint8_t> filled = overfull;  // fill bytes before the start marker
    // Five 0xFF bytes go before the start marker.
    filled.insert(filled.begin(), 5, 0xFF);

    const struct {
        const char* file;
        // A reference to the vectors above, which outlive the array.
        const std::vector<uint8_t>& bytes;
        bool loads;
    } cases[] = {{"stage_night_city.jpg", sound, true},
                 {"stage_lake_mountain.jpg", overfull, false},
                 {"stage_desert_dunes.jpg", padded, false},
                 {"stage_karst_mountains.jpg", filled, false}};
    for (const auto& c : cases) write_bytes(dir / c.file, c.bytes);
    auto b = make_board();
    testing::internal::CaptureStderr();
    load_background_art(*b, dir.path());
    const std::string log = testing::internal::GetCapturedStderr();
    // The three altered files each report this, while the unaltered copy under night_city still
    // loads.
    EXPECT_EQ(count_lines(log, "corrupt JPEG Huffman table"), 3) << log;
    EXPECT_FALSE(sky_named(*b, "night_city").captured) << log;
    for (const char* name : {"lake_mountain", "desert_dunes", "karst_mountains"}) {
        EXPECT_TRUE(sky_named(*b, name).captured) << name;
        EXPECT_TRUE(sky_named(*b, name).pixels.empty()) << name;
    }
}

// A chunk length claiming more than the file holds made the decoder reserve
// that much before reading; the file is skipped unread. Bytes after the end
// chunk do not matter.
TEST(art_loader, png_chunks_past_the_end_of_the_file_are_skipped) {
    scratch_dir dir;
    solid_png(dir / "sound.png", 4, 4, 0x102030);
    const std::vector<uint8_t> sound = read_bytes(dir / "sound.png");
    std::vector<uint8_t> trailing = sound;
    // Eight bytes after the end chunk claim an IDAT chunk of length 0xFFFFFFFF; the test expects
    // them to be ignored.
    trailing.insert(trailing.end(), {0xFF, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T'});
    std::vector<uint8_t> huge = png_header(4, 4);
    // 0x40000000 bytes are claimed, but only the type and 16 zero bytes follow.
    put_be32(huge, 0x40000000);  // an image data chunk of 1 GiB, then nothing
    for (char c : std::string("IDAT")) huge.push_back(uint8_t(c));
    huge.insert(huge.end(), 16, 0);

    write_bytes(dir / "stage_night_city.png", trailing);
    write_bytes(dir / "stage_lake_mountain.png", huge);
    auto b = make_board();
    testing::internal::CaptureStderr();
    load_background_art(*b, dir.path());
    const std::string log = testing::internal::GetCapturedStderr();
    // The oversized claim is reported once, with this exact wording.
    EXPECT_EQ(count_lines(log, (dir / "stage_lake_mountain.png") + " skipped: PNG chunk runs past the end"), 1) << log;
    EXPECT_EQ(count_lines(log, "background: " + (dir / "stage_night_city.png") + " (4x4)\n"), 1) << log;
    EXPECT_TRUE(sky_named(*b, "lake_mountain").pixels.empty());
}
