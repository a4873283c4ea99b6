/*
 * Turns a query filter into a tree of ready-made tests and runs that tree against file records.
 * Compiling does the work that is the same for each record: it checks operands, resolves values
 * against a reference time and calendar, and prepares text needles and regular expressions,
 * throwing FileQueryError on bad input. Evaluation then walks the tree and looks up one cell per
 * column test. The query functions build on both halves, with apply() running filter, sort and
 * slice in that order.
 */
#include "model/CompiledQueryFilter.h"

#include "model/SortKey.h"
#include "model/Text.h"

#include <algorithm>

namespace kel {

// MARK: Compiling

namespace {

std::string needsValueMessage(const ColumnPredicate& p) {
    return "'" + std::string(rawValue(p.column)) + " " + std::string(rawValue(p.op)) +
           "' needs a value";
}

// Builds the test for one column, throwing if an operand the operator needs is absent. Only the
// comparison operators use the reference time and calendar; the text operators and regex work on
// the operand's textForm(). The Empty test set first is a starting value that each returning
// branch replaces.
ColumnTest compilePredicate(const ColumnPredicate& p, TimePoint reference,
                            const Calendar& calendar) {
    ColumnTest test{p.column, ColumnTest::Empty{true}};
    switch (p.op) {
        case QueryOperator::contains:
        case QueryOperator::beginsWith:
        case QueryOperator::endsWith: {
            if (!p.value) throw FileQueryError::invalid(needsValueMessage(p));
            std::string operand = p.value->textForm();
            // The needle is built before the next statement, which moves operand away.
            auto needle = std::make_shared<const TextNeedle>(operand, p.caseSensitive);
            test.test =
                ColumnTest::Text{p.op, std::move(operand), p.caseSensitive, std::move(needle)};
            return test;
        }
        case QueryOperator::regex: {
            if (!p.value)
                throw FileQueryError::invalid("'" + std::string(rawValue(p.column)) +
                                              " regex' needs a pattern");
            std::string pattern = p.value->textForm();
            // The flag is inverted because compile() takes "ignore case" where the predicate holds
            // "case sensitive".
            auto regex = UserRegex::compile(pattern, !p.caseSensitive);
            if (!regex) throw FileQueryError::invalid("bad regular expression '" + pattern + "'");
            test.test = ColumnTest::Regex{std::move(regex)};
            return test;
        }
        case QueryOperator::between:
            // Both bounds are demanded here, so a compiled between test has an upper value.
            if (!p.value || !p.upperValue)
                throw FileQueryError::invalid("'" + std::string(rawValue(p.column)) +
                                              " between' needs two values");
            test.test =
                ColumnTest::Compare{p.op, p.value->cellValue(reference, calendar),
                                    p.upperValue->cellValue(reference, calendar), p.caseSensitive};
            return test;
        case QueryOperator::isEmpty:
            test.test = ColumnTest::Empty{true};
            return test;
        case QueryOperator::isNotEmpty:
            test.test = ColumnTest::Empty{false};
            return test;
        case QueryOperator::equals:
        case QueryOperator::notEquals:
        case QueryOperator::lt:
        case QueryOperator::lte:
        case QueryOperator::gt:
        case QueryOperator::gte:
            if (!p.value) throw FileQueryError::invalid(needsValueMessage(p));
            test.test = ColumnTest::Compare{p.op, p.value->cellValue(reference, calendar),
                                            std::nullopt, p.caseSensitive};
            return test;
    }
    throw FileQueryError::invalid(needsValueMessage(p));
}

}  // namespace

// Compiles recursively, keeping the nesting and the order of members. An error in any nested
// predicate leaves through all levels, so a caller gets either a complete tree or an exception.
CompiledQueryFilter::Node compileFilter(const QueryFilter& filter, TimePoint reference,
                                        const Calendar& calendar) {
    using Node = CompiledQueryFilter::Node;
    switch (filter.nodeCase()) {
        case QueryFilter::Case::and_:
        case QueryFilter::Case::or_: {
            const auto& members = filter.nodeCase() == QueryFilter::Case::and_
                                      ? filter.as<QueryFilter::And>()->members
                                      : filter.as<QueryFilter::Or>()->members;
            std::vector<Node> compiled;
            compiled.reserve(members.size());
            for (const QueryFilter& m : members)
                compiled.push_back(compileFilter(m, reference, calendar));
            if (filter.nodeCase() == QueryFilter::Case::and_)
                return Node{CompiledQueryFilter::And{std::move(compiled)}};
            return Node{CompiledQueryFilter::Or{std::move(compiled)}};
        }
        case QueryFilter::Case::not_:
            // The inner node sits behind a shared pointer because a node cannot contain another
            // node by value.
            return Node{CompiledQueryFilter::Not{std::make_shared<const Node>(
                compileFilter(*filter.as<QueryFilter::Not>()->inner, reference, calendar))}};
        case QueryFilter::Case::kind: {
            CompiledQueryFilter::Kinds kinds;
            for (FileKind k : filter.as<QueryFilter::Kind>()->kinds)
                kinds.contains[static_cast<size_t>(k)] = true;
            return Node{kinds};
        }
        case QueryFilter::Case::extensions: {
            CompiledQueryFilter::Extensions set;
            for (const std::string& e : filter.as<QueryFilter::Extensions>()->extensions)
                set.extensions.insert(QueryFilter::normalizedExtension(e));
            return Node{std::move(set)};
        }
        case QueryFilter::Case::column:
            return Node{compilePredicate(*filter.as<ColumnPredicate>(), reference, calendar)};
        case QueryFilter::Case::duplicatesOnly:
            return Node{CompiledQueryFilter::DuplicatesOnly{}};
    }
    // An empty And accepts every record.
    return Node{CompiledQueryFilter::And{}};
}

CompiledQueryFilter::CompiledQueryFilter(const std::optional<QueryFilter>& filter,
                                         TimePoint reference, const Calendar& calendar) {
    if (filter) root = compileFilter(*filter, reference, calendar);
}

// MARK: Evaluating

namespace {

bool evaluateText(const CellValue& cell, const ColumnTest::Text& test) {
    TextNeedle::Anchor anchor;
    switch (test.op) {
        case QueryOperator::contains:
            anchor = TextNeedle::Anchor::anywhere;
            break;
        case QueryOperator::beginsWith:
            anchor = TextNeedle::Anchor::start;
            break;
        case QueryOperator::endsWith:
            anchor = TextNeedle::Anchor::end;
            break;
        default:
            return false;
    }
    // A text cell is searched in place through its view; only other cases pay for building a
    // string with textForm().
    if (auto text = cell.stringValue()) return test.needle->foundIn(*text, anchor);
    return test.needle->foundIn(cell.textForm(), anchor);
}

bool evaluateCompare(const CellValue* cell, const ColumnTest::Compare& test) {
    // A missing cell and a pair that cannot be compared get the same answer: true for notEquals,
    // false for the other operators. A date tested against a number therefore passes notEquals and
    // fails equals, lt and gt alike.
    bool whenIncomparable = test.op == QueryOperator::notEquals;
    if (!cell) return whenIncomparable;
    auto c = CellValue::compare(*cell, test.value, test.caseSensitive);
    if (!c) return whenIncomparable;
    switch (test.op) {
        case QueryOperator::equals:
            return *c == 0;
        case QueryOperator::notEquals:
            return *c != 0;
        case QueryOperator::lt:
            // The tests below rely on compare() returning exactly -1, 0 or 1, not just a negative
            // or positive number.
            return *c == -1;
        case QueryOperator::lte:
            return *c != 1;
        case QueryOperator::gt:
            return *c == 1;
        case QueryOperator::gte:
            return *c != -1;
        // c already holds the comparison with the lower bound. Both ends are included: for 1 to 5,
        // a cell of 5 gives 1 and then 0 and passes. With the bounds given as 5 to 1 no number
        // passes, as 3 fails the lower test and 5 the upper.
        case QueryOperator::between: {
            if (*c == -1 || !test.upperValue) return false;
            auto upper = CellValue::compare(*cell, *test.upperValue, test.caseSensitive);
            return upper && *upper != 1;
        }
        default:
            return false;
    }
}

}  // namespace

bool evaluateColumnTest(const CellValue* cell, const ColumnTest& test) {
    // The numbers are positions in the variant: Compare, Text, Regex, Empty. Reordering its
    // alternatives means renumbering these cases.
    switch (test.test.index()) {
        case 0:
            return evaluateCompare(cell, std::get<ColumnTest::Compare>(test.test));
        case 1:
            return cell && evaluateText(*cell, std::get<ColumnTest::Text>(test.test));
        case 2: {
            if (!cell) return false;
            const auto& regex = std::get<ColumnTest::Regex>(test.test).regex;
            if (auto text = cell->stringValue()) return regex->search(*text);
            return regex->search(cell->textForm());
        }
        case 3: {
            bool isEmpty = std::get<ColumnTest::Empty>(test.test).isEmpty;
            if (!cell) return isEmpty;
            // An empty text counts as empty just like a missing cell. A cell of another case is
            // never empty, even when it holds 0 or false.
            if (auto text = cell->stringValue()) return text->empty() ? isEmpty : !isEmpty;
            return !isEmpty;
        }
    }
    return false;
}

// And and Or stop at the first member that settles the answer. Without members, And accepts the
// record and Or rejects it. As in evaluateColumnTest(), the case numbers are positions in the
// variant.
bool matchesRecord(const CompiledQueryFilter::Node& node, const FileRecord& record) {
    switch (node.value.index()) {
        case 0:
            for (const auto& m : std::get<CompiledQueryFilter::And>(node.value).members)
                if (!matchesRecord(m, record)) return false;
            return true;
        case 1:
            for (const auto& m : std::get<CompiledQueryFilter::Or>(node.value).members)
                if (matchesRecord(m, record)) return true;
            return false;
        case 2:
            // This inverts the final answer, including the one for missing cells: a record without
            // a size fails a "less than" test on size and so passes its negation.
            return !matchesRecord(*std::get<CompiledQueryFilter::Not>(node.value).inner, record);
        case 3: {
            auto index = static_cast<size_t>(record.kind);
            const auto& kinds = std::get<CompiledQueryFilter::Kinds>(node.value).contains;
            // The bound test makes a kind number outside the table a non-match instead of a read
            // past its end.
            return index < kinds.size() && kinds[index];
        }
        case 4:
            return std::get<CompiledQueryFilter::Extensions>(node.value)
                       .extensions.count(record.lowercasedExtension()) > 0;
        case 5: {
            const auto& test = std::get<ColumnTest>(node.value);
            // A stored cell is tested through its pointer without a copy. Only when there is none
            // does queryCell() supply the name or path from the URL.
            if (const CellValue* stored = record.values.find(test.column))
                return evaluateColumnTest(stored, test);
            return evaluateColumnTest(record.queryCell(test.column), test);
        }
        case 6:
            // The presence of the cell decides; its value is not read.
            return record.values.contains(ColumnID::duplicateGroup);
    }
    return false;
}

bool CompiledQueryFilter::matches(const FileRecord& record) const {
    return !root || matchesRecord(*root, record);
}

// MARK: Records and queries

std::optional<CellValue> FileRecord::queryCell(ColumnID column) const {
    if (const CellValue* stored = values.find(column)) return *stored;
    if (column == ColumnID::name) return CellValue::text(url.name());
    if (column == ColumnID::path) return CellValue::text(url.text());
    return std::nullopt;
}

std::string FileRecord::lowercasedExtension() const {
    return lowercased(lossyUtf8(url.extension()));
}

void FileQuery::validate(TimePoint reference, const Calendar& calendar) const {
    // The compiled tree is discarded; the call is made for the exception it throws on a bad
    // predicate.
    if (filter) compileFilter(*filter, reference, calendar);
    if (limit && *limit < 0) throw FileQueryError::invalid("limit must be zero or more");
    if (offset && *offset < 0) throw FileQueryError::invalid("offset must be zero or more");
}

void FileQuery::validate() const {
    validate(TimePoint::now(), Calendar::current());
}

// Compiles once for all records and keeps their order. A filter that does not compile gives an
// empty result instead of an exception, so callers who need the reason must call validate().
// Without a filter all records are returned.
std::vector<FileRecord> FileQuery::filterRecords(const std::vector<FileRecord>& records,
                                                 TimePoint reference,
                                                 const Calendar& calendar) const {
    if (!filter) return records;
    std::optional<CompiledQueryFilter::Node> compiled;
    try {
        compiled = compileFilter(*filter, reference, calendar);
    } catch (const FileQueryError&) {
        return {};
    }
    std::vector<FileRecord> out;
    for (const FileRecord& record : records)
        if (matchesRecord(*compiled, record)) out.push_back(record);
    return out;
}

// Compiles the filter again on each call, so filterRecords() is the cheaper way to test many
// records.
bool FileQuery::matches(const FileRecord& record, TimePoint reference,
                        const Calendar& calendar) const {
    if (!filter) return true;
    try {
        return matchesRecord(compileFilter(*filter, reference, calendar), record);
    } catch (const FileQueryError&) {
        return false;
    }
}

std::vector<FileRecord> FileQuery::apply(const std::vector<FileRecord>& records,
                                         TimePoint reference, const Calendar& calendar) const {
    std::vector<FileRecord> kept = filterRecords(records, reference, calendar);
    if (!sort.empty()) kept = sortRecords(std::move(kept), sort);
    auto count = static_cast<int64_t>(kept.size());
    // Clamping keeps the start inside the list: a negative offset becomes 0, and one past the end
    // gives an empty result.
    int64_t start = offset ? std::clamp<int64_t>(*offset, 0, count) : 0;
    int64_t end = count;
    if (limit) {
        int64_t take = std::max<int64_t>(*limit, 0);
        // Comparing take with the records left avoids adding a huge limit to start, which could
        // overflow. With 10 records, offset 8 and limit 5, take exceeds the 2 left, so end is 10
        // and two records are returned.
        end = take > count - start ? count : start + take;
    }
    if (start == 0 && end == count) return kept;
    // The records are moved out of kept, which is a local copy, so the caller's list is untouched.
    return std::vector<FileRecord>(std::make_move_iterator(kept.begin() + start),
                                   std::make_move_iterator(kept.begin() + end));
}

}  // namespace kel
