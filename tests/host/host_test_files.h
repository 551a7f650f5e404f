/*
 * Helpers shared by the host tests: a temporary folder that deletes itself, whole-file byte and
 * text reads and writes, a seeded byte generator, little-endian 32-bit access, and a scan for a
 * zip central-directory record by member name. Tests use the scan and the little-endian helpers to
 * patch fields of archives that the zip tool wrote. pattern_bytes gives each test the same member
 * contents on every run.
 */
#pragma once
// Scratch folders and small file helpers for the host file tests.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A fresh folder under /tmp, removed with everything in it at the end of the test.
class scratch_dir {
public:
    scratch_dir()
    {
        // mkdtemp replaces the trailing XXXXXX in this array in place and returns a pointer into
        // it, so the name is copied into m_path before the array goes out of scope.
        char pattern[] = "/tmp/qn_host_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            throw std::runtime_error("mkdtemp failed");
        m_path = made;
    }
    ~scratch_dir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline void write_text(const std::string& path, const std::string& text)
{
    write_bytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

inline std::vector<std::uint8_t> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string read_text(const std::string& path)
{
    const std::vector<std::uint8_t> b = read_bytes(path);
    return {b.begin(), b.end()};
}

inline bool exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Deterministic bytes: a small xorshift generator so failures reproduce.
inline std::vector<std::uint8_t> pattern_bytes(std::size_t n, std::uint32_t seed)
{
    std::vector<std::uint8_t> out(n);
    // A seed of zero is replaced by 1, because an all-zero xorshift state never changes and would
    // give only zero bytes.
    std::uint32_t x = seed ? seed : 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}

inline std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is widened to 32 bits before the shift by 24, because a promoted int would
    // overflow for bytes of 0x80 and above.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline void put_le32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Offset of the first central-directory record whose name is `name`.
inline std::size_t directory_record_of(const std::vector<std::uint8_t>& b, const std::string& name)
{
    for (std::size_t at = 0; at + 46 <= b.size(); ++at)
        if (le32(b, at) == 0x02014B50) {
            // The name length sits at offset 28 of the 46-byte fixed record, and the name follows
            // the record; when no record matches, the result is npos.
            const std::size_t n = b[at + 28] | b[at + 29] << 8;
            if (at + 46 + n <= b.size() &&
                std::string(b.begin() + at + 46, b.begin() + at + 46 + n) == name)
                return at;
        }
    return std::string::npos;
}
