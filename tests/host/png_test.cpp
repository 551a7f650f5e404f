/*
 * Checks write_png by taking its output apart independently. chunks_of walks the chunk list,
 * checking the signature and each CRC, and inflate_all unpacks IDAT with zlib. libpng's simplified
 * reader then decodes random images of uneven sizes. Pixels go in as 32-bit values with red in
 * bits 16 to 23, and only the low 24 bits must come back.
 */
#include "png_writer.h"

#include <png.h>
#include <zlib.h>

#include "host_test_files.h"

namespace {

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // PNG lengths and CRCs are big-endian.
    return static_cast<std::uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

struct chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits the file into chunks, checking the signature and every CRC.
std::vector<chunk> chunks_of(const std::vector<std::uint8_t>& file)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<chunk> out;
    EXPECT_GE(file.size(), 8u);
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin()))
        return out;
    std::size_t at = 8;
    // Each chunk is 4 length bytes, 4 type bytes, the data and a 4-byte CRC over type and data, so
    // an IEND of length 0 takes 12 bytes. A chunk running past the end stops the walk, and the
    // check after the loop then fails.
    while (at + 12 <= file.size()) {
        const std::uint32_t length = be32(file, at);
        if (at + 12 + length > file.size())
            break;
        chunk c;
        c.type.assign(file.begin() + at + 4, file.begin() + at + 8);
        c.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
        EXPECT_EQ(be32(file, at + 8 + length), crc32(0L, file.data() + at + 4, 4 + length))
            << c.type;
        out.push_back(std::move(c));
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size());
    return out;
}

std::vector<std::uint8_t> inflate_all(const std::vector<std::uint8_t>& packed, std::size_t size)
{
    // One spare byte means output longer than expected shows up as a size mismatch or an error,
    // and the buffer is never empty, even for size 0.
    std::vector<std::uint8_t> raw(size + 1);
    uLongf length = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &length, packed.data(), static_cast<uLong>(packed.size())),
              Z_OK);
    raw.resize(length);
    return raw;
}

TEST(png_write, one_red_pixel)
{
    scratch_dir dir;
    const std::uint32_t red = 0x00FF0000;
    write_png(dir / "red.png", &red, 1, 1);
    const std::vector<chunk> chunks = chunks_of(read_bytes(dir / "red.png"));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 1 and height 1 as big-endian words, then bit depth 8, colour type 2 (RGB without
    // alpha), and zero compression, filter and interlace.
    EXPECT_EQ(chunks[0].data, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    // One row: filter byte 0 followed by red, green and blue, so 0x00FF0000 is stored as FF 00 00.
    EXPECT_EQ(inflate_all(chunks[1].data, 4), (std::vector<std::uint8_t>{0, 0xFF, 0, 0}));
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
}

TEST(png_write, empty_picture_still_has_the_structure)
{
    scratch_dir dir;
    write_png(dir / "empty.png", nullptr, 0, 0);
    const std::vector<chunk> chunks = chunks_of(read_bytes(dir / "empty.png"));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].data.size(), 13u);
    // A 0x0 image has no rows, so IDAT inflates to nothing.
    EXPECT_TRUE(inflate_all(chunks[1].data, 0).empty());
}

TEST(png_write, decodes_to_the_same_pixels_whatever_the_top_byte)
{
    scratch_dir dir;
    // Odd and non-square sizes check rows of differing lengths, and each size gets its own seed.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 1}, {1, 5}, {17, 9}, {64, 33}, {97, 61}};
    std::uint32_t seed = 11;
    for (const auto& [w, h] : sizes) {
        const std::vector<std::uint8_t> noise = pattern_bytes(static_cast<std::size_t>(w) * h * 4, seed++);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = le32(noise, i * 4);  // top byte random too
        const std::string path = dir / "noise.png";
        write_png(path, pixels.data(), w, h);

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
        ASSERT_EQ(image.width, static_cast<png_uint_32>(w));
        ASSERT_EQ(image.height, static_cast<png_uint_32>(h));
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
        // A stride of 0 makes the rows packed, 3 bytes per pixel, matching the index arithmetic
        // below.
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const std::uint32_t decoded = rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
            ASSERT_EQ(decoded, pixels[i] & 0xFFFFFF) << w << "x" << h << " pixel " << i;
        }
    }
}

TEST(png_write, unopenable_path_is_skipped_and_said)
{
    scratch_dir dir;
    const std::uint32_t pixel = 0;
    testing::internal::CaptureStderr();
    const bool written = write_png(dir / "absent/shot.png", &pixel, 1, 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(written);
    EXPECT_FALSE(exists(dir / "absent"));
    // The message names the path and the system error text, and the missing parent folder is not
    // created.
    EXPECT_NE(said.find("couldn't write " + (dir / "absent/shot.png") + ": No such file or directory"),
              std::string::npos)
        << said;
}

}  // namespace
