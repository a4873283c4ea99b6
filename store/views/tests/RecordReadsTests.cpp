// Records read back from the library: every column with its storage class,
// projections, the URL, root and identity rules, the walks by view and by
// identifier, whole-record reads and the page reader.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/PageReader.h"
#include "store/views/RecordReads.h"
#include "store/views/ViewSQL.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::folderRecord;
using testing::viewOf;

// The storage class a cell is written with in a column of `type`.
std::string expectedStorage(const CellValue& cell, ColumnValueType type) {
    // A cell whose case fits the column is stored natively. One that would be mistaken for the
    // column's own type goes into a blob, which keeps its case: booleans are stored as integers,
    // so an integer in a boolean column must be a blob, and dates are stored as reals, so a real
    // in a date column must be one too.
    switch (cell.kind()) {
        case CellValue::Case::text:
            return "text";
        case CellValue::Case::integer:
            return type == ColumnValueType::boolean ? "blob" : "integer";
        case CellValue::Case::real: {
            double d = *cell.doubleValue();
            // Some reals need the blob in a decimal column as well: SQLite turns a NaN into NULL
            // and does not keep the sign of negative zero. Since -0.0 == 0 holds, only the sign
            // bit tells the two zeros apart.
            bool tagged =
                type == ColumnValueType::date || !std::isfinite(d) || (std::signbit(d) && d == 0);
            return tagged ? "blob" : "real";
        }
        case CellValue::Case::date:
            return type == ColumnValueType::date ? "real" : "blob";
        case CellValue::Case::boolean:
            return type == ColumnValueType::boolean ? "integer" : "blob";
    }
    return "";
}

// A record with a cell in every column, of every kind in turn, so that most
// columns hold a case their type does not expect.
FileRecord everyColumnRecord(int64_t id) {
    // The cell's case depends on the column's index modulo 5, not on the column's type. The
    // record's own fields are set before the loop, whose variable id hides the parameter of the
    // same name.
    FileRecord r;
    r.id = id;
    r.url = FilePath("/r/dir/ça va.txt");
    r.scanRoot = FilePath("/r");
    r.kind = FileKind::text;
    r.isPackage = true;
    r.issues = RecordIssues{7};  // every flag
    // The first number is 2^63, one more than SQLite's signed 64-bit integer can hold as a
    // positive value, so it must survive the change of sign on the way in and out.
    r.identity = FileIdentity{uint64_t(1) << 63, "5E1F-UUID", true};
    for (ColumnID id : ColumnRegistry::allColumns()) {
        size_t i = index(id);
        switch (i % 5) {
            case 0:
                r.setValue(id, CellValue::text("text " + std::to_string(i)));
                break;
            case 1:
                // From index 6 on the product no longer fits 32 bits (-6000000042), so a narrowed
                // read would be noticed.
                r.setValue(id, CellValue::integer(-int64_t(i) * 1000000007));
                break;
            case 2:
                // Index 2 gives negative infinity, index 7 gives 2.5 and index 12 gives negative
                // zero, so both the native and the blob form of a real are used.
                r.setValue(id, CellValue::real(i % 3 == 0 ? -0.0 : i % 3 == 1 ? 2.5 : -INFINITY));
                break;
            case 3:
                // The quarter second is exact in binary, so the date can be compared for equality
                // after the round trip.
                r.setValue(
                    id, CellValue::date(TimePoint::fromReferenceSeconds(double(i) * 1e6 + 0.25)));
                break;
            case 4:
                r.setValue(id, CellValue::boolean(i % 2 == 0));
                break;
        }
    }
    // These two replace whatever the loop put there, so that the name and path cells agree with
    // the record's url.
    r.setValue(ColumnID::name, CellValue::text("ça va.txt"));
    r.setValue(ColumnID::path, CellValue::text("/r/dir/ça va.txt"));
    return r;
}

// Adds direct SQL updates of single rows to the store fixture, so a test can put a row into a
// state that it does not get by writing a list.
class RecordReadsTest : public testing::ViewStoreTest {
  protected:
    // The table's id column holds the whole RowID, list and record number together, so this clause
    // picks one row of one list.
    std::string rowSQL(RowID id) { return " WHERE id = " + std::to_string(id.rawValue); }
    // The assignments go into the statement as they are: several may be joined with commas, and
    // text values need their own SQL quotes.
    void updateRow(RowID id, const std::string& assignments) {
        execute("UPDATE file SET " + assignments + rowSQL(id));
    }
};

// Checks first how each cell is stored, then that every way of reading gives the same records:
// single, by ids, whole list, page reader, projection onto all columns, and the walk over a view.
// The second record has few cells, so absent cells must come back absent.
TEST_F(RecordReadsTest, EveryColumnComesBackWithItsStorageClass) {
    FileRecord written = everyColumnRecord(7);
    FileRecord plain = fileRecord(8, "/r/dir/plain", "/r", 3);
    ListID list = testing::writeList(store, {written, plain});
    const RowID row(list, 7);
    for (ColumnID id : ColumnRegistry::allColumns()) {
        // SQLite's typeof gives the class of the stored value, not the declared type of the
        // column, which is what expectedStorage() predicts. Its cell argument can be dereferenced
        // because everyColumnRecord() fills every column.
        std::string stored = value<std::string>("SELECT typeof(c_" + std::string(rawValue(id)) +
                                                ") FROM file" + rowSQL(row));
        EXPECT_EQ(stored, expectedStorage(*written.value(id), ColumnRegistry::valueType(id)))
            << rawValue(id);
    }
    const std::vector<FileRecord> both = {written, plain};
    EXPECT_EQ(store->views().record(row), written);
    EXPECT_EQ(store->views().records(std::vector<RowID>{row, RowID(list, 8)}), both);
    EXPECT_EQ(store->views().allRecords(list), both);
    EXPECT_EQ(store->views().makePageReader()->records(std::vector<RowID>{row}),
              std::vector{written});

    std::vector<ColumnID> all(ColumnRegistry::allColumns().begin(),
                              ColumnRegistry::allColumns().end());
    EXPECT_EQ(store->views().recordsWithColumns(std::vector<RowID>{row, RowID(list, 8)}, all),
              both);
    std::vector<FileRecord> walked;
    // The callback receives each record as an rvalue and may keep it by moving; returning true
    // asks for the next one.
    store->views().forEachRecord(viewOf(list), all, [&](FileRecord&& r) {
        walked.push_back(std::move(r));
        return true;
    });
    EXPECT_EQ(walked, both);
}

// A NaN never equals itself, so comparing whole records would fail even after a perfect round
// trip. The low bits 0x123 are a payload that tells this NaN from the usual one; for the real cell
// they must come back unchanged, while the date is only checked for still being a NaN.
TEST_F(RecordReadsTest, NotANumberKeepsItsBits) {
    const double nan = std::bit_cast<double>(uint64_t(0x7FF8000000000123));
    FileRecord r = fileRecord(1, "/r/a", "/r");
    r.setValue(ColumnID::fNumber, CellValue::real(nan));
    r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(nan)));
    ListID list = testing::writeList(store, {r});
    std::optional<FileRecord> back = store->views().record(RowID(list, 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::bit_cast<uint64_t>(*back->value(ColumnID::fNumber)->doubleValue()),
              std::bit_cast<uint64_t>(nan));
    EXPECT_TRUE(std::isnan(back->value(ColumnID::date)->dateValue()->referenceSeconds()));
}

TEST_F(RecordReadsTest, ProjectedReads) {
    // The name is asked for twice and selected once. The columns around the cells are there for
    // every projection, since url, root, kind and identity are built from them.
    RecordColumns projection({ColumnID::path, ColumnID::name, ColumnID::name});
    EXPECT_EQ(projection.selectList, "id, root, kind, flags, url, c_path, c_name, inode, vol");
    EXPECT_TRUE(projection.includesPath);
    // The path is selected even when no column is asked for, because the url may have to be
    // derived from it.
    EXPECT_EQ(RecordColumns({}).selectList, "id, root, kind, flags, url, c_path, inode, vol");

    FileRecord r = fileRecord(1, "/r/a.txt", "/r", 5);
    FileRecord noCells = fileRecord(2, "/r/b.txt", "/r", 6);
    // The record is written without name and path cells. The writer stores values for them all the
    // same, and the read must tell those from cells the record really had.
    noCells.setValue(ColumnID::name, std::nullopt);
    noCells.setValue(ColumnID::path, std::nullopt);
    ListID list = testing::writeList(store, {r, noCells});
    std::vector<FileRecord> read =
        store->views().recordsWithColumns(std::vector<RowID>{RowID(list, 1), RowID(list, 2)},
                                          {ColumnID::path, ColumnID::name, ColumnID::name});
    ASSERT_EQ(read.size(), 2u);
    FileRecord expected = r;
    // The size was not asked for, so it must be missing from the record read, while everything
    // else matches the one written.
    expected.setValue(ColumnID::size, std::nullopt);
    EXPECT_EQ(read[0], expected);
    // Cells the writer filled in are not read back as cells.
    EXPECT_TRUE(read[1].values.empty());
    EXPECT_EQ(read[1].url, FilePath("/r/b.txt"));
    // Without path among the columns, the URL still comes from the path.
    std::vector<FileRecord> sizes =
        store->views().recordsWithColumns(std::vector<RowID>{RowID(list, 1)}, {ColumnID::size});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].url, FilePath("/r/a.txt"));
    // The path was fetched to build the url but was not requested, so it does not turn up among
    // the cells.
    EXPECT_EQ(sizes[0].values.size(), 1u);
}

// Each rule is shown by altering the stored row and reading it again. The updates to row one build
// on each other, so their order matters: the url stays NULL from the first update on, and the
// later reads work from what is left.
TEST_F(RecordReadsTest, URLRootKindAndIdentityRules) {
    FileRecord elsewhere = fileRecord(2, "/r/real name", "/r");
    elsewhere.setValue(ColumnID::path, CellValue::text("/somewhere/else"));
    ListID list = testing::writeList(store, {fileRecord(1, "/r/a", "/r"), elsewhere});
    const RowID one(list, 1);
    auto read = [&](RowID id) { return *store->views().record(id); };

    // When the row has a url of its own, that wins over a path cell that says something else.
    EXPECT_EQ(read(RowID(list, 2)).url, FilePath("/r/real name"));
    // With no url the path cell is used, and flag 32 decides whether the result ends in a slash:
    // /a/b/ with it, /a/b without it. With the path gone too, the url falls back to the root
    // folder.
    updateRow(one, "url = NULL, c_path = '/a/b', flags = flags | 32");
    EXPECT_EQ(read(one).url, FilePath("/a/b/"));
    updateRow(one, "flags = flags & ~32");
    EXPECT_EQ(read(one).url, FilePath("/a/b"));
    updateRow(one, "c_path = NULL");
    EXPECT_EQ(read(one).url, FilePath("/"));
    updateRow(one, "kind = 9");
    EXPECT_EQ(read(one).kind, FileKind::other);

    // Without an inode there is no identity at all. With one, a volume number that leads to no
    // known volume leaves the volume part empty instead of dropping the identity.
    EXPECT_FALSE(read(one).identity);
    updateRow(one, "inode = 42, vol = 7");
    EXPECT_EQ(read(one).identity, (FileIdentity{42, std::nullopt, false}));

    EXPECT_EQ(read(one).scanRoot, FilePath("/r"));
    // The root column is an index, counted from zero, into the list's JSON array of roots. Index 5
    // lies past the end of the array and gives the root folder; once the array has two entries,
    // index 1 gives the second, with its closing slash kept.
    updateRow(one, "root = 5");
    EXPECT_EQ(read(one).scanRoot, FilePath("/"));
    execute("UPDATE list SET roots = '[\"file:///r\", \"file:///q/\"]' WHERE id = " +
            std::to_string(list.rawValue));
    updateRow(one, "root = 1");
    EXPECT_EQ(read(one).scanRoot, FilePath("/q/"));
}

// The walk must follow the order of the ids given, skip the one without a row and repeat the one
// given twice.
TEST_F(RecordReadsTest, WalksByIdentifier) {
    std::vector<FileRecord> records;
    for (int i = 1; i <= 1100; ++i)
        records.push_back(fileRecord(i, "/r/f" + std::to_string(i), "/r", i));
    ListID list = testing::writeList(store, records);
    std::vector<RowID> ids;
    for (int i = 1100; i >= 1; --i) ids.emplace_back(list, uint32_t(i));
    ids.insert(ids.begin() + 500, RowID(list, 5000));  // no such row
    ids.push_back(RowID(list, 1100));                  // again, in another chunk
    std::vector<int64_t> seen;
    store->views().forEachRecordByID(ids, {ColumnID::size}, [&](FileRecord&& r) {
        seen.push_back(r.id);
        EXPECT_EQ(r.value(ColumnID::size), CellValue::integer(r.id));
        return true;
    });
    // There are 1102 ids and one has no row, which leaves 1101 calls. The 1100 distinct rows fill
    // places 0 to 1099, ending with record 1, and the repeated 1100 comes last.
    ASSERT_EQ(seen.size(), 1101u);
    EXPECT_EQ(seen.front(), 1100);
    EXPECT_EQ(seen[1099], 1);
    EXPECT_EQ(seen.back(), 1100);

    int calls = 0;
    // The first call raises the counter to 1, the test 1 < 1 is false, and the walk must stop
    // there.
    store->views().forEachRecordByID(ids, {}, [&](FileRecord&&) { return ++calls < 1; });
    EXPECT_EQ(calls, 1);
    // An id given twice within a single read gives two records as well.
    EXPECT_EQ(store->views().records(std::vector<RowID>{RowID(list, 3), RowID(list, 3)}).size(),
              2u);
}

TEST_F(RecordReadsTest, WalksByView) {
    ListID list =
        testing::writeList(store, {fileRecord(1, "/r/apple", "/r"), fileRecord(2, "/r/b", "/r"),
                                   fileRecord(3, "/r/ant", "/r")});
    ViewSpec view = viewOf(list);
    view.filter =
        QueryFilter::predicate(ColumnID::name, QueryOperator::beginsWith, QueryValue::text("a"));
    view.sort = {QuerySort{ColumnID::name, false}};  // walks go in id order all the same
    std::vector<int64_t> seen;
    store->views().forEachRecord(view, {ColumnID::name}, [&](FileRecord&& r) {
        seen.push_back(r.id);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 3}));
    seen.clear();
    // Returning false ends the walk after the record just delivered.
    store->views().forEachRecord(view, {}, [&](FileRecord&& r) {
        seen.push_back(r.id);
        return false;
    });
    EXPECT_EQ(seen, std::vector<int64_t>{1});
    view.filter =
        QueryFilter::predicate(ColumnID::name, QueryOperator::beginsWith, QueryValue::text("zzz"));
    // Nothing matches, so the callback must not run; if it did, its exception would fail the test.
    store->views().forEachRecord(view, {},
                                 [&](FileRecord&&) -> bool { throw std::logic_error("no rows"); });
    // With the filter removed there are rows again, and an exception thrown by the callback must
    // reach the caller unchanged.
    EXPECT_THROW(
        {
            view.filter.reset();
            store->views().forEachRecord(
                view, {}, [&](FileRecord&&) -> bool { throw std::runtime_error("stop"); });
        },
        std::runtime_error);
}

// The records are written in the order 3, 1, 2 and must be read in id order. A missing row is an
// empty result, whereas a list that may not be read is an error.
TEST_F(RecordReadsTest, WholeListsAndMissingRows) {
    ListID list =
        testing::writeList(store, {fileRecord(3, "/r/d/x", "/r"), folderRecord(1, "/r/d", "/r"),
                                   fileRecord(2, "/r/y", "/r")});
    std::vector<int64_t> ids;
    for (const FileRecord& r : store->views().allRecords(list)) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3}));

    execute("DELETE FROM file WHERE id = " + std::to_string(RowID(list, 2).rawValue));
    EXPECT_EQ(store->views().record(RowID(list, 2)), std::nullopt);

    // Rows 1 and 3 are still in the table, so the exception comes from the list's state and not
    // from an absence of rows.
    execute("UPDATE list SET state = 3 WHERE id = " + std::to_string(list.rawValue));
    EXPECT_THROW(store->views().allRecords(list), FileStoreError);
}

// A page keeps the order of the ids it was asked for, here 3 before 1, and leaves out an id that
// has no row. One reader serves several lists.
TEST_F(RecordReadsTest, PageReader) {
    ListID first =
        testing::writeList(store, {fileRecord(1, "/r/a", "/r"), fileRecord(3, "/r/c", "/r")});
    std::shared_ptr<PageReader> reader = store->views().makePageReader();
    EXPECT_TRUE(reader->records({}).empty());
    std::vector<FileRecord> page =
        reader->records(std::vector<RowID>{RowID(first, 3), RowID(first, 1), RowID(first, 999)});
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].id, 3);
    EXPECT_EQ(page[1].id, 1);
    // Rows committed after the reader was made are seen.
    ListID second = testing::writeList(store, {fileRecord(5, "/r/e", "/r")});
    EXPECT_EQ(reader->records(std::vector<RowID>{RowID(second, 5)}).size(), 1u);

    // A library opened without patience reads at once. (Opening it for
    // writing waits for no lock, so the first store's background emptying of
    // the log after its last list, which holds the writer's lock for the cut,
    // is let finish first.)
    store->pool().waitForCheckpoints();
    FileStore::Options options = testing::testOptions();
    // This second store opens the same file while the first still has it open, and must read a row
    // that the first one wrote.
    options.busyTimeout = -1;
    auto impatient = FileStore::open(folder.file("Library.sqlite"), options);
    EXPECT_EQ(
        impatient->views().makePageReader()->records(std::vector<RowID>{RowID(first, 1)}).size(),
        1u);
}

}  // namespace
}  // namespace kel
