// Cancelling a view read stops it at once: its statements, its residual
// tests (kel_leaf, regular expressions included) and its in-memory sorts
// end with CancellationError, never with a partial result.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "store/db/DatabasePool.h"
#include "store/views/RecordStream.h"
#include "store/views/SortedRows.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Cancels `source` after `delay` on a thread of its own.
std::future<void> cancelLater(const CancellationSource& source, std::chrono::milliseconds delay) {
    return std::async(std::launch::async, [source, delay] {
        std::this_thread::sleep_for(delay);
        source.cancel();
    });
}

TEST(ConnectionCancellation, AnEndlessStatementEndsWithTheCancellation) {
    testing::TemporaryFolder folder;
    db::DatabasePool pool(folder.file("x.sqlite"), db::PoolConfiguration{});
    CancellationSource source;
    auto canceller = cancelLater(source, 100ms);
    bool finished = false;
    EXPECT_THROW(pool.read([&](db::Connection& c) {
        return c.withCancellation(source.token(), [&] {
            // Never ends by itself.
            c.fetchValue<int64_t>(
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                "SELECT count(*) FROM n");
            finished = true;
        });
    }),
                 CancellationError);
    canceller.wait();
    EXPECT_FALSE(finished);
    // The connection goes back to the pool without the cancellation.
    EXPECT_EQ(pool.read([](db::Connection& c) {
        return c.fetchValue<int64_t>(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
            "SELECT count(*) FROM n");
    }),
              100000);
}

TEST(ConnectionCancellation, AnAlreadyCancelledTokenRunsNothing) {
    testing::TemporaryFolder folder;
    db::DatabasePool pool(folder.file("x.sqlite"), db::PoolConfiguration{});
    CancellationSource source;
    source.cancel();
    bool ran = false;
    EXPECT_THROW(pool.read([&](db::Connection& c) {
        return c.withCancellation(source.token(), [&] { ran = true; });
    }),
                 CancellationError);
    EXPECT_FALSE(ran);
}

TEST(SortedRowsCancellation, ACheckpointThatThrowsStopsTheSort) {
    testing::TemporaryFolder folder;
    db::DatabasePool pool(folder.file("x.sqlite"), db::PoolConfiguration{});
    pool.read([](db::Connection& c) {
        SortedRows rows({{false, true}});
        db::Statement s = c.prepare(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 50000) "
            "SELECT x, (x * 7919) % 50021 FROM n");
        while (s.step()) rows.add(s.row());
        int checkpoints = 0;
        std::vector<RowID> out;
        rows.appendSorted(out, [&] { ++checkpoints; });
        EXPECT_EQ(out.size(), 50000u);
        EXPECT_GT(checkpoints, 10);
        std::vector<RowID> stopped;
        EXPECT_THROW(rows.appendSorted(stopped, [] { throw CancellationError(); }),
                     CancellationError);
        EXPECT_TRUE(stopped.empty());
    });
}

// A list whose names make the pattern below take its whole time limit on
// every row: a view filtered by it runs for many seconds (until the view's
// budget for the pattern ends it with RegexBudgetExceeded).
class ViewCancellationTest : public testing::ViewStoreTest {
  protected:
    void SetUp() override {
        ViewStoreTest::SetUp();
        std::vector<FileRecord> records;
        for (int64_t i = 1; i <= 400; ++i)
            records.push_back(testing::fileRecord(
                i, "/r/" + std::string(40, 'a') + "!" + std::to_string(i), "/r", i));
        list = testing::writeList(store, records);
        view = testing::viewOf(list);
        view.filter =
            testing::test(ColumnID::name, QueryOperator::regex, QueryValue::text("(a+)+$"));
        view.sort = {QuerySort{ColumnID::size, false}};
    }

    // Runs `read` with a token cancelled 200 ms in; true when it ended by
    // the cancellation, false when it finished or failed otherwise.
    template <class F>
    bool endsByCancellation(F read) {
        CancellationSource source;
        auto canceller = cancelLater(source, 200ms);
        const Clock::time_point start = Clock::now();
        bool cancelled = false;
        try {
            read(source.token());
            ADD_FAILURE() << "the view finished";
        } catch (const CancellationError&) {
            cancelled = true;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the view ended otherwise: " << e.what();
        }
        canceller.wait();
        // Far below what the view would take (the pattern's budget alone is
        // ten seconds); not a measure of the delay.
        EXPECT_LT(Clock::now() - start, 8s);
        return cancelled;
    }

    ListID list;
    ViewSpec view;
};

// Every read over a view's rows stops when told.
TEST_F(ViewCancellationTest, EveryReadOfAView) {
    const std::pair<const char*, std::function<void(const CancellationToken&)>> reads[] = {
        {"rows", [&](const CancellationToken& t) { store->views().viewIDs(view, t); }},
        {"totals", [&](const CancellationToken& t) { store->views().viewTotals(view, t); }},
        {"kind counts", [&](const CancellationToken& t) { store->views().kindCounts(view, t); }},
        {"folder matches",
         [&](const CancellationToken& t) { store->views().folderMatches(view, t); }},
        {"duplicate candidates",
         [&](const CancellationToken& t) { store->views().duplicateSizeCandidates(view, {}, t); }},
    };
    for (const auto& [name, read] : reads) EXPECT_TRUE(endsByCancellation(read)) << name;
}

TEST_F(ViewCancellationTest, ALargeListEvaluatedInAdvance) {
    // Past the threshold the tests are evaluated over the whole list on
    // worker threads before the query runs.
    auto options = testing::testOptions();
    options.predicatePrecomputeThreshold = 1;
    store.reset();
    store = FileStore::open(folder.file("Library.sqlite"), options);
    EXPECT_TRUE(
        endsByCancellation([&](const CancellationToken& t) { store->views().viewIDs(view, t); }));
}

TEST_F(ViewCancellationTest, EndingAViewsRecordStreamStopsItsRead) {
    std::unique_ptr<RecordStream> stream = store->views().viewRecordStream(view, 10);
    std::this_thread::sleep_for(200ms);
    const Clock::time_point start = Clock::now();
    stream->cancel();
    stream->waitForProducer();
    // The ids' read alone would take the pattern's whole budget.
    EXPECT_LT(Clock::now() - start, 8s);
    EXPECT_FALSE(stream->next());
}

TEST_F(ViewCancellationTest, AViewWithoutCancellationStillAnswers) {
    ViewSpec plain = testing::viewOf(list);
    plain.sort = {QuerySort{ColumnID::size, false}};
    CancellationSource source;
    std::vector<RowID> ids = store->views().viewIDs(plain, source.token());
    ASSERT_EQ(ids.size(), 400u);
    EXPECT_EQ(ids.front().record(), 400u);
}

}  // namespace
}  // namespace kel
