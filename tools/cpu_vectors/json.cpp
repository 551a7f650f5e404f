/*
 * Reads the JSON test vectors into json::value trees. read_file supplies the text and inflates
 * gzip files through zlib, then parse runs a recursive-descent parser over a string_view with a
 * single cursor. Each parse_value call consumes one value and leaves the cursor just after it, and
 * peek skips whitespace before each token. Malformed input throws parse_error with the offset. The
 * accessors on value throw the same type for a wrong kind or a missing key, so a bad file surfaces
 * as one exception the caller can catch.
 */
#include "json.h"

#include <zlib.h>

#include <cstdio>

namespace json {

// The lookup runs before the kind is checked. A non-object has an empty member map, so the lookup
// simply misses. Both cases throw with the key in the message.
const value& value::operator[](std::string_view key) const {
    auto it = members.find(key);
    if (type != kind::object || it == members.end())
        throw parse_error("missing member \"" + std::string(key) + "\"");
    return it->second;
}

// A wrong kind and an out-of-range index both throw, so callers such as cell[0] need no size
// checks of their own.
const value& value::operator[](size_t index) const {
    if (type != kind::array || index >= items.size())
        throw parse_error("array index out of range");
    return items[index];
}

// Booleans read as 1 or 0, so a field given as true or false can be read like a number.
int64_t value::as_int() const {
    if (type == kind::boolean) return flag ? 1 : 0;
    if (type != kind::number) throw parse_error("not a number");
    return number;
}

const std::string& value::as_string() const {
    if (type != kind::string) throw parse_error("not a string");
    return text;
}

namespace {

// p is the offset of the next unread character in s. Every member advances it, and fail reports
// it.
struct parser {
    std::string_view s;
    size_t p = 0;

    [[noreturn]] void fail(const char* what) const {
        throw parse_error(std::string(what) + " at offset " + std::to_string(p));
    }
    void skip() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) p++;
    }
    // Skips whitespace and returns the next character without consuming it. Running out of input
    // throws here, so callers never see an end marker.
    char peek() {
        skip();
        if (p >= s.size()) fail("unexpected end");
        return s[p];
    }
    void expect(char c) {
        if (peek() != c) fail("unexpected character");
        p++;
    }
    // Matches word exactly at the cursor and does not skip whitespace itself. substr clamps at the
    // end, so a short tail such as "tru" just fails to match.
    bool literal(std::string_view word) {
        if (s.substr(p, word.size()) != word) return false;
        p += word.size();
        return true;
    }
    std::string string() {
        expect('"');
        std::string out;
        while (true) {
            if (p >= s.size()) fail("unterminated string");
            char c = s[p++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p >= s.size()) fail("unterminated escape");
            char e = s[p++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (p + 4 > s.size()) fail("short \\u escape");
                unsigned code = std::stoul(std::string(s.substr(p, 4)), nullptr, 16);
                p += 4;
                if (code < 0x80) out += char(code);
                else out += '?';  // the vectors never carry non-ASCII text
                break;
            }
            default: out += e; break;
            }
        }
    }
    value parse_value() {
        value v;
        char c = peek();
        if (c == '{') {
            p++;
            v.type = value::kind::object;
            // An empty object is recognised before the loop, because the loop expects a key first.
            if (peek() == '}') { p++; return v; }
            while (true) {
                std::string key = string();
                expect(':');
                // If a key appears twice, the later value replaces the earlier one.
                v.members.insert_or_assign(std::move(key), parse_value());
                if (peek() == ',') { p++; continue; }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            p++;
            v.type = value::kind::array;
            // An empty array is recognised before the loop, because the loop expects a value
            // first.
            if (peek() == ']') { p++; return v; }
            while (true) {
                v.items.push_back(parse_value());
                if (peek() == ',') { p++; continue; }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.type = value::kind::string;
            v.text = string();
            return v;
        }
        if (literal("true")) { v.type = value::kind::boolean; v.flag = true; return v; }
        if (literal("false")) { v.type = value::kind::boolean; return v; }
        if (literal("null")) return v;
        // Only integers are read. Digits accumulate in a uint64_t, and a '.', 'e' or 'E' straight
        // after them is rejected. For example, "-12" sets negative, reads n = 12 and stores -12.
        if (c == '-' || (c >= '0' && c <= '9')) {
            bool negative = c == '-';
            if (negative) p++;
            if (p >= s.size() || s[p] < '0' || s[p] > '9') fail("bad number");
            uint64_t n = 0;
            while (p < s.size() && s[p] >= '0' && s[p] <= '9') n = n * 10 + uint64_t(s[p++] - '0');
            if (p < s.size() && (s[p] == '.' || s[p] == 'e' || s[p] == 'E')) fail("fractions are not supported");
            v.type = value::kind::number;
            v.number = negative ? -int64_t(n) : int64_t(n);
            return v;
        }
        // fail throws, so control never reaches the end of the function.
        fail("unexpected character");
    }
};

}  // namespace

// Exactly one value is parsed. Anything other than whitespace after it throws, so concatenated or
// padded files are refused.
value parse(std::string_view text) {
    parser ps{text};
    value v = ps.parse_value();
    ps.skip();
    if (ps.p != text.size()) ps.fail("trailing characters");
    return v;
}

std::string read_file(const std::string& path) {
    std::string out;
    // Only the name decides: a name longer than three characters that ends in ".gz" goes through
    // zlib.
    bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    if (gz) {
        gzFile f = gzopen(path.c_str(), "rb");
        if (!f) throw std::runtime_error("cannot open " + path);
        char buf[65536];
        int n;
        while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        // gzread returns 0 at the end and a negative value on error. The result is captured before
        // gzclose so the file is closed on both paths.
        bool bad = n < 0;
        gzclose(f);
        if (bad) throw std::runtime_error("cannot inflate " + path);
        return out;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

}  // namespace json
