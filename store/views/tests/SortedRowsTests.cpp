// Rows sorted in memory come in the order SQLite's ORDER BY gives the same
// stored values: integers, reals, NULL and mixed storage classes, either
// direction, with and without absent values last, ties by id.
#include <gtest/gtest.h>

#include "store/db/DatabasePool.h"
#include "store/views/SortedRows.h"
#include "testing/StoreTestSupport.h"

namespace kel {
namespace {

struct SortCase {
    const char* what;
    // Values of the two keys per row, as SQL expressions of x (1…3000).
    const char* first;
    const char* second;
    std::vector<SortedRows::Key> keys;
};

// The ORDER BY term of one key over column `column`.
std::string term(const std::string& column, SortedRows::Key key) {
    std::string out = key.absentLast ? "(" + column + " IS NULL), " : "";
    return out + column + (key.descending ? " DESC" : "");
}

TEST(SortedRows, OrdersAsSQLiteOrdersTheStoredValues) {
    const SortCase cases[] = {
        {"integers", "(x * 7919) % 101", "x % 3", {{false, true}, {true, false}}},
        {"reals", "((x * 7919) % 101) + 0.25", "-(x % 7) * 0.5", {{true, true}, {false, false}}},
        {"negative zero",
         "CASE WHEN x % 2 THEN -0.0 ELSE 0.0 END",
         "x % 2",
         {{false, true}, {false, false}}},
        {"absent values",
         "CASE WHEN x % 5 = 0 THEN NULL ELSE (x * 31) % 17 END",
         "CASE WHEN x % 3 = 0 THEN NULL ELSE x % 2 END",
         {{true, true}, {true, false}}},
        {"absent values ascending, SQLite's NULL first",
         "CASE WHEN x % 5 = 0 THEN NULL ELSE (x * 31) % 17 END",
         "CASE WHEN x % 3 = 0 THEN NULL ELSE x % 2 END",
         {{false, false}, {false, true}}},
        {"integers and reals in one key",
         "CASE WHEN x % 2 THEN x % 9 ELSE (x % 9) + 0.5 END",
         "x % 4",
         {{true, true}, {false, false}}},
        {"texts", "printf('n%d', (x * 7) % 23)", "x % 2", {{false, false}, {true, true}}},
        {"all absent", "NULL", "(x * 13) % 7", {{true, true}, {false, false}}},
    };
    testing::TemporaryFolder folder;
    db::DatabasePool pool(folder.file("x.sqlite"), db::PoolConfiguration{});
    pool.read([&](db::Connection& c) {
        for (const SortCase& k : cases) {
            const std::string rows =
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
                "SELECT (x * 2654435761) % 1000003 AS id, " +
                std::string(k.first) + " AS a, " + k.second + " AS b FROM n";
            SortedRows sorted(k.keys);
            db::Statement s = c.prepare(rows);
            while (s.step()) sorted.add(s.row());
            std::vector<RowID> got;
            sorted.appendSorted(got);

            db::Statement ordered =
                c.prepare("SELECT id FROM (" + rows + ") ORDER BY " + term("a", k.keys[0]) + ", " +
                          term("b", k.keys[1]) + ", id");
            std::vector<RowID> expected;
            while (ordered.step()) expected.emplace_back(ordered.row().int64(0));
            EXPECT_EQ(got, expected) << k.what;
        }
    });
}

}  // namespace
}  // namespace kel
