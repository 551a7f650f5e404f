// Every regular expression of the recompiler lives here: <regex> is costly
// to compile, and one instantiation serves them all.
#include "text_match.h"

// GCC 12 with the sanitizers warns inside the library's regex compiler.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

namespace rec {

namespace {

constexpr std::uint32_t address_mask = 0xFFFFFF;

// The leading hexadecimal group of a match, as a 24-bit address. Only the low
// digits matter, so a long group cannot overflow.
std::uint32_t hex_address(const std::string& digits)
{
    std::uint32_t value = 0;
    for (char c : digits)
        value = value << 4 | std::uint32_t(c <= '9' ? c - '0' : c - 'A' + 10);
    return value & address_mask;
}

// Appends the first group's address when the whole text matches.
bool match_address(const std::regex& pattern, std::vector<std::uint32_t>& targets, const std::string& text)
{
    std::smatch match;
    if (!std::regex_match(text, match, pattern))
        return false;
    targets.push_back(hex_address(match[1].str()));
    return true;
}

} // namespace

bool match_call_target(std::vector<std::uint32_t>& targets, const std::string& text)
{
    static const std::regex direct_call(R"(^call\s+([0-9A-F]+)(\[PC\])?,.*$)");
    return match_address(direct_call, targets, text);
}

bool match_target(std::vector<std::uint32_t>& targets, const std::string& text)
{
    static const std::regex plain_address(R"(^\w+\s+([0-9A-F]+)(\[PC\])?$)");
    return match_address(plain_address, targets, text);
}

bool match_byte_load(const std::string& text, std::uint32_t* address, std::uint32_t* reg)
{
    static const std::regex form(R"(^mov\.b\s+([0-9A-F]+), R(\d+)$)", std::regex::ECMAScript);
    std::smatch m;
    if (!std::regex_match(text, m, form) || m[2].length() > 2)
        return false;
    *reg = std::uint32_t(std::stoul(m[2].str()));
    *address = std::uint32_t(std::stoul(m[1].str(), nullptr, 16));
    return *reg < 32;
}

bool match_bit_test(const std::string& text, std::uint32_t* bit, std::uint32_t* reg)
{
    static const std::regex form(R"(^test1\s+#([0-9A-F]+), R(\d+)$)", std::regex::ECMAScript);
    std::smatch m;
    if (!std::regex_match(text, m, form) || m[1].length() > 8 || m[2].length() > 2)
        return false;
    *bit = std::uint32_t(std::stoul(m[1].str(), nullptr, 16));
    *reg = std::uint32_t(std::stoul(m[2].str()));
    return *bit <= 31 && *reg <= 31;
}

} // namespace rec
