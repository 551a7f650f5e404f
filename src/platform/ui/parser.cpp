// The markup reader: forgiving, so that any input gives some tree and never a crash.
// Unknown entities and a '<' that starts no tag stay as text; unclosed
// elements close at the end; a stray closing tag closes up to its opener, if any.
#include "internal.h"

#include <cctype>
#include <cstring>

namespace Rml::detail {

namespace {

// Characters accepted in tag and attribute names. The cast to unsigned char keeps isalnum defined
// for bytes above 0x7F, and those bytes never count as name characters.
bool name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':';
}

// Lower-cases byte by byte with std::tolower, so only single-byte letters change. Tag and
// attribute names go through it, which makes closing-tag matching case-insensitive.
std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Deeper elements open no further level, so the recursive passes keep to a
// bounded stack whatever the input.
constexpr size_t max_depth = 256;

// Elements that never become the innermost open element, even without "/>". Anything after them
// goes to their parent.
bool is_void(const std::string& tag) { return tag == "br" || tag == "img" || tag == "link" || tag == "meta"; }

struct named_entity_t {
    const char* name;
    char32_t code_point;
};

// The only names decode_entities recognises. Any other "&name;" is copied through literally.
constexpr named_entity_t named_entities[] = {
    {"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", 0xA0},
};

// Advances i past whitespace and stops at the end of s, so i may equal s.size() afterwards.
void skip_space(const std::string& s, size_t& i)
{
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

} // namespace

// Decodes one UTF-8 sequence starting at i and leaves i after the bytes consumed. The caller must
// ensure i < text.size(). A bad lead byte costs one byte. A bad or missing continuation byte
// returns U+FFFD with i left on that byte, so it is read again as a lead. Example: C3 A9 gives
// lead 0xC3, so extra = 1 and cp = 0x03; then (0x03 << 6) | 0x29 = 0xE9.
char32_t next_code_point(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; }
    else return 0xFFFD;
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    // The smallest code point each sequence length may carry. Anything below is an overlong form:
    // C0 80 decodes to 0 < 0x80, so it becomes U+FFFD, as do surrogates and values past 0x10FFFF.
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// Encodes one code point in 1 to 4 bytes. Values that are out of range or are surrogates become
// U+FFFD first, so the output is always well-formed. Example: 0xE9 is below 0x800, so it becomes
// 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void append_utf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Replaces "&name;", "&#N;" and "&#xN;" with UTF-8. When an '&' cannot be read as an entity, only
// that '&' is emitted and scanning resumes at the next byte, so the rest of the would-be entity is
// copied as ordinary text.
std::string decode_entities(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        // The search starts after the '&', so "&;" yields an empty name, which matches nothing and
        // stays literal.
        const size_t semi = text.find(';', i + 1);
        // Entity names are short; a far ';' means this '&' is plain text.
        if (semi == std::string::npos || semi - i > 32) {
            out += text[i++];
            continue;
        }
        const std::string name = text.substr(i + 1, semi - i - 1);
        bool known = false;
        char32_t cp = 0;
        // "&#;" has a name of length 1, so it skips this branch, fails the named lookup and stays
        // as text.
        if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits = name.substr(hex ? 2 : 1);
            // "&#x;" and "&#;" have no digits and so stay literal.
            known = !digits.empty();
            std::uint32_t value = 0;
            for (char c : digits) {
                const int d = hex ? (std::isxdigit(static_cast<unsigned char>(c))
                                         ? (std::isdigit(static_cast<unsigned char>(c))
                                                ? c - '0'
                                                : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10))
                                         : -1)
                                  : (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : -1);
                if (d < 0) { known = false; break; }
                // The value saturates at 0x110000 instead of wrapping, so a very long number
                // cannot wrap around to a valid character. Example: "&#x41;" gives 4*16 + 1 = 65,
                // which is 'A'.
                value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + std::uint32_t(d), 0x110000);
            }
            // "&#0;" would put a NUL byte into text, so it becomes U+FFFD instead.
            cp = value == 0 ? 0xFFFD : value; // append_utf8 replaces what is out of range
        } else {
            for (const auto& e : named_entities)
                if (name == e.name) {
                    known = true;
                    cp = e.code_point;
                }
        }
        if (!known) {
            out += text[i++];
            continue;
        }
        append_utf8(out, cp);
        i = semi + 1;
    }
    return out;
}

// Builds the element tree under root. The css and title pointers may each be null. Every style
// body is appended to *css in document order. *title receives the decoded body of the last title
// element.
void parse_rml(const std::string& s, Element& root, std::string* css, std::string* title)
{
    // A stack of open elements, with root at index 0. Closing tags never pop index 0, so
    // open.back() is always valid.
    std::vector<Element*> open{&root};
    std::string text;
    // Pending characters become a "#text" child of the innermost open element, with entities
    // decoded at that point. It runs before every tag is handled, so text and elements keep their
    // source order.
    const auto flush_text = [&] {
        if (text.empty()) return;
        auto node = std::make_unique<Element>("#text");
        node->set_text(decode_entities(text));
        open.back()->append_child(std::move(node));
        text.clear();
    };

    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '<') {
            text += s[i++];
            continue;
        }
        // An unterminated comment swallows the rest of the input.
        if (s.compare(i, 4, "<!--") == 0) {
            const size_t end = s.find("-->", i + 4);
            i = end == std::string::npos ? s.size() : end + 3;
            continue;
        }
        // Doctypes, CDATA and processing instructions are skipped up to the next '>', and none of
        // them makes a node.
        if (s.compare(i, 2, "<!") == 0 || s.compare(i, 2, "<?") == 0) {
            const size_t end = s.find('>', i);
            i = end == std::string::npos ? s.size() : end + 1;
            continue;
        }
        const bool closing = i + 1 < s.size() && s[i + 1] == '/';
        size_t k = i + (closing ? 2 : 1);
        const size_t name_start = k;
        while (k < s.size() && name_char(s[k])) ++k;
        // For example, in "a < b" the space after '<' means no tag starts, so the '<' is kept as
        // text and scanning goes on one byte later.
        if (k == name_start) { // a '<' that starts no tag
            text += s[i++];
            continue;
        }
        const std::string tag = lower(s.substr(name_start, k - name_start));
        flush_text();

        if (closing) {
            const size_t end = s.find('>', k);
            i = end == std::string::npos ? s.size() : end + 1;
            // Searches from the innermost element down to index 1. A match at depth d drops it and
            // everything above it. Example: with [root, div, p, b], "</div>" matches at 1 and
            // leaves [root]. A closing tag with no open match changes nothing.
            for (size_t depth = open.size(); depth-- > 1;)
                if (open[depth]->GetTagName() == tag) {
                    open.resize(depth);
                    break;
                }
            continue;
        }

        // Attributes up to '>' or "/>".
        std::vector<std::pair<std::string, std::string>> attributes;
        bool self_closing = false;
        for (;;) {
            skip_space(s, k);
            // Input that ends inside a tag simply ends the tag, which is then handled as if it had
            // been closed by '>'.
            if (k >= s.size()) break;
            if (s[k] == '>') { ++k; break; }
            if (s[k] == '/' && k + 1 < s.size() && s[k + 1] == '>') {
                self_closing = true;
                k += 2;
                break;
            }
            const size_t a = k;
            while (k < s.size() && name_char(s[k])) ++k;
            // An unexpected character such as a stray quote is skipped one byte at a time.
            if (k == a) { ++k; continue; } // junk inside a tag
            std::string name = lower(s.substr(a, k - a));
            std::string value;
            skip_space(s, k);
            if (k < s.size() && s[k] == '=') {
                ++k;
                skip_space(s, k);
                // A quoted value runs to the matching quote. If that quote is missing, the value
                // takes the rest of the input.
                if (k < s.size() && (s[k] == '"' || s[k] == '\'')) {
                    const char quote = s[k++];
                    const size_t end = s.find(quote, k);
                    const size_t stop = end == std::string::npos ? s.size() : end;
                    value = s.substr(k, stop - k);
                    k = end == std::string::npos ? s.size() : end + 1;
                } else {
                    // An unquoted value stops at whitespace or '>'.
                    const size_t v = k;
                    while (k < s.size() && !std::isspace(static_cast<unsigned char>(s[k])) && s[k] != '>') ++k;
                    value = s.substr(v, k - v);
                }
            }
            // An attribute written without '=' is stored with an empty value.
            attributes.emplace_back(std::move(name), decode_entities(value));
        }
        i = k;

        // Raw-text elements: everything up to their closing tag.
        if ((tag == "style" || tag == "title" || tag == "script") && !self_closing) {
            const std::string closer = "</" + tag;
            size_t end = i;
            for (; end < s.size(); ++end)
                if (s.compare(end, closer.size(), closer) == 0) break;
            const std::string body = s.substr(i, end - i);
            if (tag == "style" && css) *css += body + "\n";
            if (tag == "title" && title) *title = decode_entities(body);
            const size_t gt = s.find('>', end);
            i = gt == std::string::npos ? s.size() : gt + 1;
            continue;
        }
        // Their closing tags never match anything in open and are ignored, so their contents nest
        // directly under whatever element is open.
        if (tag == "rml" || tag == "html" || tag == "head" || tag == "body") {
            // The document's own levels: their contents go straight into the root.
            if (tag == "body" && open.size() == 1)
                for (auto& [name, value] : attributes) root.SetAttribute(name, value);
            continue;
        }

        auto element = std::make_unique<Element>(tag);
        for (auto& [name, value] : attributes) element->SetAttribute(name, value);
        Element* raw = element.get();
        open.back()->append_child(std::move(element));
        // At max_depth the element is still added but never opened, so its would-be children
        // become its siblings. Self-closing and void elements are never opened.
        if (!self_closing && !is_void(tag) && open.size() < max_depth) open.push_back(raw);
    }
    // Elements still open at the end need no action, because they are already attached to the
    // tree.
    flush_text();
}

} // namespace Rml::detail
