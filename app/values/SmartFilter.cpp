/*
 * Keeps named filters, converts them to and from JSON, and supplies the five built-in ones. A
 * table holds the fixed texts of the built-ins and builtInRule() their queries; defaultFilter()
 * joins the two into a complete value. Description and comparison go back to the same sources to
 * tell whether a built-in was edited. The numeric value of a BuiltIn is both its table index and
 * the basis of its id, so the enum's order matters beyond this code's lookups.
 */
#include "app/values/SmartFilter.h"

#include <cstdio>

#include "app/values/KindTitles.h"
#include "model/Calendar.h"
#include "model/Column.h"
#include "model/Hasher.h"
#include "model/rules/RuleSummary.h"
#include "model/rules/RuleText.h"

namespace kel {

namespace {

// The views point at string literals, which live as long as the program, so the accessors can hand
// them out without copying.
struct SmartFilterBuiltInRow {
    std::string_view raw;
    std::string_view name;
    std::string_view symbol;
    std::string_view description;
};

// In case order.
constexpr std::array<SmartFilterBuiltInRow, 5> kSmartFilterBuiltIns{{
    {"largerThan100MB", "Larger than 100 MB", "drive-harddisk", "Files larger than 100 MB"},
    {"notOpened2Years", "Not opened in 2 years", "document-open-recent",
     "Files not opened in the last 2 years (never-opened files count if modified before then)"},
    {"photosWithoutLocation", "Photos without location", "image-x-generic",
     "Images with no GPS location"},
    {"duplicatesOnly", "Duplicates only", "edit-copy",
     "Files with a duplicate group. Find duplicates first."},
    {"modifiedThisMonth", "Modified this month", "x-office-calendar",
     "Files modified since the first day of this month"},
}};

// The enum value is the row index, so the table and the enum must change together: duplicatesOnly
// is 3 and reads the fourth row.
const SmartFilterBuiltInRow& builtInRow(SmartFilter::BuiltIn builtIn) {
    return kSmartFilterBuiltIns[static_cast<size_t>(builtIn)];
}

}  // namespace

// Feeds the six fields that operator== compares, so equal filters hash alike. A field added to the
// struct belongs here as well if equal and unequal values are to spread.
uint64_t SmartFilter::hash() const {
    Hasher h;
    h.feed(id.hash());
    h.feed(std::string_view(name));
    h.feed(std::string_view(symbol));
    h.feed(filter.has_value());
    if (filter) h.feed(filter->hash());
    h.feed(std::string_view(search));
    // -1 stands for no built-in; the enum's values start at 0, so it can't coincide with one of
    // them.
    h.feed(builtIn ? static_cast<int64_t>(*builtIn) : int64_t(-1));
    return h.value();
}

Json SmartFilter::toJson() const {
    Json out = Json::object();
    out["id"] = id.text();
    out["name"] = name;
    out["symbol"] = symbol;
    if (filter) out["filter"] = filter->toJson();
    out["search"] = search;
    // Stored by its raw text and not its number, so this key doesn't depend on the enum's order.
    if (builtIn) out["builtIn"] = std::string(rawValue(*builtIn));
    return out;
}

SmartFilter SmartFilter::fromJson(const Json& value) {
    json::expectObject(value);
    SmartFilter out;
    const std::string idText = json::requireString(value, "id");
    std::optional<Uuid> id = Uuid::parse(idText);
    if (!id) throw DecodingError::dataCorrupted("Not a UUID: " + idText);
    out.id = *id;
    out.name = json::requireString(value, "name");
    out.symbol = json::requireString(value, "symbol");
    out.search = json::requireString(value, "search");
    if (const Json* filter = json::optional(value, "filter"); filter && !filter->is_null())
        out.filter = QueryFilter::fromJson(*filter);
    // A null counts as absent here, as it does for the filter above, while an unknown text is an
    // error: the record isn't quietly read as a user's filter.
    if (const Json* builtIn = json::optional(value, "builtIn"); builtIn && !builtIn->is_null()) {
        const std::string raw = json::asString(*builtIn);
        out.builtIn = builtInFromRawValue(raw);
        if (!out.builtIn) throw DecodingError::dataCorrupted("Not a built-in smart filter: " + raw);
    }
    return out;
}

// Compares against a freshly built rule. A stored record carries its own copy of the rule, so
// changing builtInRule() or a built-in's name makes records saved earlier count as edited.
bool SmartFilter::isUnchangedBuiltIn() const {
    return builtIn && filter && *filter == builtInRule(*builtIn) && name == builtInName(*builtIn) &&
           search.empty();
}

std::string SmartFilter::description() const {
    if (isUnchangedBuiltIn()) return std::string(builtInDescription(*builtIn));
    std::string out;
    if (filter) {
        const Calendar calendar = Calendar::current();
        out = ruleSummary(
            *filter, [](ColumnID id) { return std::string(ColumnRegistry::columnTitle(id)); },
            kindName, SummaryContext{calendar, ""});
    }
    // The search stands alone when there is no summary text; otherwise it follows after a comma.
    if (!search.empty()) {
        if (!out.empty()) out += ", ";
        out += std::string("names matching ") + kOpenQuote + search + kCloseQuote;
    }
    return out.empty() ? "Smart filter" : out;
}

std::string_view SmartFilter::rawValue(BuiltIn builtIn) {
    return builtInRow(builtIn).raw;
}

// The match is exact, including upper and lower case; fromJson() turns a miss into a decoding
// error.
std::optional<SmartFilter::BuiltIn> SmartFilter::builtInFromRawValue(std::string_view text) {
    for (BuiltIn b : allBuiltIns)
        if (builtInRow(b).raw == text) return b;
    return std::nullopt;
}

// Ids come from the position, so duplicatesOnly (3) gets the one ending in 000000000004.
// Reordering the enum or inserting a case before others would give existing built-ins different
// ids; a case added at the end leaves them alone.
Uuid SmartFilter::builtInID(BuiltIn builtIn) {
    return seriesID(static_cast<int>(builtIn) + 1);
}

Uuid SmartFilter::seriesID(int number) {
    // The prefix has 24 characters and the number 12 digits, so with the closing zero the text
    // takes 37 of the 40 bytes. The number must not be negative: a minus sign would take a digit's
    // place and the text would not be a UUID.
    char text[40];
    std::snprintf(text, sizeof text, "A7B00000-0000-4000-9000-%012d", number);
    return *Uuid::parse(text);
}

std::optional<SmartFilter::BuiltIn> SmartFilter::builtInWithID(const Uuid& id) {
    for (BuiltIn b : allBuiltIns)
        if (builtInID(b) == id) return b;
    return std::nullopt;
}

QueryFilter SmartFilter::builtInRule(BuiltIn builtIn) {
    // Relative dates stay unresolved in the rule, so a kept filter moves on with time and still
    // equals a newly built one.
    const RelativeDate twoYearsAgo{-2, RelativeDate::Unit::year, false};
    switch (builtIn) {
        case BuiltIn::largerThan100MB:
            // 100 MB in decimal units; a file of exactly 100000000 bytes doesn't match.
            return QueryFilter::predicate(ColumnID::size, QueryOperator::gt,
                                          QueryValue::integer(100000000));
        case BuiltIn::notOpened2Years:
            // A file never opened has no date to compare, so the second branch judges it by its
            // modification date: one modified three years ago matches, one modified last week
            // doesn't. Folders are ruled out before either branch.
            return QueryFilter::andOf(
                {QueryFilter::notOf(QueryFilter::kind({FileKind::folder})),
                 QueryFilter::orOf(
                     {QueryFilter::predicate(ColumnID::dateLastOpened, QueryOperator::lt,
                                             QueryValue::relativeDate(twoYearsAgo)),
                      QueryFilter::andOf(
                          {QueryFilter::predicate(ColumnID::dateLastOpened, QueryOperator::isEmpty),
                           QueryFilter::predicate(ColumnID::date, QueryOperator::lt,
                                                  QueryValue::relativeDate(twoYearsAgo))})})});
        case BuiltIn::photosWithoutLocation:
            return QueryFilter::andOf(
                {QueryFilter::kind({FileKind::image}),
                 QueryFilter::predicate(ColumnID::latitude, QueryOperator::isEmpty)});
        case BuiltIn::duplicatesOnly:
            return QueryFilter::duplicatesOnly();
        case BuiltIn::modifiedThisMonth:
            // Amount 0 with the start-of-unit switch on means the beginning of the current month,
            // and gte includes that instant itself.
            return QueryFilter::predicate(
                ColumnID::date, QueryOperator::gte,
                QueryValue::relativeDate(RelativeDate{0, RelativeDate::Unit::month, true}));
    }
    return QueryFilter::duplicatesOnly();
}

std::string_view SmartFilter::builtInName(BuiltIn builtIn) {
    return builtInRow(builtIn).name;
}

std::string_view SmartFilter::builtInSymbol(BuiltIn builtIn) {
    return builtInRow(builtIn).symbol;
}

std::string_view SmartFilter::builtInDescription(BuiltIn builtIn) {
    return builtInRow(builtIn).description;
}

// The initializers follow the order in which the fields are declared. The empty search and the
// table's name make the result pass isUnchangedBuiltIn().
SmartFilter SmartFilter::defaultFilter(BuiltIn builtIn) {
    return SmartFilter{builtInID(builtIn),
                       std::string(builtInName(builtIn)),
                       std::string(builtInSymbol(builtIn)),
                       builtInRule(builtIn),
                       std::string(),
                       builtIn};
}

}  // namespace kel
