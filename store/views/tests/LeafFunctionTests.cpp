// The kel_leaf function: the ASCII fast path, how one call decides, the
// registration around one query (and nothing left behind), and the
// precompute with its thresholds.
#include <gtest/gtest.h>

#include "model/Calendar.h"
#include "store/types/ListStates.h"
#include "store/types/StoredBytes.h"
#include "store/views/LeafFunction.h"
#include "store/views/ViewSQL.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::test;
using testing::viewOf;

// A yes or no is final, while undecided hands the value to a slower test. One byte outside
// printable ASCII in needle or value makes the result undecided, even when a match was already
// found: "a" occurs in "tab\there", but the tab keeps it open. The tilde is still accepted, the
// byte after it (\x7F) is not.
TEST(AsciiTextMatchTest, Cases) {
    struct Case {
        QueryOperator op;
        const char* needle;
        const char* value;
        bool caseSensitive;
        AsciiMatch expected;
    };
    const AsciiMatch yes = AsciiMatch::yes, no = AsciiMatch::no, open = AsciiMatch::undecided;
    // An empty needle gives no, even against an empty value. Equals stays undecided for identical
    // plain text, so this path does not settle that operator.
    const Case cases[] = {
        {QueryOperator::contains, "abc", "xABCy", false, yes},
        {QueryOperator::contains, "abc", "xABCy", true, no},
        {QueryOperator::contains, "abc", "ab", false, no},
        {QueryOperator::contains, "abc", "abç", false, open},
        {QueryOperator::contains, "é", "abc", false, open},
        {QueryOperator::contains, "a", "tab\there", false, open},
        {QueryOperator::contains, "", "abc", false, no},
        {QueryOperator::contains, "", "", false, no},
        {QueryOperator::beginsWith, "AB", "abc", false, yes},
        {QueryOperator::beginsWith, "bc", "abc", false, no},
        {QueryOperator::endsWith, "BC", "abc", false, yes},
        {QueryOperator::endsWith, "ab", "abc", false, no},
        {QueryOperator::endsWith, "abc", "abc", true, yes},
        {QueryOperator::equals, "abc", "abc", false, open},
        {QueryOperator::contains, "[", "a[b", false, yes},
        // A first byte found again after a partial match, at either end,
        // in either case; a byte outside ASCII after the match.
        {QueryOperator::contains, "4711", "IMG_44711.jpg", false, yes},
        {QueryOperator::contains, "4711", "IMG_4714711", true, yes},
        {QueryOperator::contains, "4711", "4711", false, yes},
        {QueryOperator::contains, "4711", "IMG_471.jpg", false, no},
        {QueryOperator::contains, "4711", "IMG_4711\x7F", false, open},
        {QueryOperator::contains, "Img_", "x_iMG_4", false, yes},
        {QueryOperator::contains, "g_4", "IMG_4", false, yes},
        {QueryOperator::contains, "g_4", "IMG_4", true, no},
        {QueryOperator::contains, "G_4", "img_4", true, no},
        {QueryOperator::contains, "~", "a~", false, yes},
    };
    for (const Case& c : cases)
        EXPECT_EQ(asciiTextMatch(c.op, c.needle, c.value, c.caseSensitive), c.expected)
            << c.needle << " in " << c.value;
}

// Tests build a filter with compiledFor, then either run SQL under LeafFunction::withInstalled or
// drive a LeafFunction::Context directly, which needs no registration.
class LeafFunctionTest : public testing::ViewStoreTest {
  protected:
    SQLFilter compiledFor(ListID list, const QueryFilter& filter) {
        auto root = std::make_shared<const CompiledQueryFilter::Node>(
            compileFilter(filter, TimePoint::now(), Calendar::utc()));
        // Compiling to SQL depends on the column types of this list, which are read through a
        // connection, so the list must be written before its filter is compiled.
        return store->performRead([&](db::Connection& c) {
            return SQLFilter::compile(root, list, Views::columnTypes(c, list));
        });
    }
    // Preparing is enough, as SQLite resolves function names then: an unregistered kel_leaf fails
    // before any step. Any other database error would also read as absent.
    static bool functionExists(db::Connection& c) {
        try {
            c.prepare("SELECT kel_leaf(0, 0, 'x')");
            return true;
        } catch (const db::DatabaseError&) {
            return false;
        }
    }
    // The value kel_leaf gives for (n, id, value) under `filter`.
    std::optional<int64_t> call(const SQLFilter& filter, const std::string& arguments) {
        // The statement runs inside the callback because the function exists only there. A missing
        // row and a NULL result both come back as nullopt, which equals neither 0 nor 1 in the
        // expectations.
        return store->performRead([&](db::Connection& c) {
            return LeafFunction::withInstalled(c, filter, store->options(), [&] {
                return c.fetchOne<std::optional<int64_t>>("SELECT kel_leaf(" + arguments + ")")
                    .value_or(std::nullopt);
            });
        });
    }

    // Record numbers follow the order of the names starting at 1, so names[0] is RowID(list, 1).
    // Tests rely on this when they name rows by number.
    ListID writeNames(const std::vector<std::string>& names) {
        std::vector<FileRecord> records;
        for (size_t i = 0; i < names.size(); ++i)
            records.push_back(fileRecord(int64_t(i + 1), "/r/" + names[i], "/r"));
        return testing::writeList(store, records);
    }
};

TEST_F(LeafFunctionTest, OneCall) {
    ListID list = writeNames({"a"});
    SQLFilter f =
        compiledFor(list, test(ColumnID::name, QueryOperator::contains, QueryValue::text("abc")));
    // The first argument picks one of the filter's tests by position; this filter has a single
    // test, at 0.
    EXPECT_EQ(call(f, "0, 1, 'xABCy'"), 1);
    EXPECT_EQ(call(f, "0, 1, 'ab'"), 0);
    EXPECT_EQ(call(f, "0, 1, 'xABCé'"), 1);  // decided by the data model
    EXPECT_EQ(call(f, "0, 1, 'xabçy'"), 0);
    // A NULL value gives 0 rather than NULL.
    EXPECT_EQ(call(f, "0, 1, NULL"), 0);
    // Positions outside the filter's tests, here -1 and 1, give 0 instead of an error, although
    // 'abc' would match the test at 0.
    EXPECT_EQ(call(f, "-1, 1, 'abc'"), 0);
    EXPECT_EQ(call(f, "1, 1, 'abc'"), 0);
    // A tagged cell reaches the test as the cell it encodes.
    SQLFilter regex = compiledFor(
        list, test(ColumnID::comments, QueryOperator::regex, QueryValue::text("^true$")));
    // The pattern is anchored at both ends, so a match needs the whole text of the cell to be
    // "true".
    EXPECT_EQ(call(regex, "0, 1, x'0401'"), 1);
    EXPECT_EQ(call(regex, "0, 1, x'0400'"), 0);
    EXPECT_EQ(call(regex, "0, 1, x''"), 0);
}

TEST_F(LeafFunctionTest, RegisteredForTheWorkOnly) {
    ListID list = writeNames({"a", "b"});
    SQLFilter f =
        compiledFor(list, test(ColumnID::name, QueryOperator::contains, QueryValue::text("a")));
    store->performRead([&](db::Connection& c) {
        EXPECT_FALSE(functionExists(c));
        LeafFunction::withInstalled(c, f, store->options(), [&] {
            EXPECT_TRUE(functionExists(c));
            // The text must stay identical to the one passed to cached() below, since a statement
            // cache finds its entries by their SQL.
            c.fetchOne<int64_t>("SELECT kel_leaf(0, 1, 'a')");
        });
        // A cached statement that called it does not outlive the
        // registration: taking it from the cache prepares it anew, which fails.
        EXPECT_THROW(c.cached("SELECT kel_leaf(0, 1, 'a')"), db::DatabaseError);
        // An exception from the work reaches the caller unchanged, and the check after it shows
        // that the function is removed on this path too.
        EXPECT_THROW(LeafFunction::withInstalled(c, f, store->options(),
                                                 [&] { throw std::runtime_error("work failed"); }),
                     std::runtime_error);
        EXPECT_FALSE(functionExists(c));
        // Without residual tests nothing is registered.
        LeafFunction::withInstalled(c, SQLFilter::none(), store->options(),
                                    [&] { EXPECT_FALSE(functionExists(c)); });
    });
}

// Both filters have their test at position 0, so the same call tells which one is in force:
// 'apple' begins with "a" (1) but not with "b" (0).
TEST_F(LeafFunctionTest, ANestedRegistrationPutsTheOuterOneBack) {
    ListID list = writeNames({"apple", "berry"});
    SQLFilter outer =
        compiledFor(list, test(ColumnID::name, QueryOperator::beginsWith, QueryValue::text("a")));
    SQLFilter inner =
        compiledFor(list, test(ColumnID::name, QueryOperator::beginsWith, QueryValue::text("b")));
    store->performRead([&](db::Connection& c) {
        LeafFunction::withInstalled(c, outer, store->options(), [&] {
            EXPECT_EQ(c.fetchValue<int64_t>("SELECT kel_leaf(0, 1, 'apple')"), 1);
            LeafFunction::withInstalled(c, inner, store->options(), [&] {
                EXPECT_EQ(c.fetchValue<int64_t>("SELECT kel_leaf(0, 1, 'apple')"), 0);
            });
            // Simply removing the function when the inner work ends would make this statement fail
            // to prepare.
            EXPECT_EQ(c.fetchValue<int64_t>("SELECT kel_leaf(0, 1, 'apple')"), 1);
        });
        EXPECT_FALSE(functionExists(c));
    });
}

// SQLite refuses with SQLITE_BUSY to replace or delete a function while statements are running. A
// first registration could succeed and its removal then fail, so the refusal has to come before
// the work starts.
TEST_F(LeafFunctionTest, NoRegistrationWhileAStatementRuns) {
    ListID list = writeNames({"a", "b", "c"});
    ViewSpec view = viewOf(list);
    view.filter = test(ColumnID::name, QueryOperator::contains, QueryValue::text("a"));
    // A view read started from inside a walk over another view of the same
    // read would leave the function behind: it is refused instead.
    store->performRead([&](db::Connection& c) {
        // One step without a reset keeps the statement active for the whole attempt below.
        db::Statement running = c.prepare("SELECT id FROM file");
        ASSERT_TRUE(running.step());
        try {
            store->views().viewIDs(view);
            ADD_FAILURE() << "registered while a statement ran";
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
            // The message is checked along with the code because a locked database reports
            // SQLITE_BUSY too.
            EXPECT_EQ(e.sqliteMessage(), "could not register kel_leaf");
        }
        // Once the statement is reset the same view can be read, and only record 1, "a", contains
        // the letter.
        running.reset();
        EXPECT_FALSE(functionExists(c));
        EXPECT_EQ(testing::recordNumbers(store->views().viewIDs(view)), std::vector<int64_t>{1});
    });
}

// The threshold is inclusive: with three rows, 4 leaves the test to be evaluated row by row and 3
// precomputes it.
TEST_F(LeafFunctionTest, PrecomputeThreshold) {
    ListID list = writeNames({"a", "b", "ab"});
    SQLFilter f =
        compiledFor(list, test(ColumnID::name, QueryOperator::contains, QueryValue::text("a")));
    store->performRead([&](db::Connection& c) {
        LeafFunction::Context below(f.tests);
        below.precompute(c, f, list, 4);
        EXPECT_FALSE(below.isPrecomputed(0));
        LeafFunction::Context at(f.tests);
        at.precompute(c, f, list, 3);
        // This has to stop the test on failure, because the calls below pass a null value that
        // only precomputed answers can do without.
        ASSERT_TRUE(at.isPrecomputed(0));
        // Answers come from the bits; the value is not looked at.
        EXPECT_TRUE(at.evaluate(0, RowID(list, 1).rawValue, nullptr));
        EXPECT_FALSE(at.evaluate(0, RowID(list, 2).rawValue, nullptr));
        EXPECT_TRUE(at.evaluate(0, RowID(list, 3).rawValue, nullptr));
        // Record 64000 lies far beyond the highest record, 3, and must answer false rather than
        // read past the bits.
        EXPECT_FALSE(at.evaluate(0, RowID(list, 64 * 1000).rawValue, nullptr));
    });
}

TEST_F(LeafFunctionTest, PrecomputeNeedsDenseRecordNumbers) {
    // Three rows: the bound is max(64 × 3, 2^20) = 2^20 record numbers.
    for (uint32_t top : {1048576u, 1048577u}) {
        // Only the highest record number differs between the passes: 1048576 is exactly 2^20 and
        // still accepted, one more is refused. 64 × 3 is just 192, so the fixed minimum decides
        // here.
        std::vector<FileRecord> records = {fileRecord(1, "/r/a", "/r"), fileRecord(2, "/r/b", "/r"),
                                           fileRecord(top, "/r/ab", "/r")};
        ListID list = testing::writeList(store, records);
        SQLFilter f =
            compiledFor(list, test(ColumnID::name, QueryOperator::contains, QueryValue::text("a")));
        store->performRead([&](db::Connection& c) {
            LeafFunction::Context context(f.tests);
            // A threshold of 0 rules out the row count as a reason to refuse, leaving the spread
            // of the record numbers.
            context.precompute(c, f, list, 0);
            EXPECT_EQ(context.isPrecomputed(0), top == 1048576u) << top;
        });
    }
}

TEST_F(LeafFunctionTest, PrecomputeNarrowsWithEarlierTests) {
    // Test 1 is only asked about rows test 0 lets through; others stay clear.
    ListID list = writeNames({"ax", "ay", "bx", "by"});
    SQLFilter f = compiledFor(
        list,
        QueryFilter::andOf({test(ColumnID::name, QueryOperator::beginsWith, QueryValue::text("a")),
                            test(ColumnID::name, QueryOperator::endsWith, QueryValue::text("x"))}));
    FileStore::Options options = store->options();
    // Four rows are enough to precompute with this copy of the options; the store's own options
    // stay as they were.
    options.predicatePrecomputeThreshold = 0;
    store->performRead([&](db::Connection& c) {
        LeafFunction::withInstalled(c, f, options, [&] {
            db::Statement s = c.prepare("SELECT id FROM file WHERE " + listRangeCondition(list) +
                                        " AND " + f.sql + " ORDER BY id");
            db::bindValues(s, f.arguments);
            std::vector<int64_t> ids;
            while (s.step()) ids.push_back(s.row().int64(0));
            // "ay" passes test 0 and fails test 1. "bx" ends in "x" but is already dropped by test
            // 0, so its clear bit for test 1 cannot change the result. Only "ax", record 1,
            // remains.
            EXPECT_EQ(ids, std::vector<int64_t>{RowID(list, 1).rawValue});
        });
    });
}

}  // namespace
}  // namespace kel
