// The children of a folder in the outline: subfolders and direct files in
// the view's order (folders by their own row's value, else by their
// totals; entries without a value last in both directions; folders-first;
// name keys, by name and by path), and only the subfolders holding matches
// when the view narrows.
#include <gtest/gtest.h>

#include "store/types/FileStoreError.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::viewOf;

FileRecord created(FileRecord r, double seconds) {
    r.setValue(ColumnID::dateCreated, CellValue::date(TimePoint::fromReferenceSeconds(seconds)));
    return r;
}

class OutlineTreeTest : public testing::ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        FileRecord b = folderRecord(4, "/r/b", "/r");
        b.setValue(ColumnID::size, CellValue::integer(3));  // its own row has a size
        list = testing::writeList(
            store,
            {folderRecord(0, "/r", "/r"), created(folderRecord(1, "/r/a", "/r"), 100),
             fileRecord(2, "/r/a/big", "/r", 500), fileRecord(3, "/r/a/x2", "/r", 10), b,
             fileRecord(5, "/r/b/deep/xfile", "/r", 1), fileRecord(6, "/r/Zeta.txt", "/r", 5),
             created(fileRecord(7, "/r/alpha.txt", "/r", 50), 200),
             fileRecord(8, "/r/Mid.txt", "/r"), fileRecord(9, "/r/c/inner", "/r", 20)});
        root = store->folders().folderAtPath(list, FilePath("/r"))->id;
    }

    // Folders by name, files by record number.
    std::vector<std::string> children(const ViewSpec& view, FolderID folder,
                                      const std::unordered_set<FolderID>* matching = nullptr) {
        std::vector<std::string> out;
        for (const TreeEntry& e : store->views().treeChildren(view, folder, matching))
            out.push_back(e.isFolder() ? e.folderNode()->name
                                       : "#" + std::to_string(e.fileRow()->record()));
        return out;
    }
    std::vector<std::string> sorted(std::vector<QuerySort> sort, bool foldersFirst) {
        ViewSpec view = viewOf(list);
        view.sort = std::move(sort);
        view.foldersFirst = foldersFirst;
        return children(view, root);
    }
    FolderID at(const std::string& path) {
        return store->folders().folderAtPath(list, FilePath(path))->id;
    }

    ListID list{0};
    FolderID root;
};

using Labels = std::vector<std::string>;

TEST_F(OutlineTreeTest, WithoutSortFoldersThenFilesByIdentifier) {
    // Folder rows (a, b) are never among the files.
    EXPECT_EQ(sorted({}, false), (Labels{"a", "b", "c", "#6", "#7", "#8"}));
    EXPECT_EQ(sorted({}, true), (Labels{"a", "b", "c", "#6", "#7", "#8"}));
    EXPECT_EQ(children(viewOf(list), at("/r/a")), (Labels{"#2", "#3"}));
    EXPECT_EQ(children(viewOf(list), at("/r/c")), (Labels{"#9"}));
}

TEST_F(OutlineTreeTest, FoldersSortByTheirOwnValueOrTheirTotals) {
    // a has no size of its own (its 510 total bytes count), b has 3, c no
    // row at all (20 total bytes).
    EXPECT_EQ(sorted({{ColumnID::size, true}}, true), (Labels{"b", "c", "a", "#6", "#7", "#8"}));
    EXPECT_EQ(sorted({{ColumnID::size, false}}, false), (Labels{"a", "#7", "c", "#6", "b", "#8"}));
    EXPECT_EQ(sorted({{ColumnID::size, true}}, false), (Labels{"b", "#6", "c", "#7", "a", "#8"}));
}

TEST_F(OutlineTreeTest, EntriesWithoutAValueComeLastBothWays) {
    EXPECT_EQ(sorted({{ColumnID::dateCreated, true}}, false),
              (Labels{"a", "#7", "b", "c", "#6", "#8"}));
    EXPECT_EQ(sorted({{ColumnID::dateCreated, false}}, false),
              (Labels{"#7", "a", "b", "c", "#6", "#8"}));
    EXPECT_EQ(sorted({{ColumnID::dateCreated, false}}, true),
              (Labels{"a", "b", "c", "#7", "#6", "#8"}));
}

TEST_F(OutlineTreeTest, NamesInterleaveByTheirKeys) {
    EXPECT_EQ(sorted({{ColumnID::name, true}}, false), (Labels{"a", "#7", "b", "c", "#8", "#6"}));
    EXPECT_EQ(sorted({{ColumnID::name, false}}, false), (Labels{"#6", "#8", "c", "b", "#7", "a"}));
    EXPECT_EQ(sorted({{ColumnID::name, true}}, true), (Labels{"a", "b", "c", "#7", "#8", "#6"}));
}

TEST_F(OutlineTreeTest, PathSortsAFoldersChildrenAsTheirNames) {
    // Raw path bytes would put "Mid.txt" and "Zeta.txt" before "a", and c,
    // which has no row and so no path value, last.
    for (bool ascending : {true, false}) {
        for (bool foldersFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(ascending) + std::to_string(foldersFirst));
            EXPECT_EQ(sorted({{ColumnID::path, ascending}}, foldersFirst),
                      sorted({{ColumnID::name, ascending}}, foldersFirst));
        }
    }
    EXPECT_EQ(sorted({{ColumnID::path, true}}, false), (Labels{"a", "#7", "b", "c", "#8", "#6"}));
}

TEST_F(OutlineTreeTest, ANarrowingViewShowsOnlyFoldersWithMatches) {
    ViewSpec view = viewOf(list);
    view.filter =
        QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text("file"));
    // The only match lies two levels below b.
    EXPECT_EQ(children(view, root), (Labels{"b"}));
    EXPECT_EQ(children(view, at("/r/b")), (Labels{"deep"}));
    EXPECT_EQ(children(view, at("/r/b/deep")), (Labels{"#5"}));
    // Matching folders the caller kept spare the count.
    const std::unordered_set<FolderID> kept{at("/r/a")};
    EXPECT_EQ(children(view, root, &kept), (Labels{"a"}));

    ViewSpec search = viewOf(list);
    search.nameSearch = ViewSpec::nameSearchFromText("alpha");
    EXPECT_EQ(children(search, root), (Labels{"#7"}));
    // A search of spaces and tabs does not narrow: every subfolder shows,
    // whatever the caller passes.
    search.nameSearch = " \t ";
    const std::unordered_set<FolderID> none;
    EXPECT_EQ(children(search, root, &none), (Labels{"a", "b", "c", "#6", "#7", "#8"}));
}

TEST_F(OutlineTreeTest, AnUnknownFolder) {
    const FolderID missing(list, 999);
    EXPECT_TRUE(store->views().treeChildren(viewOf(list), missing).empty());
    ViewSpec view = viewOf(list);
    view.filter = QueryFilter::kind({FileKind::image});
    try {
        store->views().treeChildren(view, missing);
        FAIL();
    } catch (const FileStoreError& e) {
        EXPECT_STREQ(e.what(), FileStoreError::folderNotFound(missing).what());
    }
}

}  // namespace
}  // namespace kel
