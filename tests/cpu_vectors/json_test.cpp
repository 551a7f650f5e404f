/*
 * Checks the JSON reader on nested arrays, objects, escapes, negatives, booleans and null, and
 * that bad text, a missing key or a wrong index type throws parse_error.
 */
#include "json.h"

#include <gtest/gtest.h>

TEST(json_reader, reads_the_vector_shapes) {
    auto v = json::parse(R"([{"name": "a \"b\"", "initial": {"pc": 65535, "ram": [[1, 2], [3, -4]]},
                             "ok": true, "none": null}])");
    ASSERT_EQ(v.items.size(), 1u);
    const auto& t = v[0];
    EXPECT_EQ(t["name"].as_string(), "a \"b\"");
    EXPECT_EQ(t["initial"]["pc"].as_int(), 65535);
    EXPECT_EQ(t["initial"]["ram"][1][1].as_int(), -4);
    // A true value reads back as 1 through as_int.
    EXPECT_EQ(t["ok"].as_int(), 1);
    // A key whose value is null still counts as present.
    EXPECT_TRUE(t.has("none"));
    EXPECT_FALSE(t.has("final"));
}

TEST(json_reader, rejects_malformed_text) {
    // Fractions, trailing text and a sign without digits are all rejected, along with empty or
    // unterminated input.
    for (const char* bad : {"", "[1,", "{\"a\" 1}", "[1] x", "[1.5]", "\"open", "[-]"})
        EXPECT_THROW(json::parse(bad), json::parse_error) << bad;
    auto v = json::parse("{}");
    EXPECT_THROW(v["missing"], json::parse_error);
    EXPECT_THROW(v[0], json::parse_error);
}
