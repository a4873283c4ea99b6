// The bounded best-first list.
#include <gtest/gtest.h>

#include <string>

#include "analysis/stats/TopN.h"

namespace kel {
namespace {

struct Item {
    int64_t bytes;
    std::string path;
    bool operator==(const Item&) const = default;
};

// Orders by size, larger first, then by path. Equal items compare false both ways, as a strict
// order requires, so neither counts as better than the other.
struct LargerThenPath {
    bool operator()(const Item& a, const Item& b) const {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.path < b.path;
    }
};

TEST(TopNTest, KeepsTheBestInOrder) {
    struct Case {
        int64_t limit;
        std::vector<Item> offered;
        std::vector<Item> kept;
    };
    // In the first case the fourth offer, 5 "a", comes before 5 "b" and pushes out 5 "c". A limit
    // of zero or below keeps nothing, and one above the number offered just sorts.
    const std::vector<Case> cases = {
        {3, {{5, "c"}, {9, "d"}, {5, "b"}, {5, "a"}}, {{9, "d"}, {5, "a"}, {5, "b"}}},
        {0, {{5, "c"}}, {}},
        {-2, {{5, "c"}}, {}},
        {1, {{1, "a"}, {3, "b"}, {2, "c"}}, {{3, "b"}}},
        {5, {{1, "a"}, {3, "b"}, {2, "c"}}, {{3, "b"}, {2, "c"}, {1, "a"}}},
        // An item equal to the last kept one is not better: it is dropped.
        {2, {{4, "a"}, {4, "b"}, {4, "b"}}, {{4, "a"}, {4, "b"}}},
    };
    for (const Case& c : cases) {
        TopN<Item, LargerThenPath> top(c.limit, LargerThenPath{});
        for (const Item& item : c.offered) top.add(item);
        EXPECT_EQ(top.items(), c.kept) << "limit " << c.limit;
    }
}

}  // namespace
}  // namespace kel
