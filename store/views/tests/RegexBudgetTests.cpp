// A pathological regular expression over many rows: one query's matching
// time for a pattern is bounded, and the query ends with a clear error.
#include <gtest/gtest.h>

#include "store/views/LeafFunction.h"

namespace kel {
namespace {

TEST(RegexBudget, AViewStopsOnceOnePatternUsedUpItsTime) {
    ColumnTest pathological{ColumnID::name,
                            ColumnTest::Regex{UserRegex::compile("(a+)+$", false, 5)}};
    ColumnTest plain{ColumnID::name, ColumnTest::Regex{UserRegex::compile("^b", false, 5)}};
    constexpr int64_t kBudget = 200'000'000;  // 0.2 s
    LeafFunction::Context context({plain, pathological}, {}, kBudget);
    const std::optional<CellValue> slow = CellValue::text(std::string(40, 'a') + "!");
    const std::optional<CellValue> quick = CellValue::text("banana");

    int evaluated = 0;
    try {
        // Each match stops at its own limit; together they must stop well
        // before this many rows.
        for (; evaluated < 100000; ++evaluated) EXPECT_FALSE(context.evaluateCell(1, slow));
        FAIL() << "no budget";
    } catch (const RegexBudgetExceeded& e) {
        EXPECT_NE(std::string(e.what()).find("(a+)+$"), std::string::npos) << e.what();
    }
    EXPECT_GT(evaluated, 0);
    // The other pattern has a budget of its own.
    EXPECT_TRUE(context.evaluateCell(0, quick));
}

}  // namespace
}  // namespace kel
