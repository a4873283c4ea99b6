// A large list's kept view orders answer the views of the whole list they
// stand for exactly as the orders computed from the rows, and keep doing so
// through removals (noted apart, or written again when many), restores and
// new name keys; kept orders that no longer match the list's counts are
// not read.
#include <gtest/gtest.h>

#include <random>

#include "model/Calendar.h"
#include "store/types/RemovedRows.h"
#include "store/views/StoredViewOrders.h"
#include "store/views/ViewOrder.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

// Rows with folder rows, equal sizes, sizes missing or of another storage
// class, and repeated names.
std::vector<FileRecord> storedRecords() {
    std::mt19937 random(7);
    const char* const names[] = {"a", "B", "a", "file2", "file10", "Zeta", "é", "ß"};
    std::vector<FileRecord> out;
    for (int i = 1; i <= 600; ++i) {
        const std::string name = std::string(names[random() % 8]) + std::to_string(random() % 3);
        const std::string path = "/r/d" + std::to_string(i % 4) + "/" + name + std::to_string(i);
        if (i % 50 == 0) {
            out.push_back(testing::folderRecord(i, path, "/r"));
            continue;
        }
        FileRecord r = testing::fileRecord(i, path, "/r");
        r.setValue(ColumnID::name, CellValue::text(name));
        if (i % 11 == 3)
            r.setValue(ColumnID::size, CellValue::real(double(random() % 20) + 0.5));
        else if (i % 13 == 4)
            r.setValue(ColumnID::size, CellValue::text("7"));
        else if (i % 9 != 0)
            r.setValue(ColumnID::size, CellValue::integer(int64_t(random() % 20)));
        out.push_back(std::move(r));
    }
    return out;
}

class StoredViewOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store = FileStore::open(folder.file("Library.sqlite"), testing::listIndexingOptions(true));
        list = testing::writeList(store, storedRecords());
    }

    // The views the kept orders answer.
    std::vector<ViewSpec> views() const {
        std::vector<ViewSpec> out;
        const std::vector<std::vector<QuerySort>> sorts = {
            {}, {QuerySort{ColumnID::size, false}}, {QuerySort{ColumnID::name, true}}};
        for (const auto& sort : sorts)
            for (bool folderRows : {true, false})
                for (bool foldersFirst : {false, true}) {
                    ViewSpec v = testing::viewOf(list);
                    v.sort = sort;
                    v.includeFolderRows = folderRows;
                    v.foldersFirst = foldersFirst;
                    out.push_back(v);
                }
        return out;
    }

    // Every view read from the kept orders equals the order computed from
    // the rows; false when a kept order did not answer.
    void expectKeptOrdersAnswer(const std::string& when) {
        int answered = 0;
        store->performRead([&](db::Connection& c) {
            for (const ViewSpec& view : views()) {
                const ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
                std::optional<std::vector<RowID>> kept = storedViewOrder(c, view, sql);
                if (!kept) continue;
                ++answered;
                EXPECT_EQ(testing::recordNumbers(*kept),
                          testing::recordNumbers(sqlOrderedIDs(c, view, sql)))
                    << when << ": " << view.sort.size() << view.includeFolderRows
                    << view.foldersFirst;
            }
        });
        EXPECT_EQ(answered, int(views().size())) << when;
    }

    bool keptAnswers() {
        return store->performRead([&](db::Connection& c) {
            ViewSpec view = testing::viewOf(list);
            const ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
            return storedViewOrder(c, view, sql).has_value();
        });
    }

    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
    ListID list;
};

TEST_F(StoredViewOrderTest, AnswersThroughRemovalsRestoresAndNewNameKeys) {
    expectKeptOrdersAnswer("finished");

    // A few rows, a folder row among them: noted apart.
    const std::vector<RowID> few = {RowID(list, 2), RowID(list, 50), RowID(list, 77),
                                    RowID(list, 599)};
    RemovedRows removed = store->lists().captureRemovedRows(few);
    EXPECT_EQ(store->performRead([](db::Connection& c) {
        return c.fetchValue<int64_t>("SELECT count(*) FROM list_view_removed");
    }),
              1);
    expectKeptOrdersAnswer("few removed");
    store->lists().restoreRemovedRows(removed);
    expectKeptOrdersAnswer("restored");

    // More than an eighth: the orders are written again without them.
    std::vector<RowID> many;
    for (uint32_t record = 1; record < 600; record += 3) many.emplace_back(list, record);
    store->lists().removeRecords(many);
    EXPECT_EQ(store->performRead([](db::Connection& c) {
        return c.fetchValue<int64_t>("SELECT count(*) FROM list_view_removed");
    }),
              0);
    expectKeptOrdersAnswer("many removed");

    store->rebuildNameKeys(list, NameSortKey::Kind::v2);
    expectKeptOrdersAnswer("new name keys");
}

TEST_F(StoredViewOrderTest, KeptOrdersThatMissedAChangeAreNotRead) {
    ASSERT_TRUE(keptAnswers());
    const char* const changes[] = {
        "UPDATE list SET file_count = file_count + 1",
        "UPDATE list SET folder_row_count = folder_row_count - 1",
        "UPDATE list_view_order SET records = substr(records, 5) WHERE sort = 1",
        "DELETE FROM list_view_order WHERE sort = 0",
    };
    for (const char* change : changes) {
        store->performWrite([&](db::Connection& c) {
            c.execute("SAVEPOINT change");
            c.execute(change);
            ViewSpec view = testing::viewOf(list);
            const ViewSQL sql = ViewSQL::make(c, view, Calendar::current());
            EXPECT_FALSE(storedViewOrder(c, view, sql)) << change;
            c.execute("ROLLBACK TO change");
            c.execute("RELEASE change");
        });
    }
    EXPECT_TRUE(keptAnswers());
}

TEST_F(StoredViewOrderTest, DeletingTheListForgetsItsOrders) {
    store->lists().discardList(list);
    EXPECT_EQ(store->performRead([](db::Connection& c) {
        return c.fetchValue<int64_t>("SELECT count(*) FROM list_view_order");
    }),
              0);
}

}  // namespace
}  // namespace kel
