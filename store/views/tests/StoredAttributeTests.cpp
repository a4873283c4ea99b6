// A large list's kept attributes answer the unsorted views filtered on
// kinds and sizes, and their totals, exactly as the rows do, and keep doing
// so through removals, restores and new name keys; chunks that no longer
// match the list's count are not read, rows that don't fit keep nothing,
// and deleting the list forgets them.
#include <gtest/gtest.h>

#include <random>

#include "model/Calendar.h"
#include "store/types/RemovedRows.h"
#include "store/views/AttributeViews.h"
#include "store/views/StoredAttributes.h"
#include "store/views/ViewOrder.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

// Rows with folder rows, equal, negative and missing sizes, and several
// kinds; `realSize` puts one size stored as a real among them.
std::vector<FileRecord> records(bool realSize = false) {
    // A fixed seed, and a plain modulo below instead of a standard distribution, give the same
    // rows with each standard library: the output of mt19937 is specified, that of the
    // distributions is not.
    std::mt19937 random(11);
    const FileKind kinds[] = {FileKind::image, FileKind::video, FileKind::text, FileKind::other};
    std::vector<FileRecord> out;
    for (int i = 1; i <= 600; ++i) {
        const std::string path = "/r/d" + std::to_string(i % 4) + "/f" + std::to_string(i);
        // Makes 12 folder rows: 50, 100 and so on up to 600. The removal test relies on row 50
        // being one of them.
        if (i % 50 == 0) {
            out.push_back(testing::folderRecord(i, path, "/r"));
            continue;
        }
        std::optional<int64_t> size;
        // Sizes run from -2 to 17, so "less than 0" and "at least 17" both have candidates. The
        // cast comes before the subtraction because the generator is unsigned and 0 - 2 could
        // wrap.
        if (i % 9 != 0) size = int64_t(random() % 20) - 2;
        FileRecord r = testing::fileRecord(i, path, "/r", size, kinds[random() % 4]);
        // Row 301 is neither a folder row nor a multiple of 9, so this replaces an integer size
        // that the row would otherwise have.
        if (realSize && i == 301) r.setValue(ColumnID::size, CellValue::real(4.5));
        out.push_back(std::move(r));
    }
    return out;
}

// Builds a size predicate; upper is given for between, as in 3 to 9, and left out for the
// operators with one operand.
QueryFilter size(QueryOperator op, int64_t value, std::optional<int64_t> upper = std::nullopt) {
    return QueryFilter::predicate(
        ColumnID::size, op, QueryValue::integer(value),
        upper ? std::optional(QueryValue::integer(*upper)) : std::nullopt);
}

// Opens a store and writes the 600 rows before each test. The tests then compare two paths to the
// same answer: the attributes kept in list_attr_chunk and SQL over the rows.
class StoredAttributeTest : public ::testing::Test {
  protected:
    // Replaces both store and list, so a test can call it again with another file name to start
    // from different rows.
    void open(bool realSize = false, const std::string& name = "Library.sqlite") {
        store = FileStore::open(folder.file(name), testing::listIndexingOptions(true));
        list = testing::writeList(store, records(realSize));
    }
    void SetUp() override { open(); }

    // The views the kept attributes answer, with and without folder rows.
    std::vector<ViewSpec> views() const {
        // Ten filters, doubled below into 20 views. Each one has to match some row, because
        // expectKeptAnswersMatch rejects empty results. The first must stay a plain kind filter,
        // since other tests take views().front() and vary it.
        const std::vector<QueryFilter> filters = {
            QueryFilter::kind({FileKind::image}),
            QueryFilter::kind({FileKind::video, FileKind::folder}),
            QueryFilter::andOf({QueryFilter::kind({FileKind::image}), size(QueryOperator::gt, 10)}),
            size(QueryOperator::equals, 5),
            size(QueryOperator::notEquals, 5),
            size(QueryOperator::lt, 0),
            size(QueryOperator::lte, 3),
            size(QueryOperator::gte, 17),
            size(QueryOperator::between, 3, 9),
            QueryFilter::andOf({size(QueryOperator::gte, 2), size(QueryOperator::lte, 12),
                                QueryFilter::kind({FileKind::text, FileKind::other})}),
        };
        std::vector<ViewSpec> out;
        for (const QueryFilter& filter : filters)
            for (bool folderRows : {true, false}) {
                ViewSpec v = testing::viewOf(list);
                v.filter = filter;
                v.includeFolderRows = folderRows;
                out.push_back(v);
            }
        return out;
    }

    // The totals SQL sums from the rows.
    static ViewTotals summedTotals(db::Connection& c, const ViewSQL& sql) {
        // total() rather than sum(), so that a view without matching rows gives 0.0 instead of
        // NULL. In SQLite & binds tighter than <>, so the test reads (flags & 4) <> 0; sizes are
        // added up just for rows without that flag.
        db::Statement s = sql.select(
            c, "count(*), total(flags & 4 <> 0), total(CASE WHEN flags & 4 = 0 THEN c_size END)");
        // An aggregate without GROUP BY yields one row even when nothing matches.
        EXPECT_TRUE(s.step());
        return {s.row().int64(0), int64_t(s.row().real(1)), int64_t(s.row().real(2))};
    }

    // Every view read from the kept attributes equals the one computed from
    // the rows; the number of views they answered.
    int expectKeptAnswersMatch(const std::string& when) {
        // Callers have to compare this count with the number of views they expect: a view the
        // attributes don't answer is skipped without failing.
        int answered = 0;
        store->performRead([&](db::Connection& c) {
            for (const ViewSpec& view : views()) {
                const ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
                std::optional<std::vector<RowID>> kept = attributeOrderedIDs(c, view, sql);
                std::optional<ViewTotals> totals = attributeTotals(c, view, sql);
                // Order and totals must be answered together or not at all for these views.
                EXPECT_EQ(kept.has_value(), totals.has_value()) << when;
                if (!kept || !totals) continue;
                ++answered;
                const std::vector<RowID> computed = sqlOrderedIDs(c, view, sql);
                EXPECT_EQ(testing::recordNumbers(*kept), testing::recordNumbers(computed))
                    << when << ": view " << answered;
                EXPECT_EQ(*totals, summedTotals(c, sql)) << when << ": view " << answered;
                // Two empty results would agree without proving anything.
                EXPECT_FALSE(computed.empty()) << when << ": view " << answered;
            }
        });
        return answered;
    }

    // Counts the chunks of the whole store, which is enough because each store here holds a single
    // list.
    int64_t chunkRows() {
        return store->performRead([](db::Connection& c) {
            return c.fetchValue<int64_t>("SELECT count(*) FROM list_attr_chunk");
        });
    }

    // Declared before store, so it is destroyed after it, and the database is closed before its
    // folder goes away.
    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
    ListID list;
};

TEST_F(StoredAttributeTest, AnswersThroughRemovalsRestoresAndNewNameKeys) {
    const int all = int(views().size());
    EXPECT_EQ(expectKeptAnswersMatch("finished"), all);

    // A few rows, a folder row and the first and last among them.
    const std::vector<RowID> few = {RowID(list, 1), RowID(list, 50), RowID(list, 77),
                                    RowID(list, 600)};
    // Capturing also removes the rows; the returned value is what restoring them needs.
    RemovedRows removed = store->lists().captureRemovedRows(few);
    EXPECT_EQ(expectKeptAnswersMatch("few removed"), all);
    store->lists().restoreRemovedRows(removed);
    EXPECT_EQ(expectKeptAnswersMatch("restored"), all);

    // Many rows, then every row: the views stay right, kept or not.
    std::vector<RowID> many;
    // Takes rows 1, 4, 7 and so on up to 598, 200 of the 600.
    for (uint32_t record = 1; record <= 600; record += 3) many.emplace_back(list, record);
    RemovedRows manyRemoved = store->lists().captureRemovedRows(many);
    EXPECT_EQ(expectKeptAnswersMatch("many removed"), all);
    // The name keys change while the 200 rows are away, so the restore below brings back rows
    // captured before the new keys.
    store->rebuildNameKeys(list, NameSortKey::Kind::v2);
    EXPECT_EQ(expectKeptAnswersMatch("new name keys"), all);
    store->lists().restoreRemovedRows(manyRemoved);
    EXPECT_EQ(expectKeptAnswersMatch("many restored"), all);

    std::vector<RowID> every;
    for (uint32_t record = 1; record <= 600; ++record) every.emplace_back(list, record);
    RemovedRows everyRemoved = store->lists().captureRemovedRows(every);
    // A list without rows keeps no chunk at all.
    EXPECT_EQ(chunkRows(), 0);
    store->lists().restoreRemovedRows(everyRemoved);
    // The count is ignored on purpose: after losing all its chunks the list may or may not answer
    // from them, but what it answers must match.
    expectKeptAnswersMatch("all restored");
}

// Each change makes the kept attributes disagree with the list or its rows, and both readers must
// then decline instead of giving a stale answer.
TEST_F(StoredAttributeTest, ChunksThatMissedAChangeAreNotRead) {
    const char* const changes[] = {
        "UPDATE list SET file_count = file_count + 1",
        "UPDATE list_attr_chunk SET records = substr(records, 5)",
        "UPDATE list_attr_chunk SET attrs = substr(attrs, 2)",
        "DELETE FROM list_attr_chunk WHERE first = (SELECT min(first) FROM list_attr_chunk)",
        // a row changed behind the store's back
        "UPDATE file SET c_size = 1000 WHERE id = (SELECT min(id) FROM file)",
        "UPDATE file SET flags = 4.5 WHERE id = (SELECT max(id) FROM file)",
    };
    for (const char* change : changes) {
        store->performWrite([&](db::Connection& c) {
            // The savepoint lets each change be tried alone against the intact list.
            c.execute("SAVEPOINT change");
            c.execute(change);
            ViewSpec view = views().front();
            const ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
            // Expectations that don't end the function, so that the rollback below is reached even
            // when one fails.
            EXPECT_FALSE(attributeOrderedIDs(c, view, sql)) << change;
            EXPECT_FALSE(attributeTotals(c, view, sql)) << change;
            // The view itself is computed from the rows.
            EXPECT_EQ(Views::orderedViewIDs(c, view, sql), sqlOrderedIDs(c, view, sql)) << change;
            // Rolling back to a savepoint leaves it open; the release that follows closes it, so
            // the next round can start a new one.
            c.execute("ROLLBACK TO change");
            c.execute("RELEASE change");
        });
    }
    // Shows that the rollbacks left nothing behind: all 20 views are answered again.
    EXPECT_EQ(expectKeptAnswersMatch("unchanged"), int(views().size()));
}

TEST_F(StoredAttributeTest, OtherViewsAreComputedFromTheRows) {
    store->performRead([&](db::Connection& c) {
        std::vector<ViewSpec> others;
        // Each variant but the last starts from a view the attributes do answer and changes one
        // thing, so a refusal is due to that change.
        ViewSpec sorted = views().front();
        sorted.sort = {QuerySort{ColumnID::size, false}};
        others.push_back(sorted);
        ViewSpec named = views().front();
        named.filter =
            QueryFilter::predicate(ColumnID::name, QueryOperator::contains, QueryValue::text("f1"));
        others.push_back(named);
        ViewSpec either = views().front();
        // Both halves are answerable alone and joined by "and"; joined by "or" they are not.
        either.filter =
            QueryFilter::orOf({QueryFilter::kind({FileKind::image}), size(QueryOperator::gt, 10)});
        others.push_back(either);
        ViewSpec unfiltered = testing::viewOf(list);
        others.push_back(unfiltered);
        for (const ViewSpec& view : others) {
            const ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
            EXPECT_FALSE(attributeOrderedIDs(c, view, sql));
            // Totals don't depend on the order: the sorted view has them.
            if (view.sort.empty())
                EXPECT_FALSE(attributeTotals(c, view, sql));
            else
                EXPECT_EQ(attributeTotals(c, view, sql), summedTotals(c, sql));
        }
    });
}

TEST_F(StoredAttributeTest, ASizeStoredAsARealKeepsNothing) {
    // Lets go of the store that SetUp opened before a second one is created in the same folder.
    store.reset();
    open(true, "Other.sqlite");
    // One real size among 600 rows is enough for the whole list to keep nothing, so none of the 20
    // views is answered.
    EXPECT_EQ(chunkRows(), 0);
    EXPECT_EQ(expectKeptAnswersMatch("not kept"), 0);
}

TEST_F(StoredAttributeTest, DeletingTheListForgetsItsAttributes) {
    // Without chunks beforehand, the zero after the deletion would prove nothing.
    ASSERT_GT(chunkRows(), 0);
    store->lists().discardList(list);
    EXPECT_EQ(chunkRows(), 0);
}

}  // namespace
}  // namespace kel
