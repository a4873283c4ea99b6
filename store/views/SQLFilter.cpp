/*
 * Translates a filter tree into one SQL expression by walking it recursively, and evaluates the
 * groups that were too deep to be written out. Both compile() and conditionForTest() run the same
 * walk; only the CompileContext differs, which gathers bound values, residual tests and groups as
 * the text is written. The walk must therefore visit nodes in the same order each time:
 * placeholders match their arguments by position, and residual tests match their precomputed bits
 * by number. Groups past the nesting limit become postfix programs, which
 * FilterGroupProgram::evaluate() runs on packed bits.
 */
#include "store/views/SQLFilter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "store/db/Value.h"
#include "store/format/CellCodec.h"
#include "store/format/Schema.h"
#include "store/views/Views.h"

namespace kel {

namespace {

// How residual tests are written.
enum class Polarity : uint8_t {
    view,      // every residual test is a kel_leaf call
    positive,  // narrowing, under an even number of negations
    negated,   // narrowing, under an odd number of negations
};

// The state of one walk over the tree. It keeps a reference to the column types, so these must
// outlive it. An argument may be appended only together with its placeholder, in the order of the
// text.
struct CompileContext {
    explicit CompileContext(const ColumnStorageClasses& types) : columnTypes(types) {}

    const ColumnStorageClasses& columnTypes;
    Polarity polarity = Polarity::view;
    std::vector<db::Value> arguments;
    std::vector<ColumnTest> tests;
    size_t leafLimit = 0;  // narrowing only: residual tests still written as calls
    size_t leafCount = 0;  // residual tests met so far, written or not
    std::vector<FilterGroupProgram> groups;
    int depth = 0;  // and/or/not levels written as SQL around the current node
};

// And/or/not levels written as nested SQL; deeper groups go to kel_group.
// SQLite's parser overflows its stack at about 45 levels.
constexpr int kSQLNestingLimit = 16;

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
    // The number is taken before deciding whether the call is written, so a test has the same
    // number in view mode and in every narrowing.
    size_t n = context.leafCount++;
    // With leafLimit 1, test 0 stays a call and test 1 becomes a constant. Under one negation that
    // constant is 0, so "(NOT 0)" is true and the row is kept.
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
    // Falling back must happen before any argument is appended, since a value without a
    // placeholder would shift all later ones. For the same reason a range checks both its bounds
    // first.
    if (!value) return residual(test, context);
    if (compare.op == QueryOperator::between) {
        if (!compare.upperValue) return residual(test, context);
        std::optional<db::Value> upper =
            bindableValue(*compare.upperValue, test.column, context.columnTypes);
        if (!upper) return residual(test, context);
        context.arguments.push_back(std::move(*value));
        context.arguments.push_back(std::move(*upper));
        // The NULL guard makes the result 0 instead of NULL for an absent value. This matters
        // under NOT: for a NULL column, "NOT (c >= ? AND c <= ?)" is NULL and would drop the row,
        // while the guarded form gives NOT 0, which is 1.
        return "(" + c + " IS NOT NULL AND " + c + " >= ? AND " + c + " <= ?)";
    }
    const char* op = comparisonOperator(compare.op);
    if (!op) return residual(test, context);
    context.arguments.push_back(std::move(*value));
    // An absent value counts as different from any bound one, so it passes here, though it fails
    // the other comparisons.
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

std::string translateNode(const CompiledQueryFilter::Node& node, CompileContext& context);

bool isGroup(const CompiledQueryFilter::Node& node) {
    using F = CompiledQueryFilter;
    return std::holds_alternative<F::And>(node.value) ||
           std::holds_alternative<F::Or>(node.value) || std::holds_alternative<F::Not>(node.value);
}

// Appends the postfix steps of `node`, translating every member that is no
// group into `members`. Recursion is bounded by the filter's own nesting,
// which the filter reader limits.
void appendGroupSteps(const CompiledQueryFilter::Node& node, CompileContext& context,
                      FilterGroupProgram& program, std::vector<std::string>& members) {
    using F = CompiledQueryFilter;
    using Op = FilterGroupProgram::Op;
    // Members come before their operator: And(a, Or(b, c)) yields member 0, member 1, member 2,
    // any 2, all 2. An empty group yields a count of 0, which evaluate() turns into true for all
    // and false for any.
    if (const auto* all = std::get_if<F::And>(&node.value)) {
        for (const auto& member : all->members) appendGroupSteps(member, context, program, members);
        program.steps.push_back({Op::all, uint32_t(all->members.size())});
    } else if (const auto* any = std::get_if<F::Or>(&node.value)) {
        for (const auto& member : any->members) appendGroupSteps(member, context, program, members);
        program.steps.push_back({Op::any, uint32_t(any->members.size())});
    } else if (const auto* negation = std::get_if<F::Not>(&node.value)) {
        appendGroupSteps(*negation->inner, context, program, members);
        program.steps.push_back({Op::negate, 0});
    } else {
        program.steps.push_back({Op::member, uint32_t(members.size())});
        members.push_back(translateNode(node, context));
    }
}

std::string translateGroup(const CompiledQueryFilter::Node& node, CompileContext& context) {
    if (context.polarity != Polarity::view) {
        // Narrowing: the group keeps every row (or, negated, none is sure to
        // pass); its residual tests are still counted so later calls keep
        // their numbers.
        CompileContext scratch(context.columnTypes);
        scratch.leafCount = context.leafCount;
        FilterGroupProgram ignored;
        std::vector<std::string> members;
        // The scratch context is in view mode, so it counts each residual test below the group.
        // Its arguments are dropped with it, because the constant returned here has no
        // placeholders for them.
        appendGroupSteps(node, scratch, ignored, members);
        context.leafCount = scratch.leafCount;
        return context.polarity == Polarity::positive ? "1" : "0";
    }
    FilterGroupProgram program;
    std::vector<std::string> members;
    appendGroupSteps(node, context, program, members);
    program.memberCount = members.size();
    if (members.size() >
        FilterGroupProgram::kBitsPerArgument * FilterGroupProgram::kMaximumArguments)
        throw std::length_error("The filter has too many tests to evaluate.");
    const size_t g = context.groups.size();
    context.groups.push_back(std::move(program));
    // Each member counts as 1 only when its SQL value is exactly 1; the
    // sums are flat chains, which the parser reads without nesting.
    std::string out = "kel_group(" + std::to_string(g) + ", id";
    // An argument takes 62 members with weights 1, 2, 4 and so on, so its sum stays within a
    // signed 64-bit integer. With 63 members, the last one opens a second argument, again with
    // weight 1.
    for (size_t i = 0; i < members.size(); ++i) {
        const size_t bit = i % FilterGroupProgram::kBitsPerArgument;
        out += bit == 0 ? ", " : " + ";
        out += "((" + members[i] + ") IS 1)";
        if (bit) out += "*" + std::to_string(int64_t(1) << bit);
    }
    // A group made only of empty groups has no members; the call still gets one packed argument,
    // which no step reads.
    if (members.empty()) out += ", 0";
    return out + ")";
}

std::string translate(const CompiledQueryFilter::Node& node, CompileContext& context) {
    if (!isGroup(node)) return translateNode(node, context);
    // Only groups count towards the depth, so a plain test at the limit is still written as SQL.
    // With a limit of 16, a group inside 16 others goes into one call with everything below it.
    if (context.depth >= kSQLNestingLimit) return translateGroup(node, context);
    ++context.depth;
    std::string sql = translateNode(node, context);
    --context.depth;
    return sql;
}

std::string translateNode(const CompiledQueryFilter::Node& node, CompileContext& context) {
    using F = CompiledQueryFilter;
    // An empty list is answered here because joined() would write "()". The constants agree with
    // what evaluate() gives for a count of 0.
    if (const auto* all = std::get_if<F::And>(&node.value))
        return all->members.empty() ? "1" : joined(all->members, " AND ", context);
    if (const auto* any = std::get_if<F::Or>(&node.value))
        return any->members.empty() ? "0" : joined(any->members, " OR ", context);
    if (const auto* negation = std::get_if<F::Not>(&node.value)) {
        Polarity saved = context.polarity;
        // Both lines test the saved polarity; testing the current one would let the second undo
        // the first. View mode has no opposite and stays as it is.
        if (saved == Polarity::positive) context.polarity = Polarity::negated;
        if (saved == Polarity::negated) context.polarity = Polarity::positive;
        std::string inner = translate(*negation->inner, context);
        context.polarity = saved;
        return "(NOT " + inner + ")";
    }
    if (const auto* kinds = std::get_if<F::Kinds>(&node.value)) {
        std::string list;
        // The index in the list is the kind's number: with entries 1 and 3 set, the result is
        // "kind IN (1,3)". With none set, no row passes.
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

// A column with no stored class passes for either bit, as it holds no value that could differ in
// class. One holding both integers and reals passes for neither.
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
            // Booleans are stored as integers too, but comparing one with a number is left to
            // kel_leaf.
            if (type == ColumnValueType::boolean || !holdsOnly(stored, storage_class_bit::integer))
                return std::nullopt;
            return db::Value::integer(*value.intValue());
        case CellValue::Case::real: {
            double d = *value.doubleValue();
            // Likewise a plain number is not compared with a date, though both are stored as
            // reals. NaN must not be bound, as SQLite would turn it into NULL.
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

// Runs the steps on a stack of values. For And(a, Or(b, c)) with a and c true, the packed argument
// is 5: the members push 1, 0, 1, any 2 leaves 1, 1, and all 2 leaves 1, so the group is true.
bool FilterGroupProgram::evaluate(const std::vector<int64_t>& packed) const {
    std::vector<bool> stack;
    stack.reserve(steps.size());
    for (const Step& step : steps) {
        switch (step.op) {
            case Op::member: {
                // Member 62 is bit 0 of argument 1, mirroring how translateGroup() packs them.
                const size_t argument = step.count / kBitsPerArgument;
                if (argument >= packed.size()) return false;
                stack.push_back(((packed[argument] >> (step.count % kBitsPerArgument)) & 1) != 0);
                break;
            }
            case Op::all:
            case Op::any: {
                // Without this check the subtraction below would wrap around.
                if (stack.size() < step.count) return false;
                // Starts from the value that changes nothing, true for all and false for any,
                // which is also the result for a count of 0.
                bool value = step.op == Op::all;
                for (size_t i = stack.size() - step.count; i < stack.size(); ++i)
                    value = step.op == Op::all ? value && stack[i] : value || stack[i];
                stack.resize(stack.size() - step.count);
                stack.push_back(value);
                break;
            }
            case Op::negate:
                if (stack.empty()) return false;
                stack.back() = !stack.back();
                break;
        }
    }
    return stack.size() == 1 && stack.back();
}

// It has no tree, so conditionForTest() returns this same "0" for it.
SQLFilter SQLFilter::failed() {
    SQLFilter f;
    f.sql = "0";
    return f;
}

SQLFilter SQLFilter::compile(std::shared_ptr<const CompiledQueryFilter::Node> root, ListID list,
                             const ColumnStorageClasses& columnTypes) {
    SQLFilter f;
    // Set before the walk, since the context refers to this member. It is also kept for
    // conditionForTest(), which must decide between SQL and residual exactly as here, or the test
    // numbers would no longer match.
    f.columnTypes = columnTypes;
    CompileContext context(f.columnTypes);
    f.sql = translate(*root, context);
    f.arguments = std::move(context.arguments);
    f.tests = std::move(context.tests);
    f.groups = std::move(context.groups);
    f.list = list;
    f.root = std::move(root);
    return f;
}

std::pair<std::string, std::vector<db::Value>> SQLFilter::conditionForTest(size_t n) const {
    if (!root) return {sql, arguments};
    CompileContext context(columnTypes);
    context.polarity = Polarity::positive;
    // For And(t0, t1), both residual, n = 1 gives "(kel_leaf(0, …) AND 1)": only rows passing t0
    // need t1. For Or(t0, t1) the same n gives "… OR 1", which keeps every row. With n = 0 no call
    // remains.
    context.leafLimit = n;
    std::string condition = translate(*root, context);
    return {std::move(condition), std::move(context.arguments)};
}

}  // namespace kel
