// Checksum lines in the coreutils and BSD forms, and bag-mode lines.
#include <gtest/gtest.h>

#include "analysis/manifest/ChecksumLines.h"
#include "analysis/tests/ManifestTestSupport.h"

namespace kel {
namespace {

using namespace manifest_reading;
using testing::hexOf;
using Entry = Manifest::Entry;

// The readers tell the algorithm from the number of digits, so the length matters here and the
// repeated digit does not.
const std::string md5Hex = hexOf(32, 'c');
const std::string sha256Hex = hexOf(64, 'd');

// The algorithm defaults to MD5, so a case names it only when it differs; it is not looked at when
// no entry is expected.
struct LineCase {
    std::string line;
    std::optional<std::string> path;  // nothing: no entry
    ChecksumAlgorithm algorithm = ChecksumAlgorithm::md5;
};

TEST(ManifestLines, CoreutilsForms) {
    const std::vector<LineCase> cases = {
        {md5Hex + "  a b.txt", "a b.txt"},
        {md5Hex + " *a b.txt", "a b.txt"},
        {md5Hex + " a b.txt", "a b.txt"},
        {md5Hex + "\ta b.txt", "a b.txt"},
        {md5Hex + "\t*x", "x"},
        {md5Hex + "   x", " x"},  // one separator, one marker, the rest is the name
        {sha256Hex + "  ./x", "x", ChecksumAlgorithm::sha256},
        {hexOf(40) + "  s", "s", ChecksumAlgorithm::sha1},
        {hexOf(128) + "  s", "s", ChecksumAlgorithm::sha512},
        {"\\" + md5Hex + "  a\\nb", "a\nb"},
        {"\\" + md5Hex + "  a\\rb\\\\c", "a\rb\\c"},
        {"\\" + md5Hex + "  a\\tb\\", "a\\tb\\"},  // unknown escape and a lone final backslash stay
        {md5Hex + "  a\\nb", "a\\nb"},             // no leading backslash: nothing is unescaped
        {hexOf(63) + "  x", std::nullopt},
        {md5Hex + "x  y", std::nullopt},  // digits run on into a letter
        {md5Hex, std::nullopt},
        {md5Hex + " ", std::nullopt},
        {md5Hex + "  ", std::nullopt},
        {"word", std::nullopt},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::optional<Entry> entry = coreutilsLine(c.line, false);
        // This has to be an ASSERT: both optionals are dereferenced below, which needs them to
        // agree on holding a value.
        ASSERT_EQ(entry.has_value(), c.path.has_value());
        if (!entry) continue;
        EXPECT_EQ(entry->path, *c.path);
        EXPECT_EQ(entry->algorithm, c.algorithm);
    }
}

TEST(ManifestLines, UpperCaseHashesAreLowerCased) {
    std::optional<Entry> entry = coreutilsLine(hexOf(32, 'A') + "  x", false);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->hash, hexOf(32, 'a'));
    // The Entry constructor normalises by itself, whichever reader made it: repeated leading "./"
    // go. It takes a hash of two digits too, so the length is for the readers to check.
    EXPECT_EQ(Entry("././a", ChecksumAlgorithm::md5, "AB").path, "a");
}

TEST(ManifestLines, BsdForms) {
    // The name runs from the first " (" to the last ") = ", so brackets and even the separator may
    // occur inside it, and spaces next to the brackets belong to it. The label must fit the number
    // of digits, and a closing bracket that comes before the opening one gives no entry.
    const std::vector<LineCase> cases = {
        {"SHA256 (x (1).txt) = " + sha256Hex, "x (1).txt", ChecksumAlgorithm::sha256},
        {"SHA-256 (x) = " + sha256Hex, "x", ChecksumAlgorithm::sha256},
        {"MD5 (x (1).txt) = " + sha256Hex, std::nullopt},  // label and length disagree
        {"MD5 (a) = b) = " + md5Hex, "a) = b"},            // the separator is the last one
        {"MD5 ( spaced ) = " + md5Hex, " spaced "},
        {"SHA512 (x) = " + hexOf(128), "x", ChecksumAlgorithm::sha512},
        {"SHA1 (x) = " + hexOf(40), "x", ChecksumAlgorithm::sha1},
        {"\\SHA256 (a\\\\b\\nc) = " + sha256Hex, "a\\b\nc", ChecksumAlgorithm::sha256},
        {"MD5 (x) = " + hexOf(31) + "g", std::nullopt},
        {"MD5 x) = " + md5Hex, std::nullopt},
        {") = " + md5Hex + " (", std::nullopt},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::optional<Entry> entry = bsdLine(c.line);
        ASSERT_EQ(entry.has_value(), c.path.has_value());
        if (!entry) continue;
        EXPECT_EQ(entry->path, *c.path);
        EXPECT_EQ(entry->algorithm, c.algorithm);
    }
}

// The coreutils lines come first and each name is distinct, so only the two counts vary between
// the calls.
std::string lines(int coreutils, int bsd) {
    std::string text;
    for (int i = 0; i < coreutils; ++i) text += md5Hex + "  c" + std::to_string(i) + "\n";
    for (int i = 0; i < bsd; ++i) text += "MD5 (b" + std::to_string(i) + ") = " + md5Hex + "\n";
    return text;
}

TEST(ManifestLines, FormIsBsdWhenMoreThanHalfOfTheEntriesAre) {
    EXPECT_EQ(manifestFromLines(lines(3, 4), false, "m").format, Manifest::Format::bsd);
    // Four of eight is exactly half, which is not enough for BSD, while four of seven above is.
    EXPECT_EQ(manifestFromLines(lines(4, 4), false, "m").format, Manifest::Format::coreutils);
    EXPECT_EQ(manifestFromLines(lines(0, 1), false, "m").format, Manifest::Format::bsd);
}

TEST(ManifestLines, BlankAndCommentLinesAreNotCounted) {
    std::string text =
        "\n  \t \n# comment\n" + md5Hex + "  a\r\nword\n\r\n" + "  " + md5Hex + "  b\n";
    Manifest m = manifestFromLines(text, false, "m");
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].path, "a");  // a CR before the LF ends the line too
    EXPECT_EQ(m.entries[1].path, "b");  // leading spaces are passed over
    // Only "word" counts as skipped. The blank lines, one of them just a CR and LF, and the
    // comment do not.
    EXPECT_EQ(m.skippedLines, 1);
    ASSERT_EQ(m.skipped.size(), 1u);
    // The number is the line's place in the whole text: two blank lines, a comment and the entry
    // for "a" come before it, so passed-over lines still advance it.
    EXPECT_EQ(m.skipped[0], (Manifest::SkippedLine{5, "word"}));
    EXPECT_FALSE(m.root);
}

// What sha256sum writes for every name a Linux folder can hold is read back
// as that name: lines are bytes split at LF only, whatever the encoding.
TEST(ManifestLines, NamesAreTheBytesSha256sumWrote) {
    // Some literals are split before "b" because b is a hex digit and would otherwise be read as
    // part of the escape.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {md5Hex + "  end \n", "end "},  // a name ending in spaces
        {md5Hex + "  end\t\n", "end\t"},
        {md5Hex + "  a\xE2\x80\xA8"
                  "b\n",
         "a\xE2\x80\xA8"
         "b"},  // U+2028 in a name
        {md5Hex + "  a\xE2\x80\xA9"
                  "b\n",
         "a\xE2\x80\xA9"
         "b"},  // U+2029
        {md5Hex + "  a\xC2\x85"
                  "b\n",
         "a\xC2\x85"
         "b"},                                                              // U+0085
        {md5Hex + "  \xC3\x85ngstr\xC3\xB6m\n", "\xC3\x85ngstr\xC3\xB6m"},  // Å: C3 85
        {md5Hex + "  a\x0B\x0C"
                  "b\n",
         "a\x0B\x0C"
         "b"},
        {md5Hex + "  caf\xE9\n", "caf\xE9"},  // Latin-1
        {md5Hex + "  a\rb\n", "a\rb"},        // a CR inside a line is part of it (not written so)
        {"\\" + md5Hex + "  a\\rb\\nc\\\\ \n", "a\rb\nc\\ "},
    };
    for (const auto& [line, path] : cases) {
        SCOPED_TRACE(::testing::PrintToString(line));
        // The whole text goes through the line splitter here, not just the parser for one line,
        // since wrong splitting is what could damage these names.
        ParsedLines parsed = parseChecksumLines(line, false);
        ASSERT_EQ(parsed.entries.size(), 1u);
        EXPECT_EQ(parsed.entries[0].path, path);
        // A split inside a name would leave a rest such as "b", which is no entry and would be
        // counted here.
        EXPECT_EQ(parsed.skippedLines, 0);
    }
    // One Latin-1 name does not change how the UTF-8 names beside it read.
    Manifest mixed = manifestFromLines(
        md5Hex + "  caf\xE9\n" + md5Hex + "  \xC3\x85\xC4\x85\xD1\x85\n", false, "m");
    ASSERT_EQ(mixed.entries.size(), 2u);
    // Each of these letters ends in the byte 85, which is a line break in Latin-1. Reading the
    // whole text as Latin-1 because of the first name would cut the second one.
    EXPECT_EQ(mixed.entries[1].path, "\xC3\x85\xC4\x85\xD1\x85");
}

// In bag mode a lone CR ends a line, whereas outside it the same byte in mid-line stays part of
// the name.
TEST(ManifestLines, BagLinesEndAtCrLfOrCrLf) {
    ParsedLines parsed = parseChecksumLines(
        md5Hex + "  data/a\r" + md5Hex + "  data/b\r\n" + md5Hex + "  data/c \n", true);
    ASSERT_EQ(parsed.entries.size(), 3u);
    EXPECT_EQ(parsed.entries[0].path, "data/a");
    EXPECT_EQ(parsed.entries[1].path, "data/b");
    // Trailing spaces belong to the name in bag mode too.
    EXPECT_EQ(parsed.entries[2].path, "data/c ");
}

TEST(ManifestLines, ParentComponentsAreSkippedAndCounted) {
    std::string text = md5Hex + "  ../x\n" + md5Hex + "  a/../../b\n" + md5Hex + "  ok..name\n" +
                       md5Hex + "  /abs/path\n" + "MD5 (../y) = " + md5Hex + "\n";
    Manifest m = manifestFromLines(text, false, "m");
    // Only a whole component of two dots rules an entry out, so "ok..name" stays, and so does an
    // absolute path.
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].path, "ok..name");
    EXPECT_EQ(m.entries[1].path, "/abs/path");
    // Two coreutils lines and one BSD line: the check holds for both forms.
    EXPECT_EQ(m.skippedLines, 3);
}

TEST(ManifestLines, NoEntryIsNoChecksums) {
    // Lines that were all passed over or skipped count the same as an empty text.
    EXPECT_THROW(manifestFromLines("# nothing\nword\n", false, "sums.txt"), Manifest::ReadError);
    try {
        manifestFromLines("", false, "sums.txt");
        // Reached only if no error was thrown; without it a reader that returned normally would
        // pass this part.
        FAIL();
    } catch (const Manifest::ReadError& e) {
        // The error carries the name given as the last argument, so the message can say which
        // manifest held nothing.
        EXPECT_EQ(e, Manifest::ReadError::noChecksums("sums.txt"));
    }
}

TEST(ManifestLines, BagModeSeparatorsAndPercentDecoding) {
    // In bag mode a whole run of spaces and tabs separates hash and name, where the other mode
    // would take the surplus into the name.
    std::optional<Entry> entry = coreutilsLine(md5Hex + " \t  data/a%20b.txt", true);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, "data/a b.txt");
    // The percent sign is not followed by two hex digits, so the path stays as it was written and
    // the line is still an entry.
    entry = coreutilsLine(md5Hex + "  data/100%.txt", true);  // not decodable: kept as written
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, "data/100%.txt");
    // The line parser decodes %2e%2e to ".." and still returns the entry; it does not judge the
    // path.
    entry = coreutilsLine(md5Hex + "  data/%2e%2e/%2e%2e/etc", true);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(hasParentComponent(entry->path));
    // The list parser drops that entry and counts its line. The check must come after decoding, as
    // the written text has no parent component to find.
    ParsedLines parsed = parseChecksumLines(md5Hex + "  data/%2e%2e/%2e%2e/etc\n", true);
    EXPECT_TRUE(parsed.entries.empty());
    EXPECT_EQ(parsed.skippedLines, 1);
}

}  // namespace
}  // namespace kel
