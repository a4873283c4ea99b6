// The folders holding a kind filter's matches, which a list with the
// attributes index answers from its folders' stored totals per kind, are
// those its rows give: compared with the same list written without the
// index (whose matches are counted row by row), after removing and
// restoring rows, and with the stored totals out of step with the rows.
// Which views count as selecting by kind alone is read from the view.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "store/types/RemovedRows.h"
#include "store/views/KindFolderMatches.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using Seen = std::tuple<std::string, int64_t, int64_t, int64_t>;  // path, direct, total, bytes

std::vector<FileRecord> mixedRecords() {
    std::mt19937 random(11);
    auto pick = [&](uint32_t n) { return random() % n; };
    const FileKind kinds[] = {FileKind::image, FileKind::video,       FileKind::audio,
                              FileKind::text,  FileKind::application, FileKind::other};
    std::vector<FileRecord> out;
    for (int i = 1; i <= 600; ++i) {
        std::string folder = "/r/d" + std::to_string(pick(4));
        if (pick(2)) folder += "/e" + std::to_string(pick(3));
        if (pick(3) == 0) folder += "/f" + std::to_string(pick(2));
        const std::string path = folder + "/n" + std::to_string(i);
        if (pick(12) == 0) {
            out.push_back(testing::folderRecord(i, path, "/r"));
            continue;
        }
        FileRecord r = testing::fileRecord(i, path, "/r", std::nullopt, kinds[pick(6)]);
        switch (pick(5)) {
            case 0:
                break;
            case 1:
                r.setValue(ColumnID::size, CellValue::real(double(pick(90)) + 0.5));
                break;
            case 2:
                r.setValue(ColumnID::size, CellValue::text(std::to_string(pick(90))));
                break;
            default:
                r.setValue(ColumnID::size, CellValue::integer(pick(100000)));
        }
        out.push_back(std::move(r));
    }
    return out;
}

class KindFolderMatchesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        indexed =
            FileStore::open(folder.file("Library.sqlite"), testing::listIndexingOptions(true));
        counted =
            FileStore::open(folder.file("Library.sqlite"), testing::listIndexingOptions(false));
        const std::vector<FileRecord> records = mixedRecords();
        withIndex = testing::writeList(indexed, records);
        without = testing::writeList(counted, records);
        ASSERT_TRUE(indexed->lists().info(withIndex).isIndexed);
        ASSERT_FALSE(counted->lists().info(without).isIndexed);
    }

    static std::vector<Seen> seen(FileStore& store, ViewSpec view, ListID list) {
        view.list = list;
        std::vector<Seen> out;
        for (const FolderMatch& m : store.views().folderMatches(view))
            out.emplace_back(m.folder.path.bytes(), m.directMatches, m.totalMatches,
                             m.totalMatchedBytes);
        return out;
    }

    // Every filter of the table gives the same matches on both lists.
    void expectSameMatches(const std::string& when) {
        const std::vector<std::vector<FileKind>> filters = {
            {FileKind::audio},
            {FileKind::image, FileKind::video},
            {FileKind::text, FileKind::application, FileKind::image},
            {FileKind::pdf},
            {FileKind::other},
            {FileKind::folder},
        };
        for (const std::vector<FileKind>& kinds : filters) {
            for (bool folderRows : {true, false}) {
                // A group of the one kind test selects by kind alone too.
                for (bool grouped : {false, true}) {
                    ViewSpec view = testing::viewOf(without);
                    view.filter = grouped ? QueryFilter::andOf({QueryFilter::kind(kinds)})
                                          : QueryFilter::kind(kinds);
                    view.includeFolderRows = folderRows;
                    const std::vector<Seen> expected = seen(*counted, view, without);
                    EXPECT_EQ(seen(*indexed, view, withIndex), expected)
                        << when << ": kinds " << kinds.size() << " from "
                        << int(rawValue(kinds.front())) << ", folder rows " << folderRows
                        << ", grouped " << grouped;
                }
            }
        }
    }

    // The same statement on both lists' rows (":lo" and ":hi" their bounds).
    void onBothLists(const std::string& sql) {
        for (ListID list : {withIndex, without}) {
            std::string text = sql;
            for (auto [name, value] : {std::pair{":lo", list.firstMemberRawValue()},
                                       std::pair{":hi", list.lastMemberRawValue()}})
                for (size_t at; (at = text.find(name)) != std::string::npos;)
                    text.replace(at, 3, std::to_string(value));
            indexed->performWrite([&](db::Connection& c) { c.execute(text); });
        }
    }

    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> indexed, counted;
    ListID withIndex, without;
};

TEST_F(KindFolderMatchesTest, SameAsCountingTheRows) {
    expectSameMatches("as written");
    // Nothing of the kind: no folder.
    ViewSpec view = testing::viewOf(withIndex);
    view.filter = QueryFilter::kind({FileKind::pdf});
    EXPECT_TRUE(indexed->views().folderMatches(view).empty());
}

TEST_F(KindFolderMatchesTest, FollowRemovalAndRestoration) {
    std::vector<RowID> rows, others;
    for (uint32_t record : {3u, 17u, 18u, 40u, 41u, 42u, 199u, 350u, 599u}) {
        rows.emplace_back(withIndex, record);
        others.emplace_back(without, record);
    }
    RemovedRows removed = indexed->lists().captureRemovedRows(rows);
    RemovedRows removedToo = counted->lists().captureRemovedRows(others);
    expectSameMatches("after removal");
    indexed->lists().restoreRemovedRows(removed);
    counted->lists().restoreRemovedRows(removedToo);
    expectSameMatches("after restoration");
}

TEST_F(KindFolderMatchesTest, RowsOutOfStepWithTheTotalsAreCounted) {
    const std::vector<std::pair<std::string, std::string>> changes = {
        {"a row's kind changed under the totals",
         "UPDATE file SET kind = 3 WHERE id = :lo + 5 OR id = :lo + 6"},
        {"a folder row of a filtered kind",
         "UPDATE file SET kind = 3 WHERE id = (SELECT min(id) FROM file WHERE id BETWEEN :lo "
         "AND :hi AND flags & 4 <> 0)"},
        {"a kind stored as a real", "UPDATE file SET kind = 3.5 WHERE id = :lo + 7"},
        {"a row without a folder", "UPDATE file SET folder_id = NULL WHERE id = :lo + 8"},
        {"totals from before kinds were kept",
         "UPDATE folder SET kind_totals = NULL WHERE id = :lo"},
        {"totals that do not add up", "UPDATE folder SET total_files = total_files + 1"},
    };
    for (const auto& [what, sql] : changes) {
        onBothLists(sql);
        expectSameMatches(what);
    }
}

// A view selects by kind alone when its filter is a test of known kinds
// (image to pdf), alone or as the one member of a group, unscoped and
// without a name search: read from the view, whatever SQL it compiles to.
TEST(KindsOnlyFilter, ReadFromTheView) {
    using K = FileKind;
    const QueryFilter images = QueryFilter::kind({K::image, K::pdf});
    struct Case {
        const char* name;
        std::optional<QueryFilter> filter;
        std::vector<FileKind> kinds;  // empty: not by kind alone
        bool scoped = false;
        bool searched = false;
    };
    const std::vector<Case> cases = {
        {"kinds", images, {K::image, K::pdf}},
        {"one kind", QueryFilter::kind({K::audio}), {K::audio}},
        {"all of one test", QueryFilter::andOf({images}), {K::image, K::pdf}},
        {"any of one test", QueryFilter::orOf({QueryFilter::andOf({images})}), {K::image, K::pdf}},
        {"no filter", std::nullopt, {}},
        {"no kinds", QueryFilter::kind({}), {}},
        {"other files", QueryFilter::kind({K::image, K::other}), {}},
        {"folders", QueryFilter::kind({K::folder}), {}},
        {"two tests", QueryFilter::andOf({images, QueryFilter::kind({K::image})}), {}},
        {"not", QueryFilter::notOf(images), {}},
        {"extensions", QueryFilter::extensions({"jpg"}), {}},
        {"scoped", images, {}, true},
        {"searched", images, {}, false, true},
    };
    for (const Case& c : cases) {
        ViewSpec view;
        view.list = ListID(1);
        view.filter = c.filter;
        if (c.scoped) view.scope = FolderID(view.list, 1);
        if (c.searched) view.nameSearch = "\"a\"*";
        const std::optional<KindSet> kinds = kindsOnlyFilter(view);
        EXPECT_EQ(kinds.has_value(), !c.kinds.empty()) << c.name;
        if (!kinds) continue;
        KindSet expected{};
        for (FileKind k : c.kinds) expected[size_t(rawValue(k))] = true;
        EXPECT_EQ(*kinds, expected) << c.name;
        view.includeFolderRows = false;
        EXPECT_EQ(kindsOnlyFilter(view), kinds) << c.name << " without folder rows";
    }
}

}  // namespace
}  // namespace kel
