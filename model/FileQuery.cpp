/*
 * Gives filter trees, sort keys and queries a structural hash and a canonical JSON form, and reads
 * them back from JSON. Hashing and writing switch on nodeCase() and recurse into inner filters.
 * Reading goes the other way: FileQuery::fromJson passes its filter to readFilter, which picks a
 * node by the keys present and descends into its members, while readPredicate turns column tests
 * into typed values using the calendar passed along. All three sides cover the same node kinds, so
 * a new kind needs a branch in each.
 */
#include "model/FileQuery.h"

#include "model/FileKindNames.h"
#include "model/Hasher.h"
#include "model/Text.h"

namespace kel {

// MARK: Values

uint64_t ColumnPredicate::hash() const {
    // A presence flag precedes each optional, so a test with only a value feeds 1, hash, 0 and one
    // with only an upper value feeds 0, 1, hash, which keeps the two sequences distinct. A field
    // added to the struct joins the defaulted equality by itself but has to be fed here by hand,
    // or predicates differing only there would collide.
    Hasher h;
    h.feed(static_cast<uint64_t>(column));
    h.feed(static_cast<uint64_t>(op));
    h.feed(value.has_value());
    if (value) h.feed(value->hash());
    h.feed(upperValue.has_value());
    if (upperValue) h.feed(upperValue->hash());
    h.feed(caseSensitive);
    return h.value();
}

bool QueryFilter::And::operator==(const And& o) const {
    return members == o.members;
}
bool QueryFilter::Or::operator==(const Or& o) const {
    return members == o.members;
}
bool QueryFilter::Not::operator==(const Not& o) const {
    // A defaulted comparison would compare addresses, so equal trees built separately would
    // differ. Matching pointers, two null ones included, settle it at once; otherwise both must be
    // set before the trees behind them are compared.
    if (inner == o.inner) return true;
    return inner && o.inner && *inner == *o.inner;
}

QueryFilter QueryFilter::notOf(QueryFilter inner) {
    // A filter cannot hold itself by value inside its own variant, so the inner one sits behind a
    // shared pointer, and copies of the outer filter share it. Not nodes are built only here,
    // which is why hash() and toJson() dereference the pointer without a test.
    return QueryFilter(Not{std::make_shared<const QueryFilter>(std::move(inner))});
}

QueryFilter QueryFilter::predicate(ColumnID column, QueryOperator op,
                                   std::optional<QueryValue> value,
                                   std::optional<QueryValue> upperValue, bool caseSensitive) {
    return QueryFilter(
        ColumnPredicate{column, op, std::move(value), std::move(upperValue), caseSensitive});
}

std::optional<QueryFilter> QueryFilter::allOf(std::vector<std::optional<QueryFilter>> filters) {
    std::vector<QueryFilter> present;
    for (auto& f : filters)
        if (f) present.push_back(std::move(*f));
    if (present.empty()) return std::nullopt;
    if (present.size() == 1) return std::move(present.front());
    return andOf(std::move(present));
}

std::string QueryFilter::normalizedExtension(std::string_view text) {
    // Trimming comes first so that the dot is at the front when it is tested: " .JPG" becomes
    // ".jpg", then "jpg".
    std::string out = lowercased(trimmedWhiteSpace(text));
    if (!out.empty() && out.front() == '.') out.erase(0, 1);
    return out;
}

uint64_t QueryFilter::hash() const {
    Hasher h;
    // The index goes in first, so an empty `and` and an empty `or` feed different input although
    // both have zero members. nodeCase() casts this same index, so the order of Case must match
    // the order of the alternatives in Node.
    h.feed(static_cast<uint64_t>(node_.index()));
    switch (nodeCase()) {
        case Case::and_:
        case Case::or_: {
            const auto& members = nodeCase() == Case::and_ ? as<And>()->members : as<Or>()->members;
            h.feed(static_cast<uint64_t>(members.size()));
            for (const QueryFilter& m : members) h.feed(m.hash());
            break;
        }
        case Case::not_:
            h.feed(as<Not>()->inner->hash());
            break;
        case Case::kind:
            h.feed(static_cast<uint64_t>(as<Kind>()->kinds.size()));
            for (FileKind k : as<Kind>()->kinds) h.feed(rawValue(k));
            break;
        case Case::extensions:
            h.feed(static_cast<uint64_t>(as<Extensions>()->extensions.size()));
            for (const std::string& e : as<Extensions>()->extensions) h.feed(canonicalHash(e));
            break;
        case Case::column:
            h.feed(as<ColumnPredicate>()->hash());
            break;
        case Case::duplicatesOnly:
            break;
    }
    return h.value();
}

uint64_t QuerySort::hash() const {
    Hasher h;
    h.feed(static_cast<uint64_t>(column));
    h.feed(ascending);
    return h.value();
}

uint64_t FileQuery::hash() const {
    Hasher h;
    // The flags keep a limit of 0 apart from no limit, and the sort count marks where the sort
    // keys end and the limit begins.
    h.feed(filter.has_value());
    if (filter) h.feed(filter->hash());
    h.feed(static_cast<uint64_t>(sort.size()));
    for (const QuerySort& s : sort) h.feed(s.hash());
    h.feed(limit.has_value());
    if (limit) h.feed(*limit);
    h.feed(offset.has_value());
    if (offset) h.feed(*offset);
    return h.value();
}

// MARK: Writing

Json QueryFilter::toJson() const {
    Json out = Json::object();
    switch (nodeCase()) {
        case Case::and_:
        case Case::or_: {
            const auto& members = nodeCase() == Case::and_ ? as<And>()->members : as<Or>()->members;
            Json array = Json::array();
            for (const QueryFilter& m : members) array.push_back(m.toJson());
            out[nodeCase() == Case::and_ ? "and" : "or"] = std::move(array);
            break;
        }
        case Case::not_:
            out["not"] = as<Not>()->inner->toJson();
            break;
        case Case::kind: {
            Json array = Json::array();
            for (FileKind k : as<Kind>()->kinds) array.push_back(std::string(fileKindName(k)));
            out["kind"] = std::move(array);
            break;
        }
        case Case::extensions: {
            Json array = Json::array();
            for (const std::string& e : as<Extensions>()->extensions) array.push_back(e);
            out["extension"] = std::move(array);
            break;
        }
        case Case::column: {
            const ColumnPredicate& p = *as<ColumnPredicate>();
            out["column"] = std::string(rawValue(p.column));
            out["op"] = std::string(rawValue(p.op));
            // Both bounds are written whenever the operator is between, with null for a missing
            // one, because the reader tells low from high by position: an upper bound alone gives
            // [null, high].
            if (p.op == QueryOperator::between) {
                Json bounds = Json::array();
                bounds.push_back(p.value ? p.value->jsonScalar().toJson() : Json(nullptr));
                bounds.push_back(p.upperValue ? p.upperValue->jsonScalar().toJson()
                                              : Json(nullptr));
                out["value"] = std::move(bounds);
            } else if (p.value) {
                out["value"] = p.value->jsonScalar().toJson();
            }
            if (p.caseSensitive) out["caseSensitive"] = true;
            break;
        }
        case Case::duplicatesOnly:
            out["duplicatesOnly"] = true;
            break;
    }
    return out;
}

Json QuerySort::toJson() const {
    Json out = Json::object();
    out["column"] = std::string(rawValue(column));
    out["ascending"] = ascending;
    return out;
}

Json FileQuery::toJson() const {
    Json out = Json::object();
    // Absent parts leave no key, so a default query is written as {}, and fromJson turns each
    // missing key back into the same absent or empty part.
    if (filter) out["filter"] = filter->toJson();
    if (!sort.empty()) {
        Json array = Json::array();
        for (const QuerySort& s : sort) array.push_back(s.toJson());
        out["sort"] = std::move(array);
    }
    if (limit) out["limit"] = *limit;
    if (offset) out["offset"] = *offset;
    return out;
}

// MARK: Reading

namespace {

// Deeper filters than this are refused rather than read recursively to the
// end of the stack; real filters are a few levels deep.
constexpr int kMaxFilterDepth = 200;

const Json& nonNull(const Json& value, std::string_view expected) {
    if (value.is_null()) throw DecodingError::valueNotFound(expected);
    return value;
}

const Json& arrayValue(const Json& value, std::string_view expected) {
    nonNull(value, expected);
    if (!value.is_array()) throw DecodingError::typeMismatch(expected, value);
    return value;
}

// A comma-separated text (pieces trimmed, empty pieces dropped) or an array
// of texts taken as they are.
std::vector<std::string> readNameList(const Json& value) {
    std::vector<std::string> names;
    if (value.is_string()) {
        std::string_view text = value.get_ref<const std::string&>();
        size_t start = 0;
        // The loop runs one step past the last character so that the end of the text closes a
        // piece just as a comma does. For "jpg,,png" pieces close at 3, 4 and 8; at 4 the start is
        // also 4, so nothing is added, and two names remain.
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == ',') {
                if (i > start) names.emplace_back(trimmedWhiteSpace(text.substr(start, i - start)));
                start = i + 1;
            }
        }
        return names;
    }
    for (const Json& element : arrayValue(value, "Array<String>"))
        names.push_back(json::asString(element));
    return names;
}

std::string kindNameList() {
    std::string out;
    for (FileKind k : kAllFileKinds) {
        if (!out.empty()) out += ", ";
        out += fileKindName(k);
    }
    return out;
}

QueryValue coerce(const JSONScalar& scalar, ColumnID column, bool asText,
                  const Calendar& calendar) {
    // Rethrowing lets callers of fromJson see a failed coercion as the same error type as other
    // malformed input, with its message kept.
    try {
        return coerceQueryValue(scalar, column, asText, calendar);
    } catch (const CoercionError& e) {
        throw DecodingError::dataCorrupted(e.what());
    }
}

ColumnPredicate readPredicate(const Json& object, const Calendar& calendar) {
    ColumnPredicate p;
    std::string columnText = json::requireString(object, "column");
    auto column = columnIDFromRawValue(columnText);
    if (!column) throw DecodingError::dataCorrupted("Unknown column '" + columnText + "'.");
    p.column = *column;
    std::string opText = json::requireString(object, "op");
    auto op = parseQueryOperator(opText);
    if (!op) throw DecodingError::dataCorrupted("Unknown operator '" + opText + "'.");
    p.op = *op;
    if (const Json* flag = json::optional(object, "caseSensitive"))
        p.caseSensitive = json::asBool(*flag);

    // Returning before the lookup means that a "value" given with these two operators is ignored,
    // not refused.
    if (p.op == QueryOperator::isEmpty || p.op == QueryOperator::isNotEmpty) return p;
    auto valueIt = object.find("value");
    if (valueIt == object.end()) throw DecodingError::keyNotFound("value");
    if (p.op == QueryOperator::between) {
        std::vector<JSONScalar> bounds;
        for (const Json& element : arrayValue(*valueIt, "Array<JSONScalar>"))
            bounds.push_back(JSONScalar::fromJson(element));
        if (bounds.size() != 2)
            throw DecodingError::dataCorrupted("'between' needs a [low, high] value.");
        // A null bound is an absent bound: that is how a between test with a
        // missing bound is written, and it must read back as itself (compiling
        // it reports the missing bound).
        if (!bounds[0].isNull()) p.value = coerce(bounds[0], p.column, false, calendar);
        if (!bounds[1].isNull()) p.upperValue = coerce(bounds[1], p.column, false, calendar);
        return p;
    }
    // The operator takes part in the coercion as well as the column: isTextOperator sets asText,
    // while the bounds of between are read with it off.
    p.value = coerce(JSONScalar::fromJson(*valueIt), p.column, isTextOperator(p.op), calendar);
    return p;
}

QueryFilter readFilter(const Json& value, const Calendar& calendar, int depth) {
    // The root is depth 0 and each `and`, `or` or `not` adds one, so depth 200 is still read and
    // 201 throws. Testing before any descent bounds the recursion here and, for trees that came
    // from JSON, in hash() and toJson() too.
    if (depth > kMaxFilterDepth)
        throw DecodingError::dataCorrupted("The filter is nested too deeply.");
    json::expectObject(value);
    auto has = [&](const char* key) { return value.contains(key); };
    auto readMembers = [&](const char* key) {
        std::vector<QueryFilter> members;
        for (const Json& element : arrayValue(value.at(key), "Array<QueryFilter>"))
            members.push_back(readFilter(element, calendar, depth + 1));
        return members;
    };
    // Keys are tested in a fixed order and the first one found decides: an object with both "and"
    // and "kind" is read as the `and`, and its "kind" is ignored.
    if (has("and")) return QueryFilter::andOf(readMembers("and"));
    if (has("or")) return QueryFilter::orOf(readMembers("or"));
    if (has("not"))
        return QueryFilter::notOf(
            readFilter(nonNull(value.at("not"), "QueryFilter"), calendar, depth + 1));
    if (has("kind")) {
        std::vector<FileKind> kinds;
        for (const std::string& name : readNameList(nonNull(value.at("kind"), "Array<String>"))) {
            auto kind = fileKindNamed(name);
            // One unknown name fails the whole filter; dropping it instead would silently change
            // which records pass.
            if (!kind)
                throw DecodingError::dataCorrupted("Unknown kind '" + name +
                                                   "'. Use one of: " + kindNameList() + ".");
            kinds.push_back(*kind);
        }
        return QueryFilter::kind(std::move(kinds));
    }
    if (has("extension")) {
        std::vector<std::string> extensions;
        // Normalising here makes ".JPG" and "jpg" read as equal filters. The extensions() builder
        // stores its list as given, so other callers have to normalise for themselves.
        for (const std::string& name :
             readNameList(nonNull(value.at("extension"), "Array<String>")))
            extensions.push_back(QueryFilter::normalizedExtension(name));
        return QueryFilter::extensions(std::move(extensions));
    }
    if (has("duplicatesOnly")) {
        if (json::asBool(nonNull(value.at("duplicatesOnly"), "Bool")))
            return QueryFilter::duplicatesOnly();
        // False means no restriction, not a search for files without duplicates, so it becomes an
        // empty `and`, which passes every record and is written back as {"and": []}.
        return QueryFilter::andOf({});
    }
    if (has("column")) return QueryFilter::column(readPredicate(value, calendar));
    // An empty object ends up here as well: {} is an error, not a filter that passes everything.
    throw DecodingError::dataCorrupted(
        "A filter needs one of: and, or, not, kind, extension, duplicatesOnly, column.");
}

}  // namespace

QueryFilter QueryFilter::fromJson(const Json& value, const Calendar& calendar) {
    return readFilter(value, calendar, 0);
}

QueryFilter QueryFilter::fromJson(const Json& value) {
    return fromJson(value, Calendar::current());
}

QuerySort QuerySort::fromJson(const Json& value) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // The emptiness test must come first, since front() on an empty string is undefined.
        // "-size" sets descending and looks up "size"; without the dash the whole text is looked
        // up.
        bool descending = !text.empty() && text.front() == '-';
        auto column = columnIDFromRawValue(descending ? std::string_view(text).substr(1)
                                                      : std::string_view(text));
        if (!column) throw DecodingError::dataCorrupted("Unknown column '" + text + "'");
        return QuerySort{*column, !descending};
    }
    json::expectObject(value);
    QuerySort sort;
    sort.column = columnIDFromJson(json::require(value, "column"));
    if (const Json* ascending = json::optional(value, "ascending"))
        sort.ascending = json::asBool(*ascending);
    return sort;
}

FileQuery FileQuery::fromJson(const Json& value, const Calendar& calendar) {
    json::expectObject(value);
    FileQuery query;
    if (const Json* filter = json::optional(value, "filter"))
        query.filter = QueryFilter::fromJson(*filter, calendar);
    if (const Json* sort = json::optional(value, "sort")) {
        for (const Json& key : arrayValue(*sort, "Array<QuerySort>"))
            query.sort.push_back(QuerySort::fromJson(key));
    }
    // No range check happens here; validate() is where a negative limit or offset is reported.
    if (const Json* limit = json::optional(value, "limit")) query.limit = json::asInt64(*limit);
    if (const Json* offset = json::optional(value, "offset")) query.offset = json::asInt64(*offset);
    return query;
}

FileQuery FileQuery::fromJson(const Json& value) {
    return fromJson(value, Calendar::current());
}

}  // namespace kel
