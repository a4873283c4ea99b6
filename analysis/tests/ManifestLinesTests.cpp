// Checksum lines in the coreutils and BSD forms, and bag-mode lines.
#include <gtest/gtest.h>

#include "analysis/manifest/ChecksumLines.h"
#include "analysis/tests/ManifestTestSupport.h"

namespace kel {
namespace {

using namespace manifest_reading;
using testing::hexOf;
using Entry = Manifest::Entry;

const std::string md5 = hexOf(32, 'c');
const std::string sha256 = hexOf(64, 'd');

struct LineCase {
    std::string line;
    std::optional<std::string> path;  // nothing: no entry
    ChecksumAlgorithm algorithm = ChecksumAlgorithm::md5;
};

TEST(ManifestLines, CoreutilsForms) {
    const std::vector<LineCase> cases = {
        {md5 + "  a b.txt", "a b.txt"},
        {md5 + " *a b.txt", "a b.txt"},
        {md5 + " a b.txt", "a b.txt"},
        {md5 + "\ta b.txt", "a b.txt"},
        {md5 + "\t*x", "x"},
        {md5 + "   x", " x"},  // one separator, one marker, the rest is the name
        {sha256 + "  ./x", "x", ChecksumAlgorithm::sha256},
        {hexOf(40) + "  s", "s", ChecksumAlgorithm::sha1},
        {hexOf(128) + "  s", "s", ChecksumAlgorithm::sha512},
        {"\\" + md5 + "  a\\nb", "a\nb"},
        {"\\" + md5 + "  a\\rb\\\\c", "a\rb\\c"},
        {"\\" + md5 + "  a\\tb\\", "a\\tb\\"},  // unknown escape and a lone final backslash stay
        {md5 + "  a\\nb", "a\\nb"},             // no leading backslash: nothing is unescaped
        {hexOf(63) + "  x", std::nullopt},
        {md5 + "x  y", std::nullopt},  // digits run on into a letter
        {md5, std::nullopt},
        {md5 + " ", std::nullopt},
        {md5 + "  ", std::nullopt},
        {"word", std::nullopt},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::optional<Entry> entry = coreutilsLine(c.line, false);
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
    EXPECT_EQ(Entry("././a", ChecksumAlgorithm::md5, "AB").path, "a");
}

TEST(ManifestLines, BsdForms) {
    const std::vector<LineCase> cases = {
        {"SHA256 (x (1).txt) = " + sha256, "x (1).txt", ChecksumAlgorithm::sha256},
        {"SHA-256 (x) = " + sha256, "x", ChecksumAlgorithm::sha256},
        {"MD5 (x (1).txt) = " + sha256, std::nullopt},  // label and length disagree
        {"MD5 (a) = b) = " + md5, "a) = b"},            // the separator is the last one
        {"MD5 ( spaced ) = " + md5, " spaced "},
        {"SHA512 (x) = " + hexOf(128), "x", ChecksumAlgorithm::sha512},
        {"SHA1 (x) = " + hexOf(40), "x", ChecksumAlgorithm::sha1},
        {"\\SHA256 (a\\\\b\\nc) = " + sha256, "a\\b\nc", ChecksumAlgorithm::sha256},
        {"MD5 (x) = " + hexOf(31) + "g", std::nullopt},
        {"MD5 x) = " + md5, std::nullopt},
        {") = " + md5 + " (", std::nullopt},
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

std::string lines(int coreutils, int bsd) {
    std::string text;
    for (int i = 0; i < coreutils; ++i) text += md5 + "  c" + std::to_string(i) + "\n";
    for (int i = 0; i < bsd; ++i) text += "MD5 (b" + std::to_string(i) + ") = " + md5 + "\n";
    return text;
}

TEST(ManifestLines, FormIsBsdWhenMoreThanHalfOfTheEntriesAre) {
    EXPECT_EQ(manifestFromLines(lines(3, 4), false, false, "m").format, Manifest::Format::bsd);
    EXPECT_EQ(manifestFromLines(lines(4, 4), false, false, "m").format,
              Manifest::Format::coreutils);
    EXPECT_EQ(manifestFromLines(lines(0, 1), false, false, "m").format, Manifest::Format::bsd);
}

TEST(ManifestLines, BlankAndCommentLinesAreNotCounted) {
    std::string text = "\n  \t \n# comment\n" + md5 + "  a\r\nword\n\r\n" + "  " + md5 + "  b  \n";
    Manifest m = manifestFromLines(text, false, false, "m");
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[1].path, "b");  // lines are trimmed
    EXPECT_EQ(m.skippedLines, 1);
    EXPECT_FALSE(m.root);
}

TEST(ManifestLines, EveryLineBreakCharacterSplits) {
    std::string text = md5 + "  a\x0B" + md5 + "  b\x0C" + md5 + "  c\xC2\x85" + md5 +
                       "  d\xE2\x80\xA8" + md5 + "  e\xE2\x80\xA9" + md5 + "  f\r" + md5 + "  g";
    Manifest m = manifestFromLines(text, false, false, "m");
    ASSERT_EQ(m.entries.size(), 7u);
    EXPECT_EQ(m.entries[6].path, "g");
}

TEST(ManifestLines, ParentComponentsAreSkippedAndCounted) {
    std::string text = md5 + "  ../x\n" + md5 + "  a/../../b\n" + md5 + "  ok..name\n" + md5 +
                       "  /abs/path\n" + "MD5 (../y) = " + md5 + "\n";
    Manifest m = manifestFromLines(text, false, false, "m");
    ASSERT_EQ(m.entries.size(), 2u);
    EXPECT_EQ(m.entries[0].path, "ok..name");
    EXPECT_EQ(m.entries[1].path, "/abs/path");
    EXPECT_EQ(m.skippedLines, 3);
}

TEST(ManifestLines, NoEntryIsNoChecksums) {
    EXPECT_THROW(manifestFromLines("# nothing\nword\n", false, false, "sums.txt"),
                 Manifest::ReadError);
    try {
        manifestFromLines("", false, false, "sums.txt");
        FAIL();
    } catch (const Manifest::ReadError& e) {
        EXPECT_EQ(e, Manifest::ReadError::noChecksums("sums.txt"));
    }
}

TEST(ManifestLines, BagModeSeparatorsAndPercentDecoding) {
    std::optional<Entry> entry = coreutilsLine(md5 + " \t  data/a%20b.txt", true);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, "data/a b.txt");
    entry = coreutilsLine(md5 + "  data/100%.txt", true);  // not decodable: kept as written
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, "data/100%.txt");
    entry = coreutilsLine(md5 + "  data/%2e%2e/%2e%2e/etc", true);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(hasParentComponent(entry->path));
    ParsedLines parsed = parseChecksumLines(md5 + "  data/%2e%2e/%2e%2e/etc\n", false, true);
    EXPECT_TRUE(parsed.entries.empty());
    EXPECT_EQ(parsed.skippedLines, 1);
}

TEST(ManifestLines, Latin1BytesStayAsTheyAre) {
    std::string text = md5 + "  caf\xE9.txt\n";
    Manifest m = manifestFromLines(text, true, false, "m");
    ASSERT_EQ(m.entries.size(), 1u);
    EXPECT_EQ(m.entries[0].path, "caf\xE9.txt");
    // In Latin-1 the byte 0x85 is a line break (U+0085).
    Manifest split = manifestFromLines(md5 + "  a\x85" + md5 + "  b", true, false, "m");
    EXPECT_EQ(split.entries.size(), 2u);
}

}  // namespace
}  // namespace kel
