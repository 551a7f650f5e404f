// A box's text wrapped to lines a box tool can show.
#include "message_box.h"

#include <gtest/gtest.h>

#include <string>

TEST(message_box_text, long_lines_wrap_at_spaces_and_paths_after_their_slashes)
{
    // Each case gives a text, a column limit and the exact wrapped text expected; what names the
    // case in a failure message.
    const struct {
        const char* what;
        std::string text;
        size_t columns;
        std::string wrapped;
    } cases[] = {
        {"short lines stay", "one line\n\ntwo", 20, "one line\n\ntwo"},
        {"at spaces", "the quick brown fox jumps over the lazy dog", 16, "the quick brown\nfox jumps over\nthe lazy dog"},
        {"exactly full", "abcd efgh", 9, "abcd efgh"},
        {"paragraphs kept", "aaa bbb ccc\n\nddd eee", 7, "aaa bbb\nccc\n\nddd eee"},
        {"a path after its slashes", "read /home/someone/games/qn.zip now", 16,
         "read\n/home/someone/\ngames/qn.zip now"},
        {"a word with no slash where it must", "abcdefghijkl", 5, "abcde\nfghij\nkl"},
        {"a command set in stays whole", "  /a/very/long/command --with arguments", 10,
         "  /a/very/long/command --with arguments"},
    };
    // In "at spaces", "the quick brown" is 15 columns and adding " fox" would make 19, past 16, so
    // the line breaks before fox.
    for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text, c.columns), c.wrapped) << c.what;
}

TEST(message_box_text, no_line_passes_the_limit_and_no_word_is_lost)
{
    const std::string text =
        "Couldn't read /tmp/qn_startup_failure_12345_first_start_boxes_say_what_to_do/data/roms/qn.zip as a "
        "zip file.\n\nChoose your copy of Quorren: the arcade \"qn\" set (qn.zip).";
    const std::string wrapped = wrap_text(text, box_columns);
    size_t at = 0;
    std::string joined;
    // Walks the lines between newlines; the last ends at wrapped.size(), and stepping one past it
    // stops the loop.
    for (size_t end; at <= wrapped.size(); at = end + 1) {
        end = std::min(wrapped.find('\n', at), wrapped.size());
        EXPECT_LE(end - at, box_columns) << wrapped;
        const std::string line = wrapped.substr(at, end - at);
        // Lines rejoin with a space except after a slash, where a path was split with nothing
        // dropped; an empty line adds nothing, so a paragraph gap becomes one space.
        if (!joined.empty() && joined.back() != '/' && !line.empty()) joined += ' ';
        joined += line;
    }
    std::string flat = text;
    // Paragraph breaks turn into single spaces, as the rejoined lines read, so equal strings show
    // no word was lost or changed.
    for (size_t p; (p = flat.find("\n\n")) != std::string::npos;) flat.replace(p, 2, " ");
    EXPECT_EQ(joined, flat);
}
