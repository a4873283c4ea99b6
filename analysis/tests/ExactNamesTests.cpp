// The exact names of a run's entries: each name is taken once, by the first
// entry that lists it, and looked up by its bytes, also when the table is
// as full as it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/tests/ManifestTestSupport.h"
#include "analysis/verify/ExactNames.h"

namespace kel {
namespace {

using testing::hexOf;

ManifestEntries exactNameEntries(const std::vector<std::string>& paths) {
    ManifestEntries entries;
    for (const std::string& path : paths) entries.add(path, ChecksumAlgorithm::sha256, hexOf(64));
    return entries;
}

TEST(ExactNames, EachNameIsTakenByItsFirstEntry) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::vector<bool> taken;             // what insert answers, entry by entry
        std::vector<std::string> contained;  // names found afterwards
        std::vector<std::string> absent;     // names not found
    };
    const Case cases[] = {
        {"no entries", {}, {}, {}, {"a.txt", ""}},
        {"a repeated name",
         {"a.txt", "b.txt", "a.txt"},
         {true, true, false},
         {"a.txt", "b.txt"},
         {"c.txt", "A.txt", "a.tx"}},
        {"leading ./ is no part of the name",
         {"./a.txt", "a.txt", "././sub/b.txt", "sub/b.txt"},
         {true, false, true, false},
         {"a.txt", "sub/b.txt"},
         {"./a.txt", "b.txt"}},
        // Linux keeps names that differ only in normalisation apart.
        {"composed and decomposed names are two",
         {"caf\xC3\xA9.jpg", "cafe\xCC\x81.jpg"},
         {true, true},
         {"caf\xC3\xA9.jpg", "cafe\xCC\x81.jpg"},
         {"cafe.jpg"}},
        {"an empty name and a name of odd bytes",
         {"", "\xFF\xFE", ""},
         {true, true, false},
         {"", "\xFF\xFE"},
         {"\xFF"}},
    };
    for (const Case& c : cases) {
        const ManifestEntries entries = exactNameEntries(c.paths);
        ExactNames names(entries);
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(names.insert(i), c.taken[i]) << c.name << ", entry " << i;
        for (const std::string& name : c.contained)
            EXPECT_TRUE(names.contains(name)) << c.name << ": " << name;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(names.contains(name)) << c.name << ": " << name;
        names.clear();
        for (const std::string& name : c.contained)
            EXPECT_FALSE(names.contains(name)) << c.name << " after clear: " << name;
    }
}

// 3 × 2^15 entries fill the table to three quarters: every probe sequence
// still ends, and every name is found once.
TEST(ExactNames, AFullTableFindsEveryName) {
    constexpr size_t kNames = 3 * 32768;
    std::vector<std::string> paths;
    for (size_t i = 0; i < kNames; ++i)
        paths.push_back("d" + std::to_string(i % 97) + "/f" + std::to_string(i));
    const ManifestEntries entries = exactNameEntries(paths);
    ExactNames names(entries);
    for (size_t i = 0; i < kNames; ++i) ASSERT_TRUE(names.insert(i)) << i;
    for (size_t i = 0; i < kNames; ++i) ASSERT_FALSE(names.insert(i)) << i;
    for (size_t i = 0; i < kNames; i += 7) EXPECT_TRUE(names.contains(paths[i])) << i;
    for (size_t i = kNames; i < kNames + 1000; ++i)
        EXPECT_FALSE(names.contains("d0/f" + std::to_string(i))) << i;
}

}  // namespace
}  // namespace kel
