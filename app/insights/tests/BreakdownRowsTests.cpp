// The order of a breakdown's rows: by the measure, largest first and stable,
// "(other)" and "(none)" last, a long tail folded into one "(more)" row.
#include <gtest/gtest.h>

#include "app/insights/BreakdownRows.h"

namespace kel {
namespace {

BreakdownRow row(std::string id, int64_t count, int64_t bytes, bool action = true) {
    BreakdownRow r;
    r.label = id;
    r.id = std::move(id);
    r.count = count;
    r.bytes = bytes;
    if (action) r.action = [] {};
    return r;
}

std::vector<std::string> ids(const std::vector<BreakdownRow>& rows) {
    std::vector<std::string> out;
    for (const BreakdownRow& r : rows) out.push_back(r.id);
    return out;
}

std::vector<BreakdownRow> ordinaryRows(int n) {
    std::vector<BreakdownRow> rows;
    for (int i = 0; i < n; ++i) rows.push_back(row("v" + std::to_string(i), n - i, 10 * (n - i)));
    return rows;
}

TEST(BreakdownRows, Order) {
    struct Case {
        std::vector<BreakdownRow> rows;
        InsightsMeasure measure;
        std::optional<int64_t> limit;
        std::vector<std::string> order;
    };
    const std::vector<BreakdownRow> mixed = {row("(none)", 50, 5000), row("a", 1, 300),
                                             row("(other)", 40, 10), row("b", 3, 100),
                                             row("c", 2, 300)};
    const std::vector<Case> cases = {
        {{}, InsightsMeasure::bytes, std::nullopt, {}},
        {{}, InsightsMeasure::bytes, 12, {}},
        // Reserved rows last, in their given order, even when largest.
        {mixed, InsightsMeasure::bytes, std::nullopt, {"a", "c", "b", "(none)", "(other)"}},
        {mixed, InsightsMeasure::count, std::nullopt, {"b", "c", "a", "(none)", "(other)"}},
        // Equal values keep their order.
        {{row("x", 1, 5), row("y", 2, 5), row("z", 3, 5)},
         InsightsMeasure::bytes,
         std::nullopt,
         {"x", "y", "z"}},
        {mixed, InsightsMeasure::bytes, 1, {"a", "(more)", "(none)", "(other)"}},
        {mixed, InsightsMeasure::bytes, 0, {"(more)", "(none)", "(other)"}},
        {mixed, InsightsMeasure::bytes, 3, {"a", "c", "b", "(none)", "(other)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(orderedRows(c.rows, c.measure, c.limit)), c.order);
}

TEST(BreakdownRows, TheTailFoldsIntoOneMoreRow) {
    std::vector<BreakdownRow> rows = ordinaryRows(15);
    rows.push_back(row("(other)", 100, 100));
    std::vector<BreakdownRow> shown = orderedRows(rows, InsightsMeasure::count, 12);
    ASSERT_EQ(shown.size(), 14u);
    const BreakdownRow& more = shown[12];
    EXPECT_EQ(more.id, "(more)");
    EXPECT_EQ(more.label, "3 more");
    EXPECT_EQ(more.count, 3 + 2 + 1);
    EXPECT_EQ(more.bytes, 30 + 20 + 10);
    EXPECT_FALSE(more.action);
    EXPECT_FALSE(more.color);
    EXPECT_EQ(shown[13].id, "(other)");

    // Exactly as many as the limit: no "(more)".
    EXPECT_EQ(orderedRows(ordinaryRows(12), InsightsMeasure::count, 12).size(), 12u);
    // Many hidden rows: no grouping separator in the label.
    EXPECT_EQ(orderedRows(ordinaryRows(1246), InsightsMeasure::count, 12)[12].label, "1234 more");
}

}  // namespace
}  // namespace kel
