// Keep rules: the lenient reading, the keeper choice and its ties.
#include <gtest/gtest.h>

#include "analysis/bin/KeepRule.h"

namespace kel {
namespace {

using KeepRules::chooseKeeper;

std::vector<FilePath> paths(std::initializer_list<const char*> list) {
    std::vector<FilePath> out;
    for (const char* p : list) out.emplace_back(p);
    return out;
}

std::optional<TimePoint> at(double seconds) {
    return TimePoint::fromReferenceSeconds(seconds);
}

TEST(KeepRuleTest, RawValuesAreExact) {
    EXPECT_EQ(keepRuleFromRawValue("newest"), KeepRule::newest);
    EXPECT_EQ(keepRuleFromRawValue("oldest"), KeepRule::oldest);
    EXPECT_EQ(keepRuleFromRawValue("nearestTopFolder"), KeepRule::nearestTopFolder);
    EXPECT_FALSE(keepRuleFromRawValue("Newest"));
    EXPECT_FALSE(keepRuleFromRawValue("nearest"));
    for (KeepRule rule : kAllKeepRules) EXPECT_EQ(keepRuleFromRawValue(rawValue(rule)), rule);
}

TEST(KeepRuleTest, ParseTable) {
    const std::pair<const char*, std::optional<KeepRule>> table[] = {
        {"newest", KeepRule::newest},
        {"Newest", KeepRule::newest},
        {"NEW", KeepRule::newest},
        {"LATEST", KeepRule::newest},
        {"oldest", KeepRule::oldest},
        {"Old", KeepRule::oldest},
        {"ORIGINAL", KeepRule::oldest},
        {"nearestTopFolder", KeepRule::nearestTopFolder},
        {"NearestTopFolder", KeepRule::nearestTopFolder},
        {"nearest", KeepRule::nearestTopFolder},
        {"Top", KeepRule::nearestTopFolder},
        {"nearesttop", KeepRule::nearestTopFolder},
        {"Nearest-Top", KeepRule::nearestTopFolder},
        {"SHALLOWEST", KeepRule::nearestTopFolder},
        {" newest", std::nullopt},
        {"newest ", std::nullopt},
        {"", std::nullopt},
        {"biggest", std::nullopt},
        {"nearest top", std::nullopt},
    };
    for (const auto& [text, expected] : table) EXPECT_EQ(KeepRules::parse(text), expected) << text;
}

TEST(KeepRuleTest, NewestAndOldestUseDatedMembersOnly) {
    auto p = paths({"/c", "/b", "/a"});
    EXPECT_EQ(chooseKeeper(KeepRule::newest, p, {at(1), at(3), at(2)}), 1u);
    EXPECT_EQ(chooseKeeper(KeepRule::oldest, p, {at(2), at(3), at(1)}), 2u);
    // No dates: undecided.
    EXPECT_FALSE(chooseKeeper(KeepRule::newest, p, {std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_FALSE(chooseKeeper(KeepRule::oldest, p, {std::nullopt, std::nullopt, std::nullopt}));
    // One dated member wins under both rules.
    EXPECT_EQ(chooseKeeper(KeepRule::newest, p, {std::nullopt, at(5), std::nullopt}), 1u);
    EXPECT_EQ(chooseKeeper(KeepRule::oldest, p, {std::nullopt, at(5), std::nullopt}), 1u);
    // Equal dates: the path that sorts first, under both rules.
    EXPECT_EQ(chooseKeeper(KeepRule::newest, p, {at(7), at(7), at(7)}), 2u);
    EXPECT_EQ(chooseKeeper(KeepRule::oldest, p, {at(7), at(7), at(7)}), 2u);
}

TEST(KeepRuleTest, NearestTopFolderTable) {
    struct Case {
        std::vector<FilePath> paths;
        size_t expected;
    };
    const Case cases[] = {
        // Depth first, whatever the names.
        {paths({"/a/b/zzzzzzzzzz", "/a/yyyyyyyyyyyyyyyyyy"}), 1},
        // Same depth: fewer characters.
        {paths({"/a/longer-name", "/a/short"}), 1},
        // Same depth and length: the path that sorts first.
        {paths({"/a/b2", "/a/b1"}), 1},
        // Characters are graphemes: "e" + combining accent is one.
        {paths({"/a/ab", "/a/e\xCC\x81"}), 1},
        // Repeated separators add no component.
        {paths({"/a//b//c", "/a/b/c/d"}), 0},
        // Complete tie: the earlier member.
        {paths({"/a/x", "/a/x"}), 0},
        // Canonically equivalent paths tie completely.
        {paths({"/a/\xC3\xA9", "/a/e\xCC\x81"}), 0},
        // A carriage return and line feed are one character.
        {paths({"/a/xyz", "/a/x\r\n"}), 1},
        // A shallower path after a deeper one, and a deeper one after it.
        {paths({"/a/b/c", "/a/bb", "/a/b/c/d", "/a/b"}), 3},
    };
    for (const Case& c : cases) {
        std::vector<std::optional<TimePoint>> dates(c.paths.size());
        EXPECT_EQ(chooseKeeper(KeepRule::nearestTopFolder, c.paths, dates), c.expected)
            << c.paths[0].bytes();
        // The members' form decides alike.
        std::vector<DuplicateGroup::Member> members;
        for (const FilePath& path : c.paths)
            members.push_back({0, path, std::nullopt, std::nullopt});
        EXPECT_EQ(chooseKeeper(KeepRule::nearestTopFolder, members), c.expected)
            << c.paths[0].bytes();
    }
}

TEST(KeepRuleTest, EmptyOrMismatchedListsDecideNothing) {
    EXPECT_FALSE(chooseKeeper(KeepRule::nearestTopFolder, {}, {}));
    EXPECT_FALSE(chooseKeeper(KeepRule::newest, paths({"/a", "/b"}), {at(1)}));
}

TEST(KeepRuleTest, ComponentsAndGraphemes) {
    EXPECT_EQ(KeepRules::pathComponentCount("/"), 1u);
    EXPECT_EQ(KeepRules::pathComponentCount("/a/b"), 3u);
    EXPECT_EQ(KeepRules::pathComponentCount("a/b/"), 2u);
    EXPECT_EQ(KeepRules::graphemeCount("e\xCC\x81"), 1u);
    EXPECT_EQ(KeepRules::graphemeCount("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), 1u);  // a flag
    EXPECT_EQ(KeepRules::graphemeCount("caf\xE9"), 4u);  // a Latin-1 byte counts once
    EXPECT_EQ(KeepRules::graphemeCount(""), 0u);
    // ASCII counts a byte a character, but for a carriage return and line
    // feed, which make one; the counts stay right call after call.
    EXPECT_EQ(KeepRules::graphemeCount("/a/b c.txt"), 10u);
    EXPECT_EQ(KeepRules::graphemeCount("a\r\nb"), 3u);
    EXPECT_EQ(KeepRules::graphemeCount("a\rb\n"), 4u);
    EXPECT_EQ(KeepRules::graphemeCount("x\xCC\x81y\xCC\x81"), 2u);
}

}  // namespace
}  // namespace kel
