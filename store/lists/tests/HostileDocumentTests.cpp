// List documents made by someone else: very deep items, items whose cells
// claim another file, absolute and repeated item paths.
#include <gtest/gtest.h>
#include <pthread.h>

#include <exception>
#include <functional>

#include "model/ListDocument.h"
#include "model/PathBound.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::test;
using testing::viewOf;

// Builds list documents in memory, imports them and checks either the rows, folders and cells that
// came of them or the DecodingError and an unchanged number of lists. Since documentOf and item
// make the document directly, no encoded bytes are decoded here; what is exercised is the import
// itself. The deep items go through onSmallStack, which hands an exception thrown on its thread
// back to the caller, so a refusal there is caught like one thrown in place. Results are read
// through the store's views and by SQL on the list and folder tables.
KelvaneDocument documentOf(std::vector<std::string> roots,
                           std::vector<KelvaneDocument::File> files) {
    return KelvaneDocument(TimePoint::fromReferenceSeconds(700000000), "tests", std::move(roots),
                           std::nullopt, std::nullopt, std::move(files));
}

// With the default `root` of 0 the item belongs to the first of the document's roots, so "a.txt"
// in a document of "/r" means "/r/a.txt".
KelvaneDocument::File item(int64_t id, std::string path, std::optional<int64_t> root = 0) {
    KelvaneDocument::File f;
    f.id = id;
    f.root = root;
    f.path = std::move(path);
    f.kind = FileKind::text;
    f.values.set(ColumnID::size, CellValue::integer(id));
    return f;
}

using HostileDocuments = testing::ViewStoreTest;

// Runs `body` on a thread with a small stack, so that work recursing once
// per folder fails at a depth a test reaches quickly.
void onSmallStack(const std::function<void()>& body) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // 1 MiB. The size has to be in the attributes before pthread_create, which takes them up when
    // it makes the thread.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1024 * 1024), 0);
    // The start function gets a single pointer, so the body and the place for its exception travel
    // together. The struct lives in this function's frame, which stays valid because the thread is
    // joined before the function returns.
    struct Call {
        const std::function<void()>* body;
        std::exception_ptr error;
    } call{&body, nullptr};
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      auto* c = static_cast<Call*>(argument);
                      // An exception that left the start function would end the whole process, so
                      // it is kept and thrown again on the calling thread.
                      try {
                          (*c->body)();
                      } catch (...) {
                          c->error = std::current_exception();
                      }
                      return nullptr;
                  },
                  &call),
              0);
    // The join has to come before `call.error` is read: only then has the thread finished writing
    // it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // Thrown last, once the attributes are released, so that a DecodingError reaches the catch of
    // the calling test.
    if (call.error) std::rethrow_exception(call.error);
}

// Items up to the path bound import with every folder above them; a deeper
// one (by folders or by bytes) is refused before anything is written, and
// the library stays whole.
TEST_F(HostileDocuments, DeepItemsImportUpToThePathBoundAndAreRefusedBeyondIt) {
    struct Case {
        size_t folders;    // below the root "/r"
        size_t nameBytes;  // of each folder's name
        bool imported;
    };
    // "/r", the folders and "leaf.txt" are folders + 2 components.
    const std::vector<Case> cases = {
        {1000, 1, true},
        {kMaxPathComponents - 2, 1, true},
        {kMaxPathComponents - 1, 1, false},
        {4000, 1, false},
        {20000, 1, false},
        {200, 150, true},   // 30,000 bytes
        {230, 150, false},  // 34,500 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.folders) + " folders of " + std::to_string(c.nameBytes));
        const std::string name(c.nameBytes, 'd');
        std::string path;
        // Each folder adds its name and a slash: 200 folders of 150 bytes make 200 * 151 = 30,200
        // bytes, and "leaf.txt" another 8.
        for (size_t i = 0; i < c.folders; ++i) path += name + "/";
        path += "leaf.txt";
        // Counted anew for each case, because the cases that import leave their lists in the
        // store.
        const int64_t listsBefore = value<int64_t>("SELECT count(*) FROM list");
        // Stays empty when the import throws, so has_value() below tells the two outcomes apart.
        std::optional<ListID> list;
        try {
            onSmallStack([&] {
                list =
                    store->lists().importDocument(documentOf({"/r"}, {item(1, path)}), "Deep", 100);
            });
        } catch (const DecodingError& e) {
            EXPECT_FALSE(c.imported) << e.what();
            EXPECT_NE(std::string(e.what()).find(pathBoundText()), std::string::npos) << e.what();
            // Only the quoted beginning of the path, up to its first folder, is looked for, so the
            // message is free to shorten the rest.
            EXPECT_NE(std::string(e.what()).find("'/r/" + name + "/"), std::string::npos);
        }
        EXPECT_EQ(list.has_value(), c.imported);
        if (list) {
            EXPECT_EQ(store->lists().info(*list).state, KelvaneInfo::State::finished);
            // One row for each folder and one for the root "/r" itself: 1000 folders give 1001.
            // The leaf is a file and has no row here.
            EXPECT_EQ(value<int64_t>("SELECT count(*) FROM folder WHERE list_id = " +
                                     std::to_string(list->rawValue)),
                      int64_t(c.folders) + 1);
        } else {
            EXPECT_EQ(value<int64_t>("SELECT count(*) FROM list"), listsBefore);
        }
        EXPECT_EQ(value<std::string>("PRAGMA integrity_check"), "ok");
    }
}

// The item's path and its cells disagree on purpose. The path, placed below the root, decides: the
// cells that can be worked out from it are replaced, whatever the document claimed.
TEST_F(HostileDocuments, PathCellsOfAnImportedItemAgreeWithItsConfinedPath) {
    KelvaneDocument::File liar = item(1, "docs/a.txt");
    liar.values.set(ColumnID::path, CellValue::text("/etc/shadow"));
    liar.values.set(ColumnID::name, CellValue::text("shadow"));
    liar.values.set(ColumnID::location, CellValue::text("/etc"));
    liar.values.set(ColumnID::parentFolder, CellValue::text("etc"));
    liar.values.set(ColumnID::level, CellValue::integer(9));
    const ListID list = store->lists().importDocument(documentOf({"/r"}, {liar}), "Liar", 10);

    const std::vector<FileRecord> records = store->views().allRecords(list);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].url, FilePath("/r/docs/a.txt"));
    EXPECT_EQ(*records[0].values.find(ColumnID::path), CellValue::text("/r/docs/a.txt"));
    EXPECT_EQ(*records[0].values.find(ColumnID::name), CellValue::text("a.txt"));
    EXPECT_EQ(*records[0].values.find(ColumnID::location), CellValue::text("/r/docs"));
    EXPECT_EQ(*records[0].values.find(ColumnID::parentFolder), CellValue::text("docs"));
    // 2 is the number of components of "docs/a.txt" below the root, in place of the claimed 9.
    EXPECT_EQ(*records[0].values.find(ColumnID::level), CellValue::integer(2));

    ViewSpec view = viewOf(list);
    // A filter is checked as well as the records, so that a claimed name can't still be found by a
    // search while the record shows the right one.
    view.filter = test(ColumnID::path, QueryOperator::contains, QueryValue::text("shadow"));
    EXPECT_TRUE(store->views().viewIDs(view).empty());
    view.filter = test(ColumnID::name, QueryOperator::equals, QueryValue::text("a.txt"));
    EXPECT_EQ(store->views().viewIDs(view).size(), 1u);
}

// An absolute path already below its root is taken as it is, next to a relative one in the same
// document; an absolute path outside the root refuses the whole document.
TEST_F(HostileDocuments, AnAbsoluteItemPathUnderItsRootIsNotJoinedToIt) {
    const ListID list = store->lists().importDocument(
        documentOf({"/r"}, {item(1, "/r/sub/x.txt"), item(2, "y.txt")}), "Abs", 10);
    const std::vector<FileRecord> records = store->views().allRecords(list);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].url, FilePath("/r/sub/x.txt"));
    EXPECT_EQ(records[1].url, FilePath("/r/y.txt"));
    // Joining "/r" and "/r/sub/x.txt" would give "/r//r/sub/x.txt", whose folders would carry the
    // double slash looked for here.
    EXPECT_EQ(value<int64_t>("SELECT count(*) FROM folder WHERE path LIKE '%//%'"), 0);

    const int64_t lists = value<int64_t>("SELECT count(*) FROM list");
    EXPECT_THROW(
        store->lists().importDocument(documentOf({"/r"}, {item(1, "/etc/passwd")}), "Out", 10),
        DecodingError);
    EXPECT_EQ(value<int64_t>("SELECT count(*) FROM list"), lists);
}

// Items 1 to 4 spell "/r/a.txt" as a relative path, the same again, with a leading "./" and as an
// absolute path. The first one's row stays, and the later ones are dropped without an error; item
// 5 keeps its id, so nothing is renumbered.
TEST_F(HostileDocuments, ItemsWithTheSamePathMakeOneRow) {
    const ListID list = store->lists().importDocument(
        documentOf({"/r"}, {item(1, "a.txt"), item(2, "a.txt"), item(3, "./a.txt"),
                            item(4, "/r/a.txt"), item(5, "b.txt")}),
        "Twice", 10);
    const std::vector<FileRecord> records = store->views().allRecords(list);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, 1);
    EXPECT_EQ(records[1].id, 5);
}

}  // namespace
}  // namespace kel
