#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "store/db/Connection.h"
#include "store/format/TreeKey.h"
#include "store/format/tests/TestHex.h"

namespace kel {
namespace {

using kel::testing::fromHex;
using kel::testing::hex;
using Bytes = TreeKey::Bytes;

Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(TreeKey, ExactBytes) {
    EXPECT_EQ(hex(TreeKey::rootKey(1)), "00FF00FF00FF010000");
    EXPECT_EQ(hex(TreeKey::upperBound(TreeKey::rootKey(1))), "00FF00FF00FF010001");
    EXPECT_EQ(hex(TreeKey::rootKey(0x01020304)), "010203040000");

    Bytes key;
    TreeKey::appendComponent(fromHex("410042"), key);
    EXPECT_EQ(hex(key), "4100FF420000");
    Bytes empty;
    TreeKey::appendComponent({}, empty);
    EXPECT_EQ(hex(empty), "0000");

    EXPECT_TRUE(TreeKey::upperBound({}).empty());
    // name key 0A 0B, separator, the name's bytes, terminator.
    EXPECT_EQ(hex(TreeKey::childKey(TreeKey::rootKey(0), "ab", fromHex("0A0B"))),
              "00FF00FF00FF00FF0000"
              "0A0B00FF61620000");
}

TEST(TreeKey, SiblingsWithEqualNameKeysOrderByNameBytes) {
    Bytes parent = TreeKey::rootKey(0);
    Bytes nameKey = fromHex("1234");
    EXPECT_LT(TreeKey::childKey(parent, "Ab", nameKey), TreeKey::childKey(parent, "ab", nameKey));
    // Name bytes that are not UTF-8 are kept as they are.
    EXPECT_LT(TreeKey::childKey(parent, "a", nameKey), TreeKey::childKey(parent, "a\xFF", nameKey));
}

TEST(TreeKey, AShorterSiblingAndItsSubtreeComeBeforeTheLongerSibling) {
    Bytes parent = TreeKey::rootKey(0);
    Bytes shortKey = TreeKey::childKey(parent, "a", bytesOf("A"));
    Bytes longKey = TreeKey::childKey(parent, "ab", bytesOf("AB"));
    Bytes deepUnderShort = TreeKey::childKey(shortKey, "zzz", bytesOf("\xFF\xFF\xFF"));
    EXPECT_LT(shortKey, deepUnderShort);
    EXPECT_LT(deepUnderShort, longKey);
    EXPECT_LT(TreeKey::upperBound(shortKey), longKey);
}

// Builds a random tree whose names use the bytes that matter most (00, 01,
// FF) and checks that the key range of every folder holds exactly the
// folder and its descendants, and that sorted keys list a parent before its
// children, in memory and in SQLite's BLOB order alike.
TEST(TreeKey, EverySubtreeIsExactlyItsKeyRange) {
    struct Folder {
        int parent;
        Bytes key;
    };
    std::mt19937 random(7);
    const uint8_t alphabet[] = {0x00, 0x01, 0xFF, 0x41};
    std::vector<Folder> folders;
    for (uint32_t root = 0; root < 3; ++root) folders.push_back({-1, TreeKey::rootKey(root)});
    for (int i = 0; i < 400; ++i) {
        int parent = static_cast<int>(random() % folders.size());
        Bytes nameKey;
        std::string name;
        for (size_t n = random() % 3; n > 0; --n) nameKey.push_back(alphabet[random() % 4]);
        for (size_t n = random() % 3; n > 0; --n)
            name.push_back(static_cast<char>(alphabet[random() % 4]));
        folders.push_back({parent, TreeKey::childKey(folders[parent].key, name, nameKey)});
    }
    // Two siblings with the same name key and name get the same key (a
    // store never has them: paths are unique), so "within" is: some
    // ancestor-or-self of d has a's key.
    auto isWithin = [&](int d, int a) {
        for (int f = d; f >= 0; f = folders[f].parent)
            if (folders[f].key == folders[a].key) return true;
        return false;
    };
    for (int a = 0; a < static_cast<int>(folders.size()); ++a) {
        Bytes low = folders[a].key, high = TreeKey::upperBound(low);
        for (int d = 0; d < static_cast<int>(folders.size()); ++d) {
            const Bytes& k = folders[d].key;
            ASSERT_EQ(low <= k && k < high, isWithin(d, a)) << a << " " << d;
        }
    }

    auto c = db::Connection::open(FilePath(":memory:"), {});
    c->execute("CREATE TABLE f (i INTEGER, k BLOB)");
    for (size_t i = 0; i < folders.size(); ++i)
        c->run("INSERT INTO f VALUES (?, ?)", int64_t(i), folders[i].key);
    std::vector<Bytes> sqlOrder = c->fetchColumn<Bytes>("SELECT k FROM f ORDER BY k");
    std::vector<Bytes> memoryOrder;
    for (const Folder& f : folders) memoryOrder.push_back(f.key);
    std::sort(memoryOrder.begin(), memoryOrder.end());
    EXPECT_EQ(sqlOrder, memoryOrder);
    for (int a = 0; a < static_cast<int>(folders.size()); a += 37) {
        int64_t inSql = c->fetchValue<int64_t>("SELECT count(*) FROM f WHERE k >= ? AND k < ?",
                                               folders[a].key, TreeKey::upperBound(folders[a].key));
        int64_t expected = 0;
        for (int d = 0; d < static_cast<int>(folders.size()); ++d)
            expected += isWithin(d, a) ? 1 : 0;
        EXPECT_EQ(inSql, expected);
    }
}

}  // namespace
}  // namespace kel
