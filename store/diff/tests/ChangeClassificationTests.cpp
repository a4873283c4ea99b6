// The verdict on one pair of items: every row of the outcome table, dates at
// and beyond the tolerance, folders, and identities.
#include <gtest/gtest.h>

#include <cmath>

#include "store/diff/tests/DiffTestSupport.h"

namespace kel {
namespace {

using testing::diffItem;
using testing::ItemSpec;
using D = ChangeDetail;

ItemSpec folderSpec(int64_t row, std::optional<int64_t> size = std::nullopt,
                    std::optional<double> modified = std::nullopt) {
    ItemSpec s{row, "f", size, modified};
    s.folder = true;
    return s;
}

// The detail is compared as a whole set of flags, so a row fails on an extra flag as well as on a
// missing one.
struct PairCase {
    const char* name;
    ItemSpec base;
    ItemSpec target;
    ChangeType type;
    ChangeDetail detail;
};

TEST(ChangeClassification, OutcomeTable) {
    // The first names read in the order size, date, digest; a spec lists row, name, size, date,
    // digest, identity. Sizes 10 and 11 without a digest on both sides give size and content,
    // while two equal digests of 7 give size without content. The touchedOnly flag needs a changed
    // date together with equal digests, as with dates 5 and 6 and digest 7 on both sides. An
    // identity difference sets a flag but leaves the type unchanged.
    const PairCase cases[] = {
        {"equal, same, equal", {1, "f", 10, 5, 7}, {2, "f", 10, 5, 7}, ChangeType::unchanged, {}},
        {"equal, same, missing", {1, "f", 10, 5}, {2, "f", 10, 5, 7}, ChangeType::unchanged, {}},
        {"equal, same, different",
         {1, "f", 10, 5, 7},
         {2, "f", 10, 5, 8},
         ChangeType::modified,
         D::content},
        {"equal, changed, equal",
         {1, "f", 10, 5, 7},
         {2, "f", 10, 6, 7},
         ChangeType::modified,
         {D::modificationDate, D::touchedOnly}},
        {"equal, changed, different",
         {1, "f", 10, 5, 7},
         {2, "f", 10, 6, 8},
         ChangeType::modified,
         {D::modificationDate, D::content}},
        {"equal, changed, missing",
         {1, "f", 10, 5, 7},
         {2, "f", 10, 6},
         ChangeType::modified,
         D::modificationDate},
        {"different, same, missing",
         {1, "f", 10, 5},
         {2, "f", 11, 5, 7},
         ChangeType::modified,
         {D::size, D::content}},
        {"different, changed, different",
         {1, "f", 10, 5, 7},
         {2, "f", 11, 6, 8},
         ChangeType::modified,
         {D::size, D::content, D::modificationDate}},
        {"different, same, equal",
         {1, "f", 10, 5, 7},
         {2, "f", 11, 5, 7},
         ChangeType::modified,
         D::size},
        {"different, changed, equal",
         {1, "f", 10, 5, 7},
         {2, "f", 11, 6, 7},
         ChangeType::modified,
         {D::size, D::modificationDate, D::touchedOnly}},
        {"size on one side only",
         {1, "f", std::nullopt, 5},
         {2, "f", 11, 5},
         ChangeType::modified,
         {D::size, D::content}},
        {"date on one side only",
         {1, "f", 10, std::nullopt, 7},
         {2, "f", 10, 5, 7},
         ChangeType::modified,
         {D::modificationDate, D::touchedOnly}},
        {"no sizes, no dates", {1, "f"}, {2, "f"}, ChangeType::unchanged, {}},
        {"only the identity differs",
         {1, "f", 10, 5, 7, std::pair{0, 11}},
         {2, "f", 10, 5, 7, std::pair{0, 12}},
         ChangeType::unchanged,
         D::identityChanged},
        {"identity volume differs",
         {1, "f", 10, 5, 7, std::pair{0, 11}},
         {2, "f", 10, 5, 7, std::pair{1, 11}},
         ChangeType::unchanged,
         D::identityChanged},
        {"identity on one side only",
         {1, "f", 10, 5, 7, std::pair{0, 11}},
         {2, "f", 10, 5, 7},
         ChangeType::unchanged,
         {}},
        {"file replaced by a folder",
         {1, "f", 10, 5, 7},
         folderSpec(2),
         ChangeType::modified,
         {D::content, D::folder}},
        {"folder replaced by a file",
         folderSpec(1),
         {2, "f", 10, 5, 7},
         ChangeType::modified,
         D::content},
        {"two folders", folderSpec(1, 1, 5), folderSpec(2, 2, 9), ChangeType::unchanged, D::folder},
    };
    for (const PairCase& c : cases) {
        // Default options apply here, and the table depends on their date tolerance being smaller
        // than 1, because dates 5 and 6 must count as changed.
        auto [type, detail] = DiffEngine::classifyPair(diffItem(c.base), diffItem(c.target), {});
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(detail, c.detail) << c.name << ": " << detail.rawValue;
    }
}

// The limit itself belongs to the tolerated range, in both directions. NaN has its own check
// because it compares false with any bound, so asking only whether the difference exceeds the
// tolerance would report an unchanged pair.
TEST(ChangeClassification, DateTolerance) {
    DiffOptions options;
    options.dateTolerance = 2;
    // The same digest goes to both items, so size and content agree and the dates alone decide the
    // verdict.
    auto classify = [&](double baseDate, double targetDate, std::optional<uint64_t> digest) {
        return DiffEngine::classifyPair(diffItem({1, "f", 10, baseDate, digest}),
                                        diffItem({2, "f", 10, targetDate, digest}), options);
    };
    // Exactly at the tolerance: no change.
    EXPECT_EQ(classify(100, 102, 7), std::pair(ChangeType::unchanged, ChangeDetail()));
    EXPECT_EQ(classify(102, 100, 7), std::pair(ChangeType::unchanged, ChangeDetail()));
    // Just above it: touched only, with equal checksums.
    EXPECT_EQ(classify(100, 102.001, 7),
              std::pair(ChangeType::modified, ChangeDetail{D::modificationDate, D::touchedOnly}));
    // Just above it without a checksum on one side: unverified date change.
    EXPECT_EQ(DiffEngine::classifyPair(diffItem({1, "f", 10, 100}),
                                       diffItem({2, "f", 10, 102.5, 7}), options),
              std::pair(ChangeType::modified, ChangeDetail(D::modificationDate)));
    // A difference that is not a number is a change.
    EXPECT_EQ(classify(NAN, 100, 7).first, ChangeType::modified);

    // With date comparison off the tolerance of 2 no longer plays a part: dates 4900 apart pass,
    // and so does a date missing on one side.
    options.compareModificationDates = false;
    EXPECT_EQ(classify(100, 5000, 7), std::pair(ChangeType::unchanged, ChangeDetail()));
    EXPECT_EQ(
        DiffEngine::classifyPair(diffItem({1, "f", 10, 100}), diffItem({2, "f", 10}), options),
        std::pair(ChangeType::unchanged, ChangeDetail()));
}

TEST(ChangeClassification, DigestParsing) {
    const std::string hex = "0123456789abcdefFEDCBA9876543210000000000000000fffffffffffffffff";
    ASSERT_EQ(hex.size(), 64u);
    // Sixteen digits fill one 64-bit word with the first digit highest, so the third group,
    // fifteen zeros and an f, must come out as 15.
    auto d = DiffEngine::parseDigest(hex);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->a, 0x0123456789abcdefull);
    EXPECT_EQ(d->b, 0xfedcba9876543210ull);
    EXPECT_EQ(d->c, 0x000000000000000full);
    EXPECT_EQ(d->d, 0xffffffffffffffffull);
    std::string upper = hex;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(DiffEngine::parseDigest(upper), d);
    // Strings of 63 and 65 digits are refused rather than padded or cut; the next check has the
    // right length and fails on its first character alone.
    EXPECT_EQ(DiffEngine::parseDigest(hex.substr(1)), std::nullopt);
    EXPECT_EQ(DiffEngine::parseDigest(hex + "0"), std::nullopt);
    EXPECT_EQ(DiffEngine::parseDigest("g" + hex.substr(1)), std::nullopt);
    EXPECT_EQ(DiffEngine::parseDigest(""), std::nullopt);
}

TEST(ChangeClassification, RelativePaths) {
    struct Case {
        const char* path;
        const char* root;
        std::string relative;
    };
    // A path outside the root comes back whole behind a byte of value 1, which keeps /other/x
    // apart from /r/other/x, whose relative form is other/x. Sharing a prefix is not enough to be
    // inside: /ra/b starts with /r, but no slash follows the root. Bytes that are not UTF-8 pass
    // through as they are.
    const Case cases[] = {
        {"/r", "/r", ""},
        {"/r/", "/r", ""},
        {"/r/a", "/r", "a"},
        {"/r/a/b", "/r", "a/b"},
        {"/ra/b", "/r", "\x01/ra/b"},
        {"/other/x", "/r", "\x01/other/x"},
        {"/", "/", ""},
        {"/etc/x", "/", "etc/x"},
        {"/r/caf\xE9", "/r", "caf\xE9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiffEngine::relativePath(c.path, c.root), c.relative) << c.path;
}

// A path counts as inside when a proper ancestor is in the set, however far up: a/b/c/d is found
// through a/b.
TEST(ChangeClassification, InsideUnreadable) {
    TextSet set{"a/b", "z"};
    EXPECT_TRUE(DiffEngine::isInsideUnreadable("a/b/c", set));
    EXPECT_TRUE(DiffEngine::isInsideUnreadable("a/b/c/d", set));
    EXPECT_TRUE(DiffEngine::isInsideUnreadable("z/x", set));
    EXPECT_FALSE(DiffEngine::isInsideUnreadable("a/b", set));  // the folder's own row
    // The ancestors here are a/bc and a, and neither is in the set, although a/b is a textual
    // prefix of the path.
    EXPECT_FALSE(DiffEngine::isInsideUnreadable("a/bc/d", set));
    EXPECT_FALSE(DiffEngine::isInsideUnreadable("z", set));
    EXPECT_FALSE(DiffEngine::isInsideUnreadable("a/x", TextSet{}));
    EXPECT_FALSE(DiffEngine::isInsideUnreadable("/x", TextSet{""}));
}

TEST(ChangeClassification, ItemKeys) {
    DiffEngine::Item ascii = diffItem({1, "a/b.txt"});
    EXPECT_EQ(ascii.key(), "a/b.txt");
    // The key composes e and the combining accent CC 81 into C3 A9, so both spellings of a name
    // meet under one key, while path() returns the bytes as given.
    DiffEngine::Item nfd = diffItem({1, "cafe\xCC\x81"});
    EXPECT_EQ(nfd.key(), "caf\xC3\xA9");
    EXPECT_EQ(nfd.path(), "cafe\xCC\x81");
    // A lone E9 is not valid UTF-8 and cannot be composed, so the key is the raw bytes.
    DiffEngine::Item latin1 = diffItem({1, "caf\xE9"});
    EXPECT_EQ(latin1.key(), "caf\xE9");
}

}  // namespace
}  // namespace kel
