// The children of a wide folder of a large list, read from the list's
// index of a folder's attributes and, by name, ordered from the kept name
// order, are the rows and the order that SQLite's ORDER BY gives over the
// table; through removals, restores, new name keys and a kept order that
// no longer matches, which is not read.
#include <gtest/gtest.h>

#include <random>

#include "store/types/RemovedRows.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using Labels = std::vector<std::string>;

// 5,000 files in /r/w with repeated names (equal name keys), equal and
// missing sizes, four kinds and dates; a subfolder of it; a folder row of
// it; a few files elsewhere.
std::vector<FileRecord> wideRecords() {
    std::mt19937 random(11);
    const char* const names[] = {"a", "B", "file2", "file10", "Zeta", "é", "ß"};
    const FileKind kinds[] = {FileKind::image, FileKind::audio, FileKind::text, FileKind::other};
    std::vector<FileRecord> out;
    out.push_back(testing::folderRecord(1, "/r/w/sub", "/r"));
    out.push_back(testing::fileRecord(2, "/r/w/sub/inner", "/r", 3));
    out.push_back(testing::fileRecord(3, "/r/other", "/r", 4));
    for (int i = 4; i < 5004; ++i) {
        const std::string name = std::string(names[random() % 7]) + std::to_string(random() % 40);
        FileRecord r = testing::fileRecord(
            i, "/r/w/" + name + "/" + std::to_string(i), "/r",
            i % 9 == 0 ? std::nullopt : std::optional<int64_t>(int64_t(random() % 100)),
            kinds[random() % 4]);
        r.url = FilePath("/r/w/" + std::to_string(i));
        r.setValue(ColumnID::name, CellValue::text(name));
        r.setValue(ColumnID::date,
                   CellValue::date(TimePoint::fromReferenceSeconds(double(random() % 50) + 0.5)));
        out.push_back(std::move(r));
    }
    return out;
}

class WideFolderChildrenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store = FileStore::open(folder.file("Library.sqlite"), testing::listIndexingOptions(true));
        list = testing::writeList(store, wideRecords());
        wide = store->folders().folderAtPath(list, FilePath("/r/w"))->id;
    }

    struct Case {
        const char* what;
        std::vector<QuerySort> sort;
        bool foldersFirst = false;
        std::optional<QueryFilter> filter;
        // The files' ORDER BY, and whether the subfolder comes first.
        const char* orderBy;
        bool subfolderFirst = true;
    };

    static std::vector<Case> cases() {
        const QueryFilter images = QueryFilter::kind({FileKind::image});
        return {
            {"unsorted", {}, false, std::nullopt, "id"},
            {"by name, folders first",
             {{ColumnID::name, true}},
             true,
             std::nullopt,
             "name_key, id"},
            {"by path, folders first",
             {{ColumnID::path, true}},
             true,
             std::nullopt,
             "name_key, id"},
            // The subfolder holds no image: a narrowing view leaves it out.
            {"images by name, folders first",
             {{ColumnID::name, true}},
             true,
             images,
             "name_key, id",
             false},
            {"by size largest first, folders first",
             {{ColumnID::size, false}},
             true,
             std::nullopt,
             "c_size IS NULL, c_size DESC, id"},
            {"by size, folders first",
             {{ColumnID::size, true}},
             true,
             std::nullopt,
             "c_size IS NULL, c_size, id"},
            {"images by date newest first",
             {{ColumnID::date, false}},
             true,
             images,
             "c_date IS NULL, c_date DESC, id",
             false},
        };
    }

    // Files by record number, the folder by name.
    Labels children(const Case& c) {
        ViewSpec view = testing::viewOf(list);
        view.sort = c.sort;
        view.foldersFirst = c.foldersFirst;
        view.filter = c.filter;
        Labels out;
        for (const TreeEntry& e : store->views().treeChildren(view, wide))
            out.push_back(e.isFolder() ? e.folderNode()->name
                                       : "#" + std::to_string(e.fileRow()->record()));
        return out;
    }

    Labels expected(const Case& c) {
        Labels out;
        if (c.subfolderFirst) out.push_back("sub");
        std::string condition =
            "folder_id = " + std::to_string(wide.rawValue) + " AND flags & 4 = 0";
        if (c.filter) condition += " AND kind = " + std::to_string(int(FileKind::image));
        store->performRead([&](db::Connection& db) {
            db::Statement s =
                db.prepare("SELECT id FROM file WHERE " + condition + " ORDER BY " + c.orderBy);
            while (s.step()) out.push_back("#" + std::to_string(RowID(s.row().int64(0)).record()));
        });
        return out;
    }

    void expectChildrenAsSQLOrdersThem(const std::string& when) {
        for (const Case& c : cases()) EXPECT_EQ(children(c), expected(c)) << when << ": " << c.what;
    }

    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
    ListID list{0};
    FolderID wide;
};

TEST_F(WideFolderChildrenTest, AsSQLOrdersThemThroughRemovalsRestoresAndNewNameKeys) {
    expectChildrenAsSQLOrdersThem("finished");

    const std::vector<RowID> few = {RowID(list, 5), RowID(list, 77), RowID(list, 4999)};
    RemovedRows removed = store->lists().captureRemovedRows(few);
    expectChildrenAsSQLOrdersThem("few removed");
    store->lists().restoreRemovedRows(removed);
    expectChildrenAsSQLOrdersThem("restored");

    // More than an eighth of the list (the kept orders are written again),
    // leaving the folder wide.
    std::vector<RowID> many;
    for (uint32_t record = 10; record < 5004; record += 7) many.emplace_back(list, record);
    store->lists().removeRecords(many);
    expectChildrenAsSQLOrdersThem("many removed");

    store->rebuildNameKeys(list, NameSortKey::Kind::v2);
    expectChildrenAsSQLOrdersThem("new name keys");
}

TEST_F(WideFolderChildrenTest, AKeptNameOrderThatNoLongerMatchesIsNotRead) {
    const char* const changes[] = {
        // A row missing from the kept name order.
        "UPDATE list_view_order SET records = substr(records, 5) WHERE sort = 2",
        // The counts made to agree with the shortened order: the row it
        // lacks still keeps it from ordering a folder holding that row.
        "UPDATE list SET file_count = file_count - 1",
        "DELETE FROM list_view_order",
    };
    for (const char* change : changes) {
        store->performWrite([&](db::Connection& c) { c.execute(change); });
        expectChildrenAsSQLOrdersThem(change);
    }
}

TEST_F(WideFolderChildrenTest, WithoutTheListsIndexesTheSameChildren) {
    store->performWrite([&](db::Connection& c) {
        db::Statement s = c.prepare(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'file\\_%\\_L%' "
            "ESCAPE '\\'");
        std::vector<std::string> names;
        while (s.step()) names.push_back(s.row().text(0));
        ASSERT_FALSE(names.empty());
        for (const std::string& name : names) c.execute("DROP INDEX " + name);
    });
    expectChildrenAsSQLOrdersThem("without indexes");
}

}  // namespace
}  // namespace kel
