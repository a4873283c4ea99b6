// kelprobe rules-from-query, rules-to-query, rule-summary: the rule builder's
// conversions and one-line texts, seen from outside. Rule trees have no
// stored form of their own; the JSON here is this tool's inspection form.
#include <cstdio>
#include <exception>
#include <string>

#include "cli/CommandRegistry.h"
#include "model/Calendar.h"
#include "model/DateCoding.h"
#include "model/FileKindNames.h"
#include "model/rules/RuleConversion.h"
#include "model/rules/RuleSummary.h"

namespace kel::cli {
namespace {

// ---- Rule tree → JSON ---------------------------------------------------------

Json fieldJson(const RuleField& field) {
    // The two shapes are what fieldFrom tells apart when reading: a column is an object such as
    // {"column": ...}, the other three are plain strings. The column case dereferences columnID(),
    // so it relies on that being set whenever kind() is column.
    switch (field.kind()) {
        case RuleField::Case::column: {
            Json out = Json::object();
            out["column"] = std::string(rawValue(*field.columnID()));
            return out;
        }
        case RuleField::Case::fileType:
            return "fileType";
        case RuleField::Case::fileExtension:
            return "fileExtension";
        case RuleField::Case::duplicates:
            return "duplicates";
    }
    // Reached when kind() matches none of the cases above; the field then prints as JSON null.
    return nullptr;
}

// Writes the whole value whatever the rule's field and operator are, so members the operator has
// no use for still show up. The keys are the ones valueFrom reads; a key renamed here must be
// renamed there too.
Json valueJson(const RuleValue& v) {
    Json out = Json::object();
    out["text"] = v.text;
    out["upperText"] = v.upperText;
    out["date"] = formatISODate(v.date);
    out["upperDate"] = formatISODate(v.upperDate);
    out["amount"] = v.amount;
    out["unit"] = std::string(rawValue(v.unit));
    Json kinds = Json::array();
    for (FileKind k : v.fileTypes) kinds.push_back(std::string(fileKindName(k)));
    out["fileTypes"] = std::move(kinds);
    out["caseSensitive"] = v.caseSensitive;
    return out;
}

// Declared ahead because itemJson and groupJson call each other for nested groups.
Json groupJson(const RuleGroup& group);

Json ruleJson(const FilterRule& rule) {
    Json out = Json::object();
    out["id"] = rule.id.text();
    out["field"] = fieldJson(rule.field);
    out["op"] = std::string(rawValue(rule.op));
    out["value"] = valueJson(rule.value);
    // The key is left out when the rule has no origin, and ruleFrom takes a missing key the same
    // way. The nested object reuses fieldJson and valueJson, so an origin's field and value look
    // just like the rule's own.
    if (rule.origin) {
        Json origin = Json::object();
        origin["filter"] = rule.origin->filter.toJson();
        origin["field"] = fieldJson(rule.origin->field);
        origin["op"] = std::string(rawValue(rule.origin->op));
        origin["value"] = valueJson(rule.origin->value);
        out["origin"] = std::move(origin);
    }
    return out;
}

// The single key written names the kind of item, and itemFrom chooses its branch by the same key.
// An item that is none of the three comes out as an empty object, which itemFrom would reject.
Json itemJson(const RuleItem& item) {
    Json out = Json::object();
    if (const FilterRule* rule = item.asRule()) {
        out["rule"] = ruleJson(*rule);
    } else if (const RuleGroup* group = item.asGroup()) {
        out["group"] = groupJson(*group);
    } else if (const FixedRuleItem* fixed = item.asFixed()) {
        Json f = Json::object();
        f["id"] = fixed->id.text();
        f["filter"] = fixed->filter.toJson();
        out["fixed"] = std::move(f);
    }
    return out;
}

// Recurses through itemJson, so the JSON nests as deep as the tree does. Items keep the group's
// order, and an empty group prints an empty array instead of dropping the key.
Json groupJson(const RuleGroup& group) {
    Json out = Json::object();
    out["id"] = group.id.text();
    out["match"] = std::string(rawValue(group.match));
    Json items = Json::array();
    for (const RuleItem& item : group.items) items.push_back(itemJson(item));
    out["items"] = std::move(items);
    return out;
}

// ---- JSON → rule tree (missing members take a new rule's defaults) -------------

Uuid idFrom(const Json& object) {
    // An id that is given has to parse. Replacing a bad one with a random id would hide the
    // mistake, and rules-to-query keys its messages by id, so the caller could no longer match
    // them to the input.
    if (auto text = json::optionalString(object, "id")) {
        if (auto id = Uuid::parse(*text)) return *id;
        throw DecodingError::dataCorrupted("Invalid id '" + *text + "'");
    }
    // Without an id in the input, the id differs from run to run; give ids explicitly when output
    // has to be compared or messages traced back to their rules.
    return Uuid::random();
}

// Reverse of fieldJson. The object test comes first because the fallback reads the value as a
// string, which a column's object is not.
RuleField fieldFrom(const Json& value) {
    if (value.is_object())
        return RuleField::column(columnIDFromJson(json::require(value, "column")));
    std::string name = json::asString(value);
    if (name == "fileType") return RuleField::fileType();
    if (name == "fileExtension") return RuleField::fileExtension();
    if (name == "duplicates") return RuleField::duplicates();
    throw DecodingError::dataCorrupted("Unknown field '" + name + "'");
}

RuleOperator operatorFrom(const Json& value) {
    std::string name = json::asString(value);
    if (auto op = ruleOperatorFromRawValue(name)) return *op;
    throw DecodingError::dataCorrupted("Unknown operator '" + name + "'");
}

// A missing key and a bad date are treated differently: the first yields the fallback, the second
// throws, so a typo cannot quietly turn into the default date.
TimePoint dateFrom(const Json& object, std::string_view key, TimePoint fallback,
                   const Calendar& calendar) {
    auto text = json::optionalString(object, key);
    if (!text) return fallback;
    if (auto date = parseISODate(*text, calendar)) return *date;
    throw DecodingError::dataCorrupted("Invalid date '" + *text + "'");
}

// Starts from a new rule's value for the given time and overwrites just the members present. With
// {"amount": 3}, the amount becomes 3 while texts, dates, unit and kinds keep their defaults. A
// null pointer means the rule had no value member at all and gives the plain defaults.
RuleValue valueFrom(const Json* value, TimePoint now, const Calendar& calendar) {
    RuleValue v(now);
    if (!value) return v;
    json::expectObject(*value);
    if (auto s = json::optionalString(*value, "text")) v.text = *s;
    if (auto s = json::optionalString(*value, "upperText")) v.upperText = *s;
    // The member's current value is passed as its own fallback, so a missing date leaves the
    // default derived from now in place.
    v.date = dateFrom(*value, "date", v.date, calendar);
    v.upperDate = dateFrom(*value, "upperDate", v.upperDate, calendar);
    if (const Json* amount = json::optional(*value, "amount")) v.amount = json::asInt64(*amount);
    if (auto unit = json::optionalString(*value, "unit")) {
        auto parsed = relativeDateUnitFromRawValue(*unit);
        if (!parsed) throw DecodingError::dataCorrupted("Unknown unit '" + *unit + "'");
        v.unit = *parsed;
    }
    if (const Json* kinds = json::optional(*value, "fileTypes")) {
        if (!kinds->is_array()) throw DecodingError::typeMismatch("an array", *kinds);
        // The list replaces the default kinds and does not add to them, so the set is emptied
        // first. An empty array therefore gives an empty set, unlike a missing key, which keeps
        // the defaults.
        v.fileTypes.clear();
        for (const Json& k : *kinds) {
            std::string name = json::asString(k);
            auto kind = fileKindNamed(name);
            if (!kind) throw DecodingError::dataCorrupted("Unknown kind '" + name + "'");
            v.fileTypes.insert(*kind);
        }
    }
    if (const Json* cs = json::optional(*value, "caseSensitive"))
        v.caseSensitive = json::asBool(*cs);
    return v;
}

// Declared ahead because itemFrom and groupFrom call each other for nested groups.
RuleGroup groupFrom(const Json& object, TimePoint now, const Calendar& calendar);

// The field is the one member a rule must have; operator, value, id and origin may all be missing.
FilterRule ruleFrom(const Json& object, TimePoint now, const Calendar& calendar) {
    json::expectObject(object);
    RuleField field = fieldFrom(json::require(object, "field"));
    // Stays empty when the input names no operator, and is handed to make in that state so that
    // the choice of a default is left to the model and not repeated here.
    std::optional<RuleOperator> op;
    if (const Json* o = json::optional(object, "op")) op = operatorFrom(*o);
    FilterRule rule =
        FilterRule::make(field, op, valueFrom(json::optional(object, "value"), now, calendar));
    // The id is set after make because make is not given one; this puts the input's id, or a
    // random one, on the finished rule.
    rule.id = idFrom(object);
    // An origin needs its filter, field and operator; just its value may be missing. The braces
    // evaluate their members left to right, so with several bad members the error names the first
    // in the order filter, field, op, value.
    if (const Json* origin = json::optional(object, "origin")) {
        rule.origin = FilterRule::Origin{
            QueryFilter::fromJson(json::require(*origin, "filter"), calendar),
            fieldFrom(json::require(*origin, "field")), operatorFrom(json::require(*origin, "op")),
            valueFrom(json::optional(*origin, "value"), now, calendar)};
    }
    return rule;
}

RuleItem itemFrom(const Json& object, TimePoint now, const Calendar& calendar) {
    json::expectObject(object);
    // The keys are tried in the order rule, group, fixed, and the first one found decides. An
    // object holding both "rule" and "group" is read as the rule, and its group is ignored without
    // an error.
    if (const Json* rule = json::optional(object, "rule"))
        return RuleItem::rule(ruleFrom(*rule, now, calendar));
    if (const Json* group = json::optional(object, "group"))
        return RuleItem::group(groupFrom(*group, now, calendar));
    if (const Json* fixed = json::optional(object, "fixed"))
        return RuleItem::fixed(idFrom(*fixed),
                               QueryFilter::fromJson(json::require(*fixed, "filter"), calendar));
    throw DecodingError::dataCorrupted("An item needs one of: rule, group, fixed.");
}

RuleGroup groupFrom(const Json& object, TimePoint now, const Calendar& calendar) {
    json::expectObject(object);
    // Match falls back to all and items to an empty list, so {} is a valid group: match all, no
    // items and a random id.
    RuleGroup::Match match = RuleGroup::Match::all;
    if (auto text = json::optionalString(object, "match")) {
        auto parsed = ruleGroupMatchFromRawValue(*text);
        if (!parsed) throw DecodingError::dataCorrupted("Unknown match '" + *text + "'");
        match = *parsed;
    }
    std::vector<RuleItem> items;
    if (const Json* list = json::optional(object, "items")) {
        if (!list->is_array()) throw DecodingError::typeMismatch("an array", *list);
        for (const Json& item : *list) items.push_back(itemFrom(item, now, calendar));
    }
    RuleGroup group = RuleGroup::make(match, std::move(items));
    // As with a rule, the id goes on after make, which takes just the match and the items.
    group.id = idFrom(object);
    return group;
}

// ---- Commands -------------------------------------------------------------------

std::optional<QueryFilter> filterArgument(const std::string& text, const Calendar& calendar) {
    Json value = parseJson(text);
    // The JSON literal null is how a caller says there is no filter. It becomes an empty optional
    // before fromJson is reached; other input must decode as a filter or throw.
    if (value.is_null()) return std::nullopt;
    return QueryFilter::fromJson(value, calendar);
}

// Shared frame of the three commands: checks for exactly one argument, runs the body on it and
// turns exceptions into one line on stderr. Exit codes are 2 for wrong usage and 1 for a failure,
// else what the body returns. Bodies can therefore let decoding errors escape, but work done
// outside the body is not covered by the catch.
template <class Body>
int guarded(const Arguments& args, const char* usage, Body body) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: kelprobe %s\n", usage);
        return 2;
    }
    try {
        return body(args[0]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelprobe: %s\n", e.what());
        return 1;
    }
}

int probeRulesFromQuery(const Arguments& args) {
    return guarded(args, "rules-from-query FILTER_JSON", [](const std::string& text) {
        Calendar calendar = Calendar::current();
        // An absent filter is passed on too and not handled here, so the input null prints
        // whatever tree the model gives for no filter.
        RuleGroup group = rulesFromFilter(filterArgument(text, calendar), calendar);
        std::printf("%s\n", groupJson(group).dump(2).c_str());
        return 0;
    });
}

int probeRulesToQuery(const Arguments& args) {
    return guarded(args, "rules-to-query RULES_JSON", [](const std::string& text) {
        Calendar calendar = Calendar::current();
        // The clock is read once and passed down the whole tree, so rules without dates take their
        // defaults from the same instant.
        RuleGroup group = groupFrom(parseJson(text), TimePoint::now(), calendar);
        RuleConversion result = queryFilter(group, calendar);
        Json out = Json::object();
        // Both keys are printed in each case: a missing filter as null, no messages as an empty
        // object. Rules that fail to convert are a result and not an error of the command, so the
        // exit code stays 0.
        out["filter"] = result.filter ? result.filter->toJson() : Json();
        Json messages = Json::object();
        for (const auto& [id, message] : result.messages) messages[id.text()] = message;
        out["messages"] = std::move(messages);
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    });
}

int probeRuleSummary(const Arguments& args) {
    return guarded(args, "rule-summary FILTER_JSON", [](const std::string& text) {
        Calendar calendar = Calendar::current();
        std::optional<QueryFilter> filter = filterArgument(text, calendar);
        Json out = Json::object();
        if (filter) {
            // The summary gets its column and kind names through these callbacks. Each returns an
            // owned std::string, so the text does not depend on how long the registry's own result
            // lives.
            auto columnTitle = [](ColumnID id) {
                return std::string(ColumnRegistry::columnTitle(id));
            };
            auto kindTitle = [](FileKind kind) { return std::string(fileKindName(kind)); };
            out["summary"] =
                ruleSummary(*filter, columnTitle, kindTitle, SummaryContext{calendar, ""});
            out["conditionCount"] = conditionCount(*filter);
        } else {
            // Writes the same two keys as the other branch, so a reader can rely on both: for null
            // input the summary is null and the count 0.
            out["summary"] = nullptr;
            out["conditionCount"] = 0;
        }
        std::printf("%s\n", out.dump(2).c_str());
        return 0;
    });
}

// These constants exist for what their constructors do at program start; no code here refers to
// them by name. A new command needs its own constant next to its function.
const Registration fromQuery({"rules-from-query", "FILTER_JSON",
                              "The rule tree that edits a filter (JSON; null for no filter).",
                              probeRulesFromQuery});
const Registration toQuery({"rules-to-query", "RULES_JSON",
                            "A rule tree's filter and the message of each rule that fails.",
                            probeRulesToQuery});
const Registration summary({"rule-summary", "FILTER_JSON",
                            "A filter's one-line summary and condition count.", probeRuleSummary});

}  // namespace
}  // namespace kel::cli
