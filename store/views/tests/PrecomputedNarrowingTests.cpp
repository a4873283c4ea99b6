// A filter that is one residual test, answered in advance for the whole
// list, names its few passing rows to SQLite by id. Every read of such a
// view (ids in every order, totals, counts per kind, folder matches, the
// outline's children, with and without a scope) gives what deciding the
// test row by row gives.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

std::vector<FileRecord> treeRecords() {
    std::mt19937 random(23);
    std::vector<FileRecord> out;
    const FileKind kinds[] = {FileKind::image, FileKind::audio, FileKind::other};
    for (int64_t i = 1; i <= 3000; ++i) {
        std::string folder = "/r/d" + std::to_string(random() % 4);
        if (random() % 3) folder += "/e" + std::to_string(random() % 5);
        // Every 97th name holds the needle, in changing case.
        std::string name =
            "file" + std::to_string(i) + (i % 97 == 0 ? (i % 2 ? "_NeedLe" : "_needle") : "");
        FileRecord r = testing::fileRecord(i, folder + "/" + name + ".txt", "/r",
                                           int64_t(random() % 5000), kinds[random() % 3]);
        out.push_back(std::move(r));
    }
    return out;
}

class PrecomputedNarrowingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FileStore::Options precomputing = testing::testOptions();
        precomputing.predicatePrecomputeThreshold = 0;
        FileStore::Options rowByRow = testing::testOptions();
        rowByRow.predicatePrecomputeThreshold = std::numeric_limits<int64_t>::max();
        narrowed = FileStore::open(folder.file("Library.sqlite"), precomputing);
        plain = FileStore::open(folder.file("Library.sqlite"), rowByRow);
        list = testing::writeList(narrowed, treeRecords());
    }

    ViewSpec view(QueryOperator op, const std::string& text) const {
        ViewSpec v = testing::viewOf(list);
        v.filter = testing::test(ColumnID::name, op, QueryValue::text(text));
        return v;
    }

    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> narrowed, plain;
    ListID list;
};

TEST_F(PrecomputedNarrowingTest, ReadsOfANarrowViewMatchRowByRowEvaluation) {
    const FolderID root = narrowed->folders().folderAtPath(list, FilePath("/r")).value().id;
    const FolderID d1 = narrowed->folders().folderAtPath(list, FilePath("/r/d1")).value().id;
    // Few rows pass (narrowed) and most rows pass (left to the scan).
    for (const auto& [op, text] : {std::pair{QueryOperator::contains, std::string("needle")},
                                   std::pair{QueryOperator::endsWith, std::string("needle.txt")},
                                   std::pair{QueryOperator::contains, std::string("file")}}) {
        for (std::optional<FolderID> scope : {std::optional<FolderID>(), std::optional(d1)}) {
            ViewSpec v = view(op, text);
            v.scope = scope;
            const std::vector<RowID> ids = plain->views().viewIDs(v);
            ASSERT_FALSE(ids.empty()) << text;
            EXPECT_EQ(narrowed->views().viewIDs(v), ids) << text;
            for (ColumnID column : {ColumnID::size, ColumnID::name, ColumnID::path}) {
                ViewSpec sorted = v;
                sorted.sort = {QuerySort{column, false}};
                EXPECT_EQ(narrowed->views().viewIDs(sorted), plain->views().viewIDs(sorted))
                    << text;
            }
            EXPECT_EQ(narrowed->views().viewTotals(v), plain->views().viewTotals(v)) << text;
            EXPECT_EQ(narrowed->views().kindCounts(v), plain->views().kindCounts(v)) << text;
            EXPECT_EQ(narrowed->views().folderMatches(v), plain->views().folderMatches(v)) << text;
            EXPECT_EQ(narrowed->views().treeChildren(v, root), plain->views().treeChildren(v, root))
                << text;
            EXPECT_EQ(narrowed->views().treeChildren(v, d1), plain->views().treeChildren(v, d1))
                << text;
        }
    }
}

TEST_F(PrecomputedNarrowingTest, ANarrowViewHoldsExactlyThePassingRows) {
    const std::vector<RowID> ids =
        narrowed->views().viewIDs(view(QueryOperator::contains, "NEEDLE"));
    std::vector<int64_t> expected;
    for (int64_t i = 97; i <= 3000; i += 97) expected.push_back(i);
    EXPECT_EQ(testing::recordNumbers(ids), expected);
}

}  // namespace
}  // namespace kel
