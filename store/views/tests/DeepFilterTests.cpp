// Filters nested as deeply as a query may nest them: views give exactly what
// record-by-record evaluation gives, whatever the nesting, and no database
// error shows the statement it happened in.
#include <gtest/gtest.h>

#include "store/views/SQLFilter.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using testing::fileRecord;
using testing::test;

class DeepFilters : public ::testing::TestWithParam<int64_t> {
  protected:
    void SetUp() override {
        FileStore::Options options = testing::testOptions();
        options.predicatePrecomputeThreshold = GetParam();
        store = FileStore::open(folder.file("Library.sqlite"), options);
        for (int i = 1; i <= 60; ++i) {
            const std::string name = (i % 3 ? "alpha" : "beta") + std::to_string(i) + ".txt";
            records.push_back(fileRecord(i, "/r/" + name, "/r", i * 10));
        }
        list = testing::writeList(store, records);
    }

    // Levels alternate and, or and not, each with a test of its own (sizes
    // compared in SQL, names matched by the program), `depth` levels deep.
    static QueryFilter nested(int depth) {
        QueryFilter filter = test(ColumnID::size, QueryOperator::gt, QueryValue::integer(250));
        for (int level = 0; level < depth; ++level) {
            QueryFilter own = level % 2 ? test(ColumnID::size, QueryOperator::lt,
                                               QueryValue::integer(100 + 7 * level))
                                        : test(ColumnID::name, QueryOperator::contains,
                                               QueryValue::text(std::to_string(level % 10)));
            switch (level % 3) {
                case 0:
                    filter = QueryFilter::andOf({own, filter});
                    break;
                case 1:
                    filter = QueryFilter::orOf({filter, own});
                    break;
                default:
                    filter = QueryFilter::notOf(filter);
            }
        }
        return filter;
    }

    std::vector<RowID> expected(const ViewSpec& view) {
        std::vector<RowID> ids;
        CompiledQueryFilter compiled(view.filter, view.now, Calendar::current());
        for (const FileRecord& r : records)
            if (compiled.matches(r)) ids.emplace_back(list, uint32_t(r.id));
        return ids;
    }

    testing::TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
    std::vector<FileRecord> records;
    ListID list;
};

TEST_P(DeepFilters, EveryNestingGivesWhatRecordByRecordEvaluationGives) {
    for (int depth : {1, 15, 16, 17, 40, 46, 60, 120, 198}) {
        SCOPED_TRACE(depth);
        ViewSpec view = testing::viewOf(list);
        view.filter = nested(depth);
        const std::vector<RowID> want = expected(view);
        std::vector<RowID> got;
        ASSERT_NO_THROW(got = store->views().viewIDs(view));
        EXPECT_EQ(got, want);
        EXPECT_EQ(store->views().viewTotals(view).count, int64_t(want.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Precomputing, DeepFilters, ::testing::Values(0, 1000000),
                         [](const auto& info) { return info.param ? "RowByRow" : "Precomputed"; });

TEST(DatabaseErrors, NeverShowTheStatement) {
    const db::DatabaseError error =
        db::DatabaseError::sqlite(SQLITE_ERROR, "parser stack overflow", "SELECT secret FROM x");
    EXPECT_EQ(std::string(error.what()).find("SELECT"), std::string::npos) << error.what();
    EXPECT_EQ(error.sql(), "SELECT secret FROM x");
    EXPECT_EQ(std::string(db::DatabaseError::noRow("SELECT secret").what()).find("SELECT"),
              std::string::npos);
}

TEST(FilterGroups, EvaluateTheirStructureFromPackedBits) {
    using Op = FilterGroupProgram::Op;
    // not (m0 and (m1 or m2)); m2 sits in the second argument's first bit
    // when the first argument is full.
    FilterGroupProgram program;
    program.steps = {
        {Op::member, 0}, {Op::member, 1}, {Op::member, FilterGroupProgram::kBitsPerArgument},
        {Op::any, 2},    {Op::all, 2},    {Op::negate, 0}};
    EXPECT_TRUE(program.evaluate({0, 0}));
    EXPECT_TRUE(program.evaluate({1, 0}));
    EXPECT_FALSE(program.evaluate({1, 1}));
    EXPECT_FALSE(program.evaluate({3, 0}));
    EXPECT_FALSE(program.evaluate({1}));  // an argument missing
    FilterGroupProgram empty;
    empty.steps = {{Op::all, 0}};
    EXPECT_TRUE(empty.evaluate({}));
    empty.steps = {{Op::any, 0}};
    EXPECT_FALSE(empty.evaluate({}));
}

}  // namespace
}  // namespace kel
