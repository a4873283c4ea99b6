// The SQL forms of filter compilation, which values are bound in SQL, the
// narrowing conditions of the precompute, and the column types of a list.
#include <gtest/gtest.h>

#include <cmath>

#include "model/Calendar.h"
#include "store/db/Value.h"
#include "store/format/CellCodec.h"
#include "store/types/FileStoreError.h"
#include "store/views/SQLFilter.h"
#include "testing/ViewTestSupport.h"

namespace kel {
namespace {

using db::Value;
using testing::test;

// Classes of a list where size, date, fNumber, alphaChannel and name each get one class. Columns
// left out, such as pixelWidth, stay as the default constructor leaves them, and the pixelWidth
// case expects an SQL comparison in that state. Recording another column here can therefore change
// the form a case expects.
ColumnStorageClasses uniformTypes() {
    ColumnStorageClasses types;
    types.record(ColumnID::size, storage_class_bit::integer);
    types.record(ColumnID::date, storage_class_bit::real);
    types.record(ColumnID::fNumber, storage_class_bit::real);
    types.record(ColumnID::alphaChannel, storage_class_bit::integer);
    types.record(ColumnID::name, storage_class_bit::text);
    return types;
}

// Records text for size and a blob for date on top of the uniform classes, which takes both
// columns out of SQL comparison: size > 1000 compiles to "(c_size IS NOT NULL AND c_size > ?)"
// with uniformTypes() but to "kel_leaf(0, id, c_size)" with these.
ColumnStorageClasses mixedTypes() {
    ColumnStorageClasses types = uniformTypes();
    types.record(ColumnID::size, storage_class_bit::text);
    types.record(ColumnID::date, storage_class_bit::blob);
    return types;
}

// Runs both stages a filter goes through: compileFilter builds the node tree, then
// SQLFilter::compile turns the tree into SQL for the given column classes. The fixed time and the
// UTC calendar keep the result independent of the machine's clock and time zone.
SQLFilter compiled(const QueryFilter& filter, const ColumnStorageClasses& types) {
    auto root = std::make_shared<const CompiledQueryFilter::Node>(
        compileFilter(filter, TimePoint::fromReferenceSeconds(0), Calendar::utc()));
    return SQLFilter::compile(root, ListID(3), types);
}

// One filter with everything its compilation must produce. The SQL is compared character for
// character, so spacing, parentheses and the order of terms are part of the expectation.
struct Case {
    const char* title;
    QueryFilter filter;
    // Chooses mixedTypes() over uniformTypes(); the filter itself stays the same.
    bool mixed;
    std::string sql;
    // Values in the order of the question marks in sql: between 1 and 9 gives "c_size >= ? AND
    // c_size <= ?" with 1 first, then 9.
    std::vector<Value> arguments;
    // Number of tests that SQL can't decide, equal to the number of kel_leaf calls in sql.
    size_t residualTests;
};

TEST(SQLFilterTest, SQLForms) {
    // The half second has an exact binary form, so the bound real can be compared for equality,
    // and it would expose a date cut to whole seconds.
    const TimePoint date = TimePoint::fromReferenceSeconds(1000.5);
    const std::vector<Case> cases = {
        {"empty all-of", QueryFilter::andOf({}), false, "1", {}, 0},
        {"empty any-of", QueryFilter::orOf({}), false, "0", {}, 0},
        {"negated empty all-of",
         QueryFilter::notOf(QueryFilter::andOf({})),
         false,
         "(NOT 1)",
         {},
         0},
        {"kinds sorted",
         QueryFilter::kind({FileKind::video, FileKind::image}),
         false,
         "kind IN (1,2)",
         {},
         0},
        {"no kinds", QueryFilter::kind({}), false, "0", {}, 0},
        {"extensions sorted and bound",
         QueryFilter::extensions({"png", "jpg"}),
         false,
         "ext IN (?,?)",
         {Value::text("jpg"), Value::text("png")},
         0},
        {"no extensions", QueryFilter::extensions({}), false, "0", {}, 0},
        {"duplicates only",
         QueryFilter::duplicatesOnly(),
         false,
         "(c_duplicateGroup IS NOT NULL)",
         {},
         0},
        {"integer comparison in SQL",
         test(ColumnID::size, QueryOperator::gt, QueryValue::integer(1000)),
         false,
         "(c_size IS NOT NULL AND c_size > ?)",
         {Value::integer(1000)},
         0},
        {"mixed column left to kel_leaf",
         test(ColumnID::size, QueryOperator::gt, QueryValue::integer(1000)),
         true,
         "kel_leaf(0, id, c_size)",
         {},
         1},
        {"not equals keeps NULL",
         test(ColumnID::size, QueryOperator::notEquals, QueryValue::integer(5)),
         false,
         "(c_size IS NULL OR c_size <> ?)",
         {Value::integer(5)},
         0},
        {"each ordering operator",
         QueryFilter::andOf({test(ColumnID::size, QueryOperator::equals, QueryValue::integer(1)),
                             test(ColumnID::size, QueryOperator::lt, QueryValue::integer(2)),
                             test(ColumnID::size, QueryOperator::lte, QueryValue::integer(3)),
                             test(ColumnID::size, QueryOperator::gte, QueryValue::integer(4))}),
         false,
         "((c_size IS NOT NULL AND c_size = ?) AND (c_size IS NOT NULL AND c_size < ?) AND "
         "(c_size IS NOT NULL AND c_size <= ?) AND (c_size IS NOT NULL AND c_size >= ?))",
         {Value::integer(1), Value::integer(2), Value::integer(3), Value::integer(4)},
         0},
        {"between",
         test(ColumnID::size, QueryOperator::between, QueryValue::integer(1),
              QueryValue::integer(9)),
         false,
         "(c_size IS NOT NULL AND c_size >= ? AND c_size <= ?)",
         {Value::integer(1), Value::integer(9)},
         0},
        {"text tests are residual",
         test(ColumnID::name, QueryOperator::contains, QueryValue::text("abc")),
         false,
         "kel_leaf(0, id, c_name)",
         {},
         1},
        {"text equality is residual",
         test(ColumnID::name, QueryOperator::equals, QueryValue::text("x")),
         false,
         "kel_leaf(0, id, c_name)",
         {},
         1},
        {"regex is residual",
         test(ColumnID::name, QueryOperator::regex, QueryValue::text("^a")),
         false,
         "kel_leaf(0, id, c_name)",
         {},
         1},
        {"is empty",
         QueryFilter::predicate(ColumnID::size, QueryOperator::isEmpty),
         false,
         "(c_size IS NULL OR c_size = '')",
         {},
         0},
        {"is not empty",
         QueryFilter::predicate(ColumnID::size, QueryOperator::isNotEmpty),
         false,
         "(c_size IS NOT NULL AND c_size <> '')",
         {},
         0},
        {"dates as seconds since 2001",
         test(ColumnID::date, QueryOperator::lt, QueryValue::date(date)),
         false,
         "(c_date IS NOT NULL AND c_date < ?)",
         {Value::real(1000.5)},
         0},
        {"dates beside tagged cells",
         test(ColumnID::date, QueryOperator::lt, QueryValue::date(date)),
         true,
         "kel_leaf(0, id, c_date)",
         {},
         1},
        {"Booleans as 0 and 1",
         test(ColumnID::alphaChannel, QueryOperator::equals, QueryValue::boolean(true)),
         false,
         "(c_alphaChannel IS NOT NULL AND c_alphaChannel = ?)",
         {Value::integer(1)},
         0},
        {"an integer for a Boolean column",
         test(ColumnID::alphaChannel, QueryOperator::equals, QueryValue::integer(1)),
         false,
         "kel_leaf(0, id, c_alphaChannel)",
         {},
         1},
        {"a decimal for an integer column",
         test(ColumnID::size, QueryOperator::lt, QueryValue::real(2.5)),
         false,
         "kel_leaf(0, id, c_size)",
         {},
         1},
        {"a decimal for a decimal column",
         test(ColumnID::fNumber, QueryOperator::lt, QueryValue::real(2.5)),
         false,
         "(c_fNumber IS NOT NULL AND c_fNumber < ?)",
         {Value::real(2.5)},
         0},
        {"a column holding only NULLs",
         test(ColumnID::pixelWidth, QueryOperator::gt, QueryValue::integer(7)),
         false,
         "(c_pixelWidth IS NOT NULL AND c_pixelWidth > ?)",
         {Value::integer(7)},
         0},
        {"one child keeps its parentheses",
         QueryFilter::andOf({test(ColumnID::size, QueryOperator::gt, QueryValue::integer(0))}),
         false,
         "((c_size IS NOT NULL AND c_size > ?))",
         {Value::integer(0)},
         0},
        {"residual tests numbered in order",
         QueryFilter::orOf({test(ColumnID::name, QueryOperator::contains, QueryValue::text("a")),
                            QueryFilter::notOf(test(ColumnID::path, QueryOperator::endsWith,
                                                    QueryValue::text("b")))}),
         false,
         "(kel_leaf(0, id, c_name) OR (NOT kel_leaf(1, id, c_path)))",
         {},
         2},
    };
    for (const Case& c : cases) {
        // A fresh compilation per case, so the kel_leaf numbers start at 0 again each time.
        SQLFilter f = compiled(c.filter, c.mixed ? mixedTypes() : uniformTypes());
        EXPECT_EQ(f.sql, c.sql) << c.title;
        EXPECT_EQ(f.arguments, c.arguments) << c.title;
        // The first argument of kel_leaf is an index into tests. In the last case the name test is
        // 0 and the negated path test is 1, so two entries are expected.
        EXPECT_EQ(f.tests.size(), c.residualTests) << c.title;
        // The list passed in compiled() has to come through even for filters that reduce to a
        // constant such as "1" or "0".
        EXPECT_EQ(f.list, ListID(3)) << c.title;
        EXPECT_NE(f.root, nullptr) << c.title;
    }
}

// An empty blob means nothing is known about the columns, which differs from a column known to
// hold no values. With uniformTypes() the unrecorded pixelWidth is still compared in SQL, while
// here even a plain integer test on size has to go to kel_leaf.
TEST(SQLFilterTest, ColumnsTheListDoesNotRecordAllowNoSQLComparison) {
    ColumnStorageClasses unknown = ColumnStorageClasses::fromBlob({});
    SQLFilter f =
        compiled(test(ColumnID::size, QueryOperator::gt, QueryValue::integer(1)), unknown);
    EXPECT_EQ(f.sql, "kel_leaf(0, id, c_size)");
}

// bindableValue returns a value when the comparison may be done in SQL and nothing when it must be
// left to kel_leaf. The answer depends on the kind of the value and on the column together, so the
// same value can be accepted for one column and refused for another.
TEST(SQLFilterTest, BindableValues) {
    ColumnStorageClasses types = uniformTypes();
    // The text "1" is not converted to the number 1 for an integer column.
    EXPECT_FALSE(bindableValue(CellValue::text("1"), ColumnID::size, types));
    EXPECT_EQ(bindableValue(CellValue::integer(4), ColumnID::size, types), Value::integer(4));
    // SQLite stores a bound NaN as NULL, and a comparison with NULL is neither true nor false, so
    // NaN can't stand as an argument.
    EXPECT_FALSE(bindableValue(CellValue::real(NAN), ColumnID::fNumber, types));
    EXPECT_FALSE(bindableValue(CellValue::real(INFINITY), ColumnID::fNumber, types));
    // Dates are bound as reals, yet a plain real is refused for a date column: the kind of the
    // value has to fit, not just its storage class.
    EXPECT_FALSE(bindableValue(CellValue::real(1.5), ColumnID::date, types));
    EXPECT_EQ(
        bindableValue(CellValue::date(TimePoint::fromReferenceSeconds(3)), ColumnID::date, types),
        Value::real(3));
    // The reverse also holds: a date is refused for a column of integers.
    EXPECT_FALSE(
        bindableValue(CellValue::date(TimePoint::fromReferenceSeconds(3)), ColumnID::size, types));
    // A Boolean is bound as 0 or 1, but just for a Boolean column; for size the same false is
    // refused below.
    EXPECT_EQ(bindableValue(CellValue::boolean(false), ColumnID::alphaChannel, types),
              Value::integer(0));
    EXPECT_FALSE(bindableValue(CellValue::boolean(false), ColumnID::size, types));
}

// The condition for test i replaces the residual tests from i on by constants that let a row
// through: 1 for a plain test, 0 for one under NOT, since NOT 0 is true. Comparisons SQL can
// decide stay as they are. Swapping the constant under NOT would drop rows that could still pass.
TEST(SQLFilterTest, NarrowingConditionsKeepEveryRowThatCouldPass) {
    QueryFilter filter = QueryFilter::orOf(
        {test(ColumnID::name, QueryOperator::contains, QueryValue::text("a")),
         QueryFilter::notOf(test(ColumnID::path, QueryOperator::endsWith, QueryValue::text("b"))),
         test(ColumnID::size, QueryOperator::gt, QueryValue::integer(9))});
    // The name test becomes number 0 and the path test number 1; the size comparison is done in
    // SQL and gets no number.
    SQLFilter f = compiled(filter, uniformTypes());
    auto [first, firstArguments] = f.conditionForTest(0);
    EXPECT_EQ(first, "(1 OR (NOT 0) OR (c_size IS NOT NULL AND c_size > ?))");
    // The arguments shrink or grow with the condition's question marks; here the size comparison
    // keeps its 9.
    EXPECT_EQ(firstArguments, std::vector<Value>{Value::integer(9)});
    // Test 0 comes before the one asked for, so it stays a kel_leaf call, while test 1 itself
    // becomes the constant 0 under its NOT.
    auto [second, secondArguments] = f.conditionForTest(1);
    EXPECT_EQ(second,
              "(kel_leaf(0, id, c_name) OR (NOT 0) OR (c_size IS NOT NULL AND c_size > ?))");
    // The view's own tests are untouched.
    EXPECT_EQ(f.tests.size(), 2u);

    // With no filter the condition keeps all rows, and a failed filter keeps none, so neither
    // needs a residual test to exist at index 0.
    SQLFilter none = SQLFilter::none();
    EXPECT_EQ(none.conditionForTest(0).first, "1");
    EXPECT_EQ(SQLFilter::failed().conditionForTest(0).first, "0");
}

TEST(SQLFilterTest, ShortColumnTypesArePaddedAsUnknown) {
    testing::TemporaryFolder folder;
    auto store = FileStore::open(folder.file("Library.sqlite"), testing::testOptions());
    ListID list = testing::writeList(store, {testing::fileRecord(1, "/r/a", "/r", 5)});
    // Replaces the types recorded while writing the list by 60 zero bytes, fewer than the number
    // of columns the test expects back.
    store->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET column_types = zeroblob(60) WHERE id = ?", list.rawValue);
    });
    ColumnStorageClasses types =
        store->performRead([&](db::Connection& c) { return Views::columnTypes(c, list); });
    db::Bytes bytes = types.blob();
    // An assertion that ends the test, because the loop below indexes bytes up to kColumnCount and
    // would read past the end of a shorter result.
    ASSERT_EQ(bytes.size(), kColumnCount);
    // Byte 59 is the last one taken from the stored blob and stays 0; from byte 60 on the padding
    // is 255, which stands for unknown rather than for a column without values.
    for (size_t i = 0; i < kColumnCount; ++i)
        EXPECT_EQ(bytes[i], i < 60 ? 0 : 255) << "column " << i;
    // A list id without a row is an error, not a list whose types are all unknown.
    EXPECT_THROW(
        store->performRead([&](db::Connection& c) { return Views::columnTypes(c, ListID(99)); }),
        FileStoreError);
}

}  // namespace
}  // namespace kel
