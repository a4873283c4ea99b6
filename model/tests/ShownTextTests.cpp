// Names as the window shows them: formatting characters written out, long
// names cut in the middle.
#include <gtest/gtest.h>

#include "model/ShownText.h"

namespace kel {
namespace {

TEST(ShownText, FormattingCharactersAreWrittenOutAsTheCommandLineWritesThem) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"evil\u202Etxt.exe", "evil\\u202Etxt.exe"},
        {"a\u200Eb\u200Fc\u061Cd", "a\\u200Eb\\u200Fc\\u061Cd"},
        {"\u2066x\u2069", "\\u2066x\\u2069"},
        {"line\u2028para\u2029", "line\\u2028para\\u2029"},
        {"caf\u00E9 \u05E9\u05DC\u05D5\u05DD", "caf\u00E9 \u05E9\u05DC\u05D5\u05DD"},
        {"", ""},
        // A sequence cut short at the end stays as it is.
        {"x\xE2\x80", "x\xE2\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(visibleFormatting(c.in), c.out) << c.in;
}

TEST(ShownText, LongNamesAreCutInTheMiddleByCharacters) {
    EXPECT_EQ(shownName("short name"), "short name");
    const std::string slashes = std::string(300, '/') + "end";
    const std::string shown = shownName(slashes, 11);
    EXPECT_EQ(shown, "/////\u2026//end");
    // Whole characters only.
    EXPECT_EQ(shownName("\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9", 5),
              "\u00E9\u00E9\u2026\u00E9\u00E9");
    EXPECT_EQ(shownName(std::string(1000, 'x')).size(), size_t(79 + 3));
    EXPECT_EQ(shownName("a\u202Eb", 80), "a\\u202Eb");
}

}  // namespace
}  // namespace kel
