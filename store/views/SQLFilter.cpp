#include "store/views/SQLFilter.h"

#include <algorithm>
#include <cmath>

#include "store/FileStore.h"
#include "store/db/Value.h"
#include "store/format/CellCodec.h"
#include "store/format/Schema.h"

namespace kel {

namespace {

// How residual tests are written.
enum class Polarity : uint8_t {
    view,      // every residual test is a kel_leaf call
    positive,  // narrowing, under an even number of negations
    negated,   // narrowing, under an odd number of negations
};

struct CompileContext {
    explicit CompileContext(const ColumnStorageClasses& types) : columnTypes(types) {}

    const ColumnStorageClasses& columnTypes;
    Polarity polarity = Polarity::view;
    std::vector<db::Value> arguments;
    std::vector<ColumnTest> tests;
    size_t leafLimit = 0;  // narrowing only: residual tests still written as calls
    size_t leafCount = 0;  // residual tests met so far, written or not
};

std::string translate(const CompiledQueryFilter::Node& node, CompileContext& context);

std::string joined(const std::vector<CompiledQueryFilter::Node>& members, const char* separator,
                   CompileContext& context) {
    std::string out = "(";
    for (size_t i = 0; i < members.size(); ++i) {
        if (i) out += separator;
        out += translate(members[i], context);
    }
    out += ")";
    return out;
}

std::string residual(const ColumnTest& test, CompileContext& context) {
    size_t n = context.leafCount++;
    if (context.polarity != Polarity::view && n >= context.leafLimit)
        return context.polarity == Polarity::positive ? "1" : "0";
    context.tests.push_back(test);
    return "kel_leaf(" + std::to_string(n) + ", id, " + storedColumnName(test.column) + ")";
}

const char* comparisonOperator(QueryOperator op) {
    switch (op) {
        case QueryOperator::equals:
            return "=";
        case QueryOperator::notEquals:
            return "<>";
        case QueryOperator::lt:
            return "<";
        case QueryOperator::lte:
            return "<=";
        case QueryOperator::gt:
            return ">";
        case QueryOperator::gte:
            return ">=";
        default:
            return nullptr;
    }
}

std::string translateCompare(const ColumnTest& test, const ColumnTest::Compare& compare,
                             CompileContext& context) {
    const std::string& c = storedColumnName(test.column);
    std::optional<db::Value> value = bindableValue(compare.value, test.column, context.columnTypes);
    if (!value) return residual(test, context);
    if (compare.op == QueryOperator::between) {
        if (!compare.upperValue) return residual(test, context);
        std::optional<db::Value> upper =
            bindableValue(*compare.upperValue, test.column, context.columnTypes);
        if (!upper) return residual(test, context);
        context.arguments.push_back(std::move(*value));
        context.arguments.push_back(std::move(*upper));
        return "(" + c + " IS NOT NULL AND " + c + " >= ? AND " + c + " <= ?)";
    }
    const char* op = comparisonOperator(compare.op);
    if (!op) return residual(test, context);
    context.arguments.push_back(std::move(*value));
    if (compare.op == QueryOperator::notEquals) return "(" + c + " IS NULL OR " + c + " <> ?)";
    return "(" + c + " IS NOT NULL AND " + c + " " + op + " ?)";
}

std::string translateColumn(const ColumnTest& test, CompileContext& context) {
    const std::string& c = storedColumnName(test.column);
    if (const auto* empty = std::get_if<ColumnTest::Empty>(&test.test)) {
        if (empty->isEmpty) return "(" + c + " IS NULL OR " + c + " = '')";
        return "(" + c + " IS NOT NULL AND " + c + " <> '')";
    }
    if (const auto* compare = std::get_if<ColumnTest::Compare>(&test.test))
        return translateCompare(test, *compare, context);
    return residual(test, context);  // text tests and regular expressions
}

std::string translate(const CompiledQueryFilter::Node& node, CompileContext& context) {
    using F = CompiledQueryFilter;
    if (const auto* all = std::get_if<F::And>(&node.value))
        return all->members.empty() ? "1" : joined(all->members, " AND ", context);
    if (const auto* any = std::get_if<F::Or>(&node.value))
        return any->members.empty() ? "0" : joined(any->members, " OR ", context);
    if (const auto* negation = std::get_if<F::Not>(&node.value)) {
        Polarity saved = context.polarity;
        if (saved == Polarity::positive) context.polarity = Polarity::negated;
        if (saved == Polarity::negated) context.polarity = Polarity::positive;
        std::string inner = translate(*negation->inner, context);
        context.polarity = saved;
        return "(NOT " + inner + ")";
    }
    if (const auto* kinds = std::get_if<F::Kinds>(&node.value)) {
        std::string list;
        for (size_t k = 0; k < kinds->contains.size(); ++k) {
            if (!kinds->contains[k]) continue;
            if (!list.empty()) list += ",";
            list += std::to_string(k);
        }
        return list.empty() ? "0" : "kind IN (" + list + ")";
    }
    if (const auto* extensions = std::get_if<F::Extensions>(&node.value)) {
        if (extensions->extensions.empty()) return "0";
        // Sorted, so equal filters give equal statements.
        std::vector<std::string> sorted(extensions->extensions.begin(),
                                        extensions->extensions.end());
        std::sort(sorted.begin(), sorted.end());
        std::string out = "ext IN (";
        for (size_t i = 0; i < sorted.size(); ++i) {
            out += i ? ",?" : "?";
            context.arguments.push_back(db::Value::text(std::move(sorted[i])));
        }
        return out + ")";
    }
    if (const auto* test = std::get_if<ColumnTest>(&node.value))
        return translateColumn(*test, context);
    return "(" + storedColumnName(ColumnID::duplicateGroup) + " IS NOT NULL)";
}

bool holdsOnly(uint8_t storedClasses, uint8_t bit) {
    return storedClasses == storage_class_bit::none || storedClasses == bit;
}

}  // namespace

const std::string& storedColumnName(ColumnID column) {
    return schema::storedColumnNames()[schema::storedColumnPosition(column)];
}

std::optional<db::Value> bindableValue(const CellValue& value, ColumnID column,
                                       const ColumnStorageClasses& columnTypes) {
    ColumnValueType type = ColumnRegistry::valueType(column);
    uint8_t stored = columnTypes[column];
    switch (value.kind()) {
        case CellValue::Case::text:
            return std::nullopt;
        case CellValue::Case::integer:
            if (type == ColumnValueType::boolean || !holdsOnly(stored, storage_class_bit::integer))
                return std::nullopt;
            return db::Value::integer(*value.intValue());
        case CellValue::Case::real: {
            double d = *value.doubleValue();
            if (type == ColumnValueType::date || !std::isfinite(d) ||
                !holdsOnly(stored, storage_class_bit::real))
                return std::nullopt;
            return db::Value::real(d);
        }
        case CellValue::Case::date: {
            double seconds = value.dateValue()->referenceSeconds();
            if (type != ColumnValueType::date || !std::isfinite(seconds) ||
                !holdsOnly(stored, storage_class_bit::real))
                return std::nullopt;
            return db::Value::real(seconds);
        }
        case CellValue::Case::boolean:
            if (type != ColumnValueType::boolean || !holdsOnly(stored, storage_class_bit::integer))
                return std::nullopt;
            return db::Value::integer(*value.boolValue() ? 1 : 0);
    }
    return std::nullopt;
}

SQLFilter SQLFilter::failed() {
    SQLFilter f;
    f.sql = "0";
    return f;
}

SQLFilter SQLFilter::compile(std::shared_ptr<const CompiledQueryFilter::Node> root, ListID list,
                             const ColumnStorageClasses& columnTypes) {
    SQLFilter f;
    f.columnTypes = columnTypes;
    CompileContext context(f.columnTypes);
    f.sql = translate(*root, context);
    f.arguments = std::move(context.arguments);
    f.tests = std::move(context.tests);
    f.list = list;
    f.root = std::move(root);
    return f;
}

std::pair<std::string, std::vector<db::Value>> SQLFilter::conditionForTest(size_t n) const {
    if (!root) return {sql, arguments};
    CompileContext context(columnTypes);
    context.polarity = Polarity::positive;
    context.leafLimit = n;
    std::string condition = translate(*root, context);
    return {std::move(condition), std::move(context.arguments)};
}

}  // namespace kel
