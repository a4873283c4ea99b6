// JSON from outside nested without bound: refused with an error instead of
// recursing through the stack in whatever copies, compares or prints it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "model/FileQuery.h"
#include "model/Json.h"
#include "model/ListDocument.h"

namespace kel {
namespace {

std::string nested(int depth, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(DeepJson, NestingIsBoundedForEveryReader) {
    EXPECT_NO_THROW(parseJson(nested(kMaxJsonDepth - 1, "[", "]")));
    for (int depth : {kMaxJsonDepth + 1, 200000}) {
        SCOPED_TRACE(depth);
        EXPECT_THROW(parseJson(nested(depth, "[", "]")), DecodingError);
        EXPECT_THROW(parseJson(nested(depth, "{\"a\":", "}")), DecodingError);
        EXPECT_THROW(decodeDocument("{\"files\":" + nested(depth, "[", "]") + "}"), DecodingError);
        EXPECT_THROW(FileQuery::fromJson(parseJson(nested(depth, "{\"not\":", "}"))),
                     DecodingError);
    }
}

// The levels are counted by brackets outside strings: brackets in strings,
// escaped quotes and empty containers count as they should.
TEST(DeepJson, BracketsInStringsAreNoLevels) {
    const std::string deepText = "\"" + std::string(2000, '[') + "\\\"" + "\"";
    EXPECT_NO_THROW(parseJson("[" + deepText + ", {\"" + std::string(2000, '{') + "\": 1}]"));
    EXPECT_NO_THROW(parseJson(nested(kMaxJsonDepth - 1, "[", "]") + " "));
    EXPECT_NO_THROW(parseJson(nested(kMaxJsonDepth, "[", "]")));
    EXPECT_THROW(parseJson("[" + nested(kMaxJsonDepth, "{\"k\":", "}") + "]"), DecodingError);
    EXPECT_THROW(parseJson("[1, " + nested(kMaxJsonDepth + 1, "[", "]") + "]"), DecodingError);
    // An unclosed text is still no JSON.
    EXPECT_THROW(parseJson("[\"a\\\"]"), DecodingError);
}

// A long array of objects (a preferences file of 300,000 column sets) once
// took minutes, the parser searching the array each time an object ended.
TEST(DeepJson, ALongArrayOfObjectsParsesInLinearTime) {
    std::string text = "[";
    for (int i = 0; i < 300000; ++i)
        text += (i ? ",{\"name\":\"Set " : "{\"name\":\"Set ") + std::to_string(i) +
                "\",\"columns\":[{\"w\":90}]}";
    text += "]";
    const auto started = std::chrono::steady_clock::now();
    const Json value = parseJson(text);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    ASSERT_EQ(value.size(), 300000u);
    EXPECT_EQ(value[299999]["name"], "Set 299999");
}

}  // namespace
}  // namespace kel
