/*
 * Writes each message to stderr, then, unless QN_QUIT_AFTER or QN_HIDDEN is set, shows it in an
 * SDL message box titled "Quorren". Before that, wrap_text splits the text at its newlines and
 * sends each line longer than the limit to wrap_line, which breaks it at spaces and has
 * split_long_word cut any word wider than a line.
 */
#include "message_box.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

bool message_boxes_allowed()
{
    // A variable set to any value, even an empty one, counts as set; std::getenv returns null only
    // when it is unset.
    return !std::getenv("QN_QUIT_AFTER") && !std::getenv("QN_HIDDEN");
}

bool show_message(SDL_MessageBoxFlags kind, const std::string& text, bool already_logged)
{
    if (!already_logged) std::fprintf(stderr, "%s\n", text.c_str());
    if (!message_boxes_allowed()) return false;
    // The box has no parent window, and the result is SDL's own success flag.
    return SDL_ShowSimpleMessageBox(kind, "Quorren", wrap_text(text, box_columns).c_str(), nullptr);
}

namespace {

// A word too long for a line, in pieces that fit: after a '/' where one
// lies in reach, else at the limit.
std::vector<std::string> split_long_word(const std::string& word, size_t columns)
{
    std::vector<std::string> pieces;
    size_t at = 0;
    while (word.size() - at > columns) {
        // Looks back from the last column that fits for a '/' at or after at. E.g. columns 10 and
        // "abc/defghijklmno": the cut after the slash gives "abc/", then no slash lies in reach so
        // "defghijklm" is cut at the limit, leaving "no".
        size_t cut = word.rfind('/', at + columns - 1);
        cut = cut == std::string::npos || cut < at ? at + columns : cut + 1;
        pieces.push_back(word.substr(at, cut - at));
        at = cut;
    }
    pieces.push_back(word.substr(at));
    return pieces;
}

void wrap_line(const std::string& line, size_t columns, std::string& out)
{
    std::string current;
    const auto flush = [&] {
        out += current;
        out += '\n';
        current.clear();
    };
    size_t at = 0;
    while (at < line.size()) {
        const size_t space = line.find(' ', at);
        const size_t end = space == std::string::npos ? line.size() : space;
        if (end > at) {
            const std::vector<std::string> pieces = split_long_word(line.substr(at, end - at), columns);
            for (size_t i = 0; i < pieces.size(); i++) {
                // The pieces of one word never join with a space.
                if (!current.empty() && (i > 0 || current.size() + 1 + pieces[i].size() > columns)) flush();
                if (!current.empty()) current += ' ';
                current += pieces[i];
            }
        }
        at = end + 1;
    }
    out += current;
}

}  // namespace

std::string wrap_text(const std::string& text, size_t columns)
{
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t nl = text.find('\n', at);
        const std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        // line[0] is read only when the line is longer than columns, so the line is never empty
        // there.
        if (line.size() <= columns || line[0] == ' ') out += line;
        else wrap_line(line, columns, out);
        if (nl == std::string::npos) break;
        out += '\n';
        at = nl + 1;
    }
    return out;
}
