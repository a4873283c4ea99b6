// Manifest text (the coreutils form the system writes), algorithm queries
// and the round trip through the reader.
#include <gtest/gtest.h>

#include "analysis/manifest/ChecksumLines.h"
#include "analysis/tests/ManifestTestSupport.h"
#include "model/Text.h"

namespace kel {
namespace {

using testing::hexOf;
using Entry = Manifest::Entry;
// The tests build manifests in memory, write them as checksum lines and compare the text, or parse
// it again and compare the entries. Writing takes one algorithm at a time and sorts by path, so a
// round trip gives back the same entries but not their order. The remaining tests cover the choice
// of the main algorithm, the equality of entries and the JSON form.
constexpr auto md5 = ChecksumAlgorithm::md5;
constexpr auto sha256 = ChecksumAlgorithm::sha256;

Manifest manifestOf(std::vector<Entry> entries) {
    return Manifest(std::move(entries), Manifest::Format::coreutils, "m", std::nullopt);
}

TEST(ManifestText, SortedByCodePointsIndependentOfLocale) {
    Manifest m = manifestOf({{"b", md5, hexOf(32, '1')},
                             {"A", md5, hexOf(32, '2')},
                             {"a", md5, hexOf(32, '3')},
                             {"x", sha256, hexOf(64)}});
    // The SHA-256 entry is left out, as only one algorithm is written. "A" (0x41) comes before "a"
    // (0x61), where many locales would sort without regard to case.
    EXPECT_EQ(m.coreutilsText(md5),
              hexOf(32, '2') + "  A\n" + hexOf(32, '3') + "  a\n" + hexOf(32, '1') + "  b\n");
    EXPECT_EQ(m.coreutilsText(ChecksumAlgorithm::sha1), "");
}

TEST(ManifestText, NfcOrderAndStableTies) {
    const std::string nfd = "e\xCC\x81";  // e + combining acute
    const std::string nfc = "\xC3\xA9";   // é
    // By plain bytes the decomposed form would come before f, since it starts with e. The sort
    // compares composed forms, but the line keeps the path's own bytes.
    Manifest m = manifestOf(
        {{"f", md5, hexOf(32, '1')}, {nfd, md5, hexOf(32, '2')}, {nfc, md5, hexOf(32, '3')}});
    // é (U+00E9) sorts after f; the two forms of é keep their order.
    EXPECT_EQ(m.coreutilsText(md5), hexOf(32, '1') + "  f\n" + hexOf(32, '2') + "  " + nfd + "\n" +
                                        hexOf(32, '3') + "  " + nfc + "\n");
}

TEST(ManifestText, EscapesBackslashAndLineBreaks) {
    Manifest m = manifestOf({{"a\\b\nc\rd", md5, hexOf(32)}});
    // The backslash before the digest marks a line whose name is escaped. In the name, the
    // backslash is doubled and the two breaks become \n and \r.
    EXPECT_EQ(m.coreutilsText(md5), "\\" + hexOf(32) + "  a\\\\b\\nc\\rd\n");
}

TEST(ManifestText, WrittenTextReadsBackAsTheSameEntries) {
    // Names that could be taken for something else in a line: a star looks like the binary mark, a
    // leading space like part of the separator, and a hash sign like a comment.
    std::vector<Entry> entries = {{"plain.txt", sha256, hexOf(64, '1')},
                                  {"with space", sha256, hexOf(64, '2')},
                                  {"back\\slash", sha256, hexOf(64, '3')},
                                  {"new\nline", sha256, hexOf(64, '4')},
                                  {"carriage\rreturn", sha256, hexOf(64, '5')},
                                  {"sub/caf\xE9", sha256, hexOf(64, '6')},
                                  {"*star", sha256, hexOf(64, '7')},
                                  {" lead", sha256, hexOf(64, '8')},
                                  {"#hash", sha256, hexOf(64, '9')}};
    Manifest written = manifestOf(entries);
    std::string text = written.coreutilsText(sha256);
    Manifest read = manifest_reading::manifestFromLines(text, false, "m");
    ASSERT_EQ(read.entries.size(), entries.size());
    // The text is sorted while the list above is not, so the entries are compared as multisets of
    // path and digest. A multiset also notices a lost duplicate.
    auto key = [](const Entry& e) { return e.path + "|" + e.hash; };
    std::multiset<std::string> a, b;
    for (const Entry& e : entries) a.insert(key(e));
    for (const Entry& e : read.entries) b.insert(key(e));
    EXPECT_EQ(a, b);
    EXPECT_EQ(read.skippedLines, 0);
}

// Every byte but NUL and "/" can be in a Linux file name; whatever a name
// holds, the written line reads back as that name.
TEST(ManifestText, EveryNameALinuxFolderCanHoldReadsBack) {
    std::vector<Entry> entries;
    for (int byte = 1; byte < 256; ++byte) {
        // A slash would separate folders, and with a dot the third form would become "dir/..", the
        // parent folder and not a name.
        if (byte == '/' || byte == '.') continue;
        const char c = char(byte);
        // The three forms put the byte at the end, at both ends, and alone as a whole name inside
        // a folder, where trimming or a marker could affect it.
        entries.emplace_back(std::string("n") + c, sha256, hexOf(64, '1'));
        entries.emplace_back(std::string(1, c) + "x" + c, sha256, hexOf(64, '2'));
        entries.emplace_back(std::string("dir/") + c + c, sha256, hexOf(64, '3'));
    }
    // Holds the line separator U+2028 and letters whose last byte is 0x85, a line break in
    // Latin-1. The literal is split before "b" because b is a hex digit and would join the escape.
    // "\\n" is a backslash and an n and must not come back as a line break.
    for (std::string name :
         {"end ", "  ",
          "a\xE2\x80\xA8"
          "b",
          "\xC3\x85", "\xC4\x85", "\xD1\x85", "\r", "\n", "\\", "\\n", " *x", "\tx"})
        entries.emplace_back(name, sha256, hexOf(64, '4'));
    Manifest written = manifestOf(entries);
    Manifest read = manifest_reading::manifestFromLines(written.coreutilsText(sha256), false, "m");
    auto key = [](const Entry& e) { return e.path + "|" + e.hash; };
    std::multiset<std::string> a, b;
    for (const Entry& e : entries) a.insert(key(e));
    for (const Entry& e : read.entries) b.insert(key(e));
    EXPECT_EQ(a, b);
    EXPECT_EQ(read.skippedLines, 0);
}

TEST(ManifestText, AlgorithmQueries) {
    Manifest empty = manifestOf({});
    EXPECT_FALSE(empty.mainAlgorithm());
    EXPECT_TRUE(empty.algorithms().empty());
    EXPECT_TRUE(empty.entriesByAlgorithm().empty());

    Manifest m =
        manifestOf({{"a", md5, hexOf(32)}, {"b", sha256, hexOf(64)}, {"c", md5, hexOf(32)}});
    EXPECT_EQ(m.mainAlgorithm(), md5);
    EXPECT_EQ(m.algorithms(), (std::set<ChecksumAlgorithm>{md5, sha256}));
    auto groups = m.entriesByAlgorithm();
    // Stops the test if the group is too small, as the next line reads its second entry. Groups
    // keep the order of the entries, so that one is "c".
    ASSERT_EQ(groups[md5].size(), 2u);
    EXPECT_EQ(groups[md5][1].path, "c");
    EXPECT_EQ(Manifest::mostUsedAlgorithm(groups), md5);

    // A tie goes to the stronger algorithm, in both queries.
    Manifest tie = manifestOf({{"a", md5, hexOf(32)}, {"b", sha256, hexOf(64)}});
    EXPECT_EQ(tie.mainAlgorithm(), sha256);
    EXPECT_EQ(Manifest::mostUsedAlgorithm(tie.entriesByAlgorithm()), sha256);
}

TEST(ManifestText, EntryEqualityAndHashing) {
    // The constructor removes a leading "./" and puts the digest in lower case, so both entries
    // hold the same values. Equal entries must also have equal hash values to work in hashed
    // containers.
    Entry a("./x", md5, "ABC");
    Entry b("x", md5, "abc");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashValue(), b.hashValue());
    EXPECT_NE(a, Entry("x", sha256, "abc"));
    EXPECT_EQ(Entry("././y", md5, "").path, "y");
    EXPECT_EQ(Entry(".//y", md5, "").path, "/y") << "only \"./\" is removed";
}

TEST(ManifestText, JsonForm) {
    Manifest m(std::vector<Entry>{{"caf\xE9", md5, hexOf(32)}}, Manifest::Format::list, "L",
               FilePath("/r"));
    Json j = toJson(m);
    EXPECT_EQ(j["format"], "list");
    EXPECT_EQ(j["root"], "/r");
    // JSON has to be UTF-8, so the byte 0xE9 is replaced by U+FFFD, whose bytes are EF BF BD. The
    // path in this form can differ from the one in the entry.
    EXPECT_EQ(j["entries"][0]["path"], "caf\xEF\xBF\xBD");
    EXPECT_EQ(j["entries"][0]["algorithm"], "md5");
    EXPECT_TRUE(j["discovery"]["noNewFilesBecause"].is_null());
}

}  // namespace
}  // namespace kel
