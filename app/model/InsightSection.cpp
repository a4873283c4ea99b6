/*
 * Names the kinds of Insights sections and converts arrangements to and from JSON. Ids, titles,
 * default sections and stored names of the built-in kinds come from one table, while breakdowns
 * derive theirs from the column. An arrangement is written and read one section at a time through
 * toJson() and fromJson(), which must agree on the member names. A reading error is thrown on to
 * the caller, so no partial arrangement is returned.
 */
#include "app/model/InsightSection.h"

#include <algorithm>
#include <array>

namespace kel {

namespace {

struct BuiltInKind {
    InsightSection::Kind::Case kindCase;
    std::string_view name;  // the id and the stored form's member
    std::string_view title;
};

using SectionCase = InsightSection::Kind::Case;

// Rows must stand in the order of Case, because caseName(), id() and title() use the case's value
// as the index: lenses is 10 and reads row 10. The names are also what stored arrangements
// contain, so after a rename fromJson() no longer recognises the old ones and refuses those
// arrangements.
constexpr std::array<BuiltInKind, InsightSection::Kind::kBuiltInCount> kBuiltIns{{
    {SectionCase::tiles, "tiles", "Summary"},
    {SectionCase::history, "history", "Since last scan"},
    {SectionCase::treemap, "treemap", "Folder map"},
    {SectionCase::suggestions, "suggestions", "Suggestions"},
    {SectionCase::kinds, "kinds", "Kinds"},
    {SectionCase::years, "years", "Files by year"},
    {SectionCase::extensions, "extensions", "Extensions"},
    {SectionCase::folders, "folders", "Largest folders"},
    {SectionCase::lastUsed, "lastUsed", "Last used"},
    {SectionCase::cameras, "cameras", "Cameras"},
    {SectionCase::lenses, "lenses", "Lenses"},
    {SectionCase::codecs, "codecs", "Video codecs"},
}};

// Together with "_0" this forms the stored shape of a breakdown, {"column":{"_0":"genre"}}. Both
// writing and reading use these constants.
constexpr std::string_view kColumnCase = "column";
constexpr std::string_view kColumnPayload = "_0";

}  // namespace

std::string_view InsightSection::Kind::caseName() const {
    // Tested before the table is used: Case::column has the value 12, and the rows end at 11.
    if (isColumn()) return kColumnCase;
    return kBuiltIns[size_t(case_)].name;
}

std::string InsightSection::Kind::id() const {
    // The prefix keeps breakdown ids apart from the built-in ones, none of which contains a dot.
    if (isColumn()) return "column." + std::string(rawValue(column_));
    return std::string(kBuiltIns[size_t(case_)].name);
}

std::string InsightSection::Kind::title() const {
    if (isColumn()) return std::string(ColumnRegistry::columnTitle(column_));
    return std::string(kBuiltIns[size_t(case_)].title);
}

const std::vector<InsightSection>& InsightSection::defaultSections() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<InsightSection> sections = [] {
        std::vector<InsightSection> all;
        for (const BuiltInKind& builtIn : kBuiltIns) all.push_back({builtIn.kindCase, true});
        return all;
    }();
    return sections;
}

const std::vector<ColumnID>& InsightSection::breakdownColumns() {
    static const std::vector<ColumnID> columns = [] {
        // These columns are refused whatever their type; the type test below sorts out the rest.
        constexpr std::array kLeftOut{ColumnID::name,           ColumnID::path, ColumnID::location,
                                      ColumnID::duplicateGroup, ColumnID::md5,  ColumnID::sha256,
                                      ColumnID::mapsLink};
        std::vector<ColumnID> offered;
        for (ColumnID column : ColumnRegistry::allColumns()) {
            const ColumnValueType type = ColumnRegistry::valueType(column);
            if (type != ColumnValueType::text && type != ColumnValueType::integer &&
                type != ColumnValueType::boolean)
                continue;
            if (std::find(kLeftOut.begin(), kLeftOut.end(), column) != kLeftOut.end()) continue;
            offered.push_back(column);
        }
        return offered;
    }();
    return columns;
}

Json InsightSection::toJson() const {
    // A built-in kind keeps this object empty and is written as {"tiles":{}}. The empty object
    // can't be left out, since fromJson() expects an object there.
    Json payload = Json::object();
    if (std::optional<ColumnID> column = kind.column())
        payload[std::string(kColumnPayload)] = std::string(rawValue(*column));
    Json kindObject = Json::object();
    kindObject[std::string(kind.caseName())] = std::move(payload);
    Json out = Json::object();
    out["kind"] = std::move(kindObject);
    out["shown"] = shown;
    return out;
}

InsightSection InsightSection::fromJson(const Json& value) {
    const Json& object = json::expectObject(value);
    const Json& kindObject = json::expectObject(json::require(object, "kind"));
    const bool shown = json::requireBool(object, "shown");
    // Exactly one member of "kind" must name a case; others are ignored.
    std::optional<Kind> kind;
    // Counts the known names: {"tiles":{},"years":{}} gives 2, and an object with only unknown
    // names gives 0. Both are refused after the loop.
    int recognised = 0;
    for (const auto& [name, payload] : kindObject.items()) {
        std::optional<Kind> named;
        if (name == kColumnCase) {
            // The name column only holds the place until the payload has been checked and the real
            // column is read from it below.
            named = Kind::breakdown(ColumnID::name);
        } else {
            for (const BuiltInKind& builtIn : kBuiltIns)
                if (name == builtIn.name) named = Kind(builtIn.kindCase);
        }
        // An unknown member is skipped before its payload is looked at, so its value may have any
        // shape.
        if (!named) continue;
        ++recognised;
        json::expectObject(payload);
        if (named->isColumn())
            named = Kind::breakdown(columnIDFromJson(json::require(payload, kColumnPayload)));
        kind = named;
    }
    // Past this check exactly one case was recognised, so `kind` holds a value and can be
    // dereferenced.
    if (recognised != 1)
        throw DecodingError::dataCorrupted("Invalid number of keys found, expected one.");
    return {*kind, shown};
}

std::string encodeInsightSections(const std::vector<InsightSection>& sections) {
    Json array = Json::array();
    // The array's order is the display order; no position is stored with a section.
    for (const InsightSection& section : sections) array.push_back(section.toJson());
    return array.dump();
}

std::vector<InsightSection> decodeInsightSections(std::string_view text) {
    const Json array = parseJson(text);
    if (!array.is_array()) throw DecodingError::typeMismatch("an array", array);
    std::vector<InsightSection> sections;
    sections.reserve(array.size());
    // The first element that can't be read throws out of the loop, and the sections read before it
    // are discarded.
    for (const Json& element : array) sections.push_back(InsightSection::fromJson(element));
    return sections;
}

}  // namespace kel
