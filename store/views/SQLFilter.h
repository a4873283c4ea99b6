// A compiled filter tree translated into one SQL expression over the `file`
// table. What SQLite can test exactly (kinds, extensions, the duplicates
// flag, emptiness, and comparisons of numbers, dates and Booleans on columns
// whose stored values all have the storage class of the bound value) becomes
// plain SQL with placeholders; every other column test stays a residual
// test, written as a call "kel_leaf(n, id, c_column)" that the store's SQL
// function evaluates in the program (LeafFunction).
//
// Values always travel as bound arguments and column names come only from
// the fixed column registry, so no user text ever becomes SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/CompiledQueryFilter.h"
#include "store/db/Connection.h"
#include "store/db/Value.h"
#include "store/format/CellCodec.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

// A group of a filter nested too deeply to be written as SQL (SQLite's
// parser has a small fixed stack): its members' SQL values are packed as
// bits into the arguments of one call "kel_group(g, id, packed…)", and the
// group's and/or/not structure is evaluated from those bits in the program,
// without recursion.
struct FilterGroupProgram {
    enum class Op : uint8_t { member, all, any, negate };
    struct Step {
        Op op;
        uint32_t count;  // member: its bit; all/any: how many values they take
    };
    static constexpr size_t kBitsPerArgument = 62;
    static constexpr size_t kMaximumArguments = 100;

    std::vector<Step> steps;  // in postfix order
    size_t memberCount = 0;

    // The group's value for packed member bits (argument k holds members
    // 62k…62k+61); false for a malformed call.
    bool evaluate(const std::vector<int64_t>& packed) const;
};

struct SQLFilter {
    std::string sql = "1";  // "1": no filter; "0": a filter that did not compile
    std::vector<db::Value> arguments;
    std::vector<ColumnTest> tests;           // test n is the one kel_leaf(n, …) evaluates
    std::vector<FilterGroupProgram> groups;  // group g is the one kel_group(g, …) evaluates
    std::optional<ListID> list;              // present exactly when `root` is
    std::shared_ptr<const CompiledQueryFilter::Node> root;
    ColumnStorageClasses columnTypes;

    // No filtering at all.
    static SQLFilter none() { return SQLFilter(); }
    // A filter that failed to compile: the view is empty.
    static SQLFilter failed();
    // The tree translated in view mode: every residual test is a kel_leaf
    // call, numbered in the order the calls are written.
    static SQLFilter compile(std::shared_ptr<const CompiledQueryFilter::Node> root, ListID list,
                             const ColumnStorageClasses& columnTypes);

    // Whether the SQL calls the program (kel_leaf or kel_group).
    bool hasResidualTests() const { return !tests.empty() || !groups.empty(); }

    // The narrowing condition for precomputing residual test n: the tree
    // compiled again with the tests from n on replaced by whatever keeps
    // every row that could pass the whole filter ("1" where the test counts
    // positively, "0" under an odd number of negations). Tests before n
    // stay calls, answered from their precomputed bits. Without a tree, the
    // filter's own SQL and arguments.
    std::pair<std::string, std::vector<db::Value>> conditionForTest(size_t n) const;
};

// The SQL value a comparison binds for `value` on `column`, or nothing when
// the comparison must be left to kel_leaf: only when every value stored in
// that column of the list has the storage class of the bound value.
std::optional<db::Value> bindableValue(const CellValue& value, ColumnID column,
                                       const ColumnStorageClasses& columnTypes);

// The stored column of `column`: "c_" and its raw name, from the registry.
const std::string& storedColumnName(ColumnID column);

}  // namespace kel
