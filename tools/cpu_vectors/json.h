#pragma once
// A small JSON reader for the processor test vectors: objects, arrays,
// integers, strings, booleans and null. Enough for data files we copy in.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace json {

struct value {
    enum class kind { null, boolean, number, string, array, object };
    kind type = kind::null;
    bool flag = false;
    int64_t number = 0;
    std::string text;
    std::vector<value> items;
    std::map<std::string, value, std::less<>> members;

    const value& operator[](std::string_view key) const;  // throws when missing
    const value& operator[](size_t index) const;          // throws when out of range
    bool has(std::string_view key) const { return members.find(key) != members.end(); }
    int64_t as_int() const;
    const std::string& as_string() const;
};

struct parse_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

value parse(std::string_view text);

// Reads a whole file, inflating it when its name ends in ".gz".
std::string read_file(const std::string& path);

}  // namespace json
