/*
 * Pins down how paths are ordered: by the Unicode scalar values of their decomposed form, one by
 * one, without regard to language, numbers or folder structure. The pairwise comparison, the index
 * sort and the key are checked against each other, then the sort of collected items that builds on
 * the same order. Ties matter throughout, because paths that compare equal must keep their input
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/PathOrder.h"

namespace kel {
namespace {

// Sorting yields positions, which are mapped back to strings here. The views borrow from paths, so
// no string may change in between.
std::vector<std::string> sorted(const std::vector<std::string>& paths) {
    std::vector<std::string_view> views(paths.begin(), paths.end());
    std::vector<std::string> out;
    for (size_t i : PathOrder::sortedIndices(views)) out.push_back(paths[i]);
    return out;
}

const std::string kEAcute = "\xC3\xA9";         // U+00E9
// The same visible letter as kEAcute in other bytes; escapes keep the two spellings apart in the
// source.
const std::string kEPlusAcute = "e\xCC\x81";    // e + U+0301
const std::string kCapitalEAcute = "\xC3\x89";  // U+00C9

TEST(PathOrder, OrdersPairsAsScalarValuesOfTheDecomposition) {
    struct Case {
        std::string before, after;
    };
    // The first differing scalar decides. file10 precedes file2 because '1' is 0x31 and '2' is
    // 0x32, and 0x20, 0x2D and 0x2E for space, '-' and '.' lie below 0x2F for '/'.
    const std::vector<Case> cases = {
        {"/A/b", "/a/a"},           // upper case first
        {"/x/file10", "/x/file2"},  // no numeric runs
        {"/x/Zeta", "/x/alpha"},
        {"/x/ab", "/x/abc"},               // a proper prefix first
        {"", "/"},                         // the empty path first of all
        {"/x/" + kCapitalEAcute, "/x/e"},  // É decomposes to E + U+0301
        {"/x/ea", "/x/" + kEAcute},        // 'a' before U+0301 at the second scalar
        {"/x/" + kEAcute, "/x/f"},
        {"/x/a b", "/x/a/c"},  // space, '-' and '.' come before '/'
        {"/x/a.txt", "/x/a/c"},
        {"/x/a/c", "/x/a0"},  // and '0' after it
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(PathOrder::areInIncreasingOrder(c.before, c.after))
            << c.before << " < " << c.after;
        EXPECT_FALSE(PathOrder::areInIncreasingOrder(c.after, c.before))
            << c.after << " < " << c.before;
        // The pair goes in reversed, so a sort that left its input alone would fail.
        EXPECT_EQ(sorted({c.after, c.before}), (std::vector<std::string>{c.before, c.after}));
    }
}

TEST(PathOrder, SortsTheFolderExample) {
    // A folder's contents need not follow it directly: three siblings stand between /x/a and
    // /x/a/c.
    std::vector<std::string> expected = {"/x/a", "/x/a b", "/x/a-b", "/x/a.txt", "/x/a/c", "/x/a0"};
    std::vector<std::string> shuffled = {"/x/a0", "/x/a/c", "/x/a.txt", "/x/a", "/x/a-b", "/x/a b"};
    EXPECT_EQ(sorted(shuffled), expected);
}

TEST(PathOrder, CanonicallyEqualPathsShareAKeyAndKeepInputOrder) {
    std::string composed = "/x/caf" + kEAcute, decomposedForm = "/x/caf" + kEPlusAcute;
    EXPECT_EQ(PathOrder::scalarKey(composed), PathOrder::scalarKey(decomposedForm));
    EXPECT_EQ(PathOrder::scalarKey(composed),
              (std::vector<uint32_t>{'/', 'x', '/', 'c', 'a', 'f', 'e', 0x301}));
    EXPECT_FALSE(PathOrder::areInIncreasingOrder(composed, decomposedForm));
    EXPECT_FALSE(PathOrder::areInIncreasingOrder(decomposedForm, composed));

    std::vector<std::string_view> twice = {composed, "/x/b", decomposedForm, composed};
    // Index 1 leads because 'b' is below 'c'. The other three have equal keys and stay as 0, 2, 3;
    // duplicates are kept.
    EXPECT_EQ(PathOrder::sortedIndices(twice), (std::vector<size_t>{1, 0, 2, 3}));
}

TEST(PathOrder, IllFormedBytesStillOrderTotally) {
    std::vector<std::string> paths = {"/x/\xFF", "/x/a", "/x/\xFE", "/x/\xEF\xBF\xBD"};
    std::vector<std::string_view> views(paths.begin(), paths.end());
    // Ill-formed bytes compare as U+FFFD, after every ASCII name; ties keep input order.
    EXPECT_EQ(PathOrder::sortedIndices(views), (std::vector<size_t>{1, 0, 2, 3}));
    EXPECT_EQ(PathOrder::scalarKey("/\xFF"), (std::vector<uint32_t>{'/', 0xFFFD}));
}

TEST(PathOrder, EmptyInputGivesEmptyOutput) {
    EXPECT_TRUE(PathOrder::sortedIndices({}).empty());
    EXPECT_TRUE(sortCollectedItems({}).empty());
    EXPECT_TRUE(PathOrder::scalarKey("").empty());
    // The order is strict, as sorting requires: a path does not come before itself.
    EXPECT_FALSE(PathOrder::areInIncreasingOrder("", ""));
}

TEST(PathOrder, SortCollectedItemsKeepsEveryFieldAndTheEarlierRootFirst) {
    std::vector<CollectedItem> items = {
        {FilePath("/r/b"), false, false, FileKind::text, 0},
        {FilePath("/r/a"), true, true, FileKind::folder, 0},
        {FilePath("/r/b"), false, false, FileKind::text, 1},
        {FilePath("/r/a/x"), false, false, FileKind::image, 1},
    };
    // The two /r/b items differ in their last field alone, and 0 must stay ahead of 1. Comparing
    // whole items also shows that flags and kind travel with their path.
    std::vector<CollectedItem> out = sortCollectedItems(items);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], items[1]);
    EXPECT_EQ(out[1], items[3]);
    EXPECT_EQ(out[2], items[0]);
    EXPECT_EQ(out[3], items[2]);
}

}  // namespace
}  // namespace kel
