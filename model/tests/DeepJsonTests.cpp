// JSON from outside nested without bound: refused with an error instead of
// recursing through the stack in whatever copies, compares or prints it.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kel
