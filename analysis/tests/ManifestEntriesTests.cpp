// The compact entry list of a manifest: every entry reads back as the
// `Manifest::Entry` made of the same texts, whatever its path bytes and
// hash hold, and lists compare by their entries.
#include <gtest/gtest.h>

#include "analysis/tests/ManifestTestSupport.h"

namespace kel {
namespace {

using testing::hexOf;
using Entry = Manifest::Entry;
constexpr auto md5 = ChecksumAlgorithm::md5;
constexpr auto sha256 = ChecksumAlgorithm::sha256;
constexpr auto sha512 = ChecksumAlgorithm::sha512;

// Hashes that pack to their digest bytes and texts that must be kept as they
// are, under paths of any bytes.
std::vector<Entry> assortedEntries() {
    return {{"plain.txt", sha256, "0123456789abcdef" + hexOf(48, 'f')},
            {"./././dotted", md5, hexOf(32, '0')},
            {"UPPER", sha512, "ABCDEF" + hexOf(122, 'E')},
            {"odd", sha256, "abc"},
            {"not hex", sha256, "xyz-Q"},
            {"empty hash", md5, ""},
            {std::string("nul\0byte", 8), sha256, hexOf(64, '1')},
            {"caf\xE9/\xFF\xFE", sha256, hexOf(64, '2')},
            {"", md5, hexOf(32, '3')},
            {"/absolute/path", sha256, hexOf(64, '4')}};
}

TEST(ManifestEntries, EveryEntryReadsBackAsAdded) {
    const std::vector<Entry> entries = assortedEntries();
    ManifestEntries list;
    for (const Entry& entry : entries) list.add(entry);
    ASSERT_EQ(list.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(list[i], entries[i]) << i;
        EXPECT_EQ(list.path(i), entries[i].path) << i;
        EXPECT_EQ(list.algorithm(i), entries[i].algorithm) << i;
        EXPECT_EQ(list.hash(i), entries[i].hash) << i;
        EXPECT_EQ(list.hashLength(i), entries[i].hash.size()) << i;
    }
    EXPECT_EQ(std::vector<Entry>(list.begin(), list.end()), entries);
}

// Adding texts normalises them as an entry does: leading "./" go, the hash
// is lower-cased.
TEST(ManifestEntries, AddingTextsNormalisesThemAsAnEntryDoes) {
    ManifestEntries list;
    list.add("././a/./b", md5, "ABCDEF" + hexOf(26, '9'));
    list.add(".//c", sha256, "Not-Hex");
    EXPECT_EQ(list[0], Entry("././a/./b", md5, "ABCDEF" + hexOf(26, '9')));
    EXPECT_EQ(list.path(0), "a/./b");
    EXPECT_EQ(list.hash(0), "abcdef" + hexOf(26, '9'));
    EXPECT_EQ(list[1], Entry(".//c", sha256, "not-hex"));
}

TEST(ManifestEntries, ListsCompareByTheirEntries) {
    const std::vector<Entry> entries = assortedEntries();
    const ManifestEntries list(entries);
    ManifestEntries same;
    for (const Entry& entry : entries) same.add(entry.path, entry.algorithm, entry.hash);
    EXPECT_EQ(list, same);
    ManifestEntries copy = list;
    EXPECT_EQ(copy, list);
    copy.setAlgorithm(3, sha512);
    EXPECT_NE(copy, list);
    EXPECT_EQ(copy[3], Entry("odd", sha512, "abc"));
    EXPECT_NE(list, ManifestEntries({entries[0]}));
    EXPECT_NE(ManifestEntries({{"a", md5, "ab"}}), ManifestEntries({{"a", md5, "ac"}}));
    EXPECT_NE(ManifestEntries({{"a", md5, "ab"}}), ManifestEntries({{"b", md5, "ab"}}));
    // A path's end is not its hash's start.
    EXPECT_NE(ManifestEntries({{"ab", md5, "x"}}), ManifestEntries({{"a", md5, "bx"}}));
    EXPECT_EQ(ManifestEntries(), ManifestEntries(std::vector<Entry>{}));
}

}  // namespace
}  // namespace kel
