// The rule builder's editable form of a filter: a tree of groups (all / any /
// none of their items) whose leaves are rules "field, operator, value". It is
// a plain value with no stored form; what gets saved is the QueryFilter it
// converts to (RuleConversion.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/Column.h"
#include "model/FileKind.h"
#include "model/FileQuery.h"
#include "model/QueryValue.h"
#include "model/RelativeDate.h"
#include "model/TimePoint.h"
#include "model/Uuid.h"

namespace kel {

// ---- Operators --------------------------------------------------------------

// The order is significant: it is the order of the list of all operators.
// The first fourteen (contains … between) are those whose value is typed text.
enum class RuleOperator : uint8_t {
    contains,
    doesNotContain,
    beginsWith,
    endsWith,
    isText,
    isNotText,
    matchesPattern,
    equals,
    notEquals,
    lessThan,
    atMost,
    greaterThan,
    atLeast,
    between,
    before,
    onOrBefore,
    after,
    onOrAfter,
    on,
    betweenDates,
    inTheLast,
    notInTheLast,
    today,
    thisWeek,
    thisMonth,
    thisYear,
    isTrue,
    isFalse,
    isAnyOf,
    isNoneOf,
    hasDuplicates,
    hasNoDuplicates,
    isEmpty,
    isNotEmpty
};
inline constexpr size_t kRuleOperatorCount = 34;

const std::array<RuleOperator, kRuleOperatorCount>& allRuleOperators();
// The raw value is the case name; parsing is exact and case-sensitive.
std::string_view rawValue(RuleOperator op);
std::optional<RuleOperator> ruleOperatorFromRawValue(std::string_view text);

// ---- Fields -----------------------------------------------------------------

// What a rule tests: a column, the record's file kind, the file name's
// extension, or membership of a duplicate group.
class RuleField {
  public:
    enum class Case : uint8_t { column, fileType, fileExtension, duplicates };

    // Which editor a field needs, which parse message applies and how titles
    // and values are worded.
    enum class ValueKind : uint8_t {
        text,
        number,
        bytes,
        duration,
        date,
        boolean,
        fileType,
        fileExtension,
        duplicates
    };

    static RuleField column(ColumnID id) { return RuleField(Case::column, id); }
    static RuleField fileType() { return RuleField(Case::fileType, ColumnID::name); }
    static RuleField fileExtension() { return RuleField(Case::fileExtension, ColumnID::name); }
    static RuleField duplicates() { return RuleField(Case::duplicates, ColumnID::name); }

    Case kind() const { return case_; }
    bool isColumn() const { return case_ == Case::column; }
    // The tested column; only for the column case.
    std::optional<ColumnID> columnID() const {
        return isColumn() ? std::optional<ColumnID>(column_) : std::nullopt;
    }

    ValueKind valueKind() const;
    // The operators offered for the field, in display order; the first is the
    // default operator of a new rule.
    std::span<const RuleOperator> operators() const;
    bool offers(RuleOperator op) const;

    bool operator==(const RuleField& other) const {
        return case_ == other.case_ && (case_ != Case::column || column_ == other.column_);
    }
    uint64_t hash() const;

  private:
    RuleField(Case c, ColumnID column) : case_(c), column_(column) {}
    Case case_;
    ColumnID column_;  // meaningful only for Case::column
};

// The value kind that a column of this value type gives.
RuleField::ValueKind ruleValueKind(ColumnValueType type);

// The operator's phrase between a field's title and its value. Only
// lessThan and greaterThan depend on the value kind.
std::string_view title(RuleOperator op, RuleField::ValueKind kind);

// ---- Values -----------------------------------------------------------------

// The inputs of every operator at once, so that switching a rule's operator
// or field keeps what the user typed into the other inputs.
struct RuleValue {
    // The default value of a new rule: empty texts, both dates `now`, in the
    // last 1 month, images only, case-insensitive.
    explicit RuleValue(TimePoint now) : date(now), upperDate(now) {}

    std::string text;       // typed value (lower bound of between; extensions)
    std::string upperText;  // upper bound of between
    TimePoint date;         // date operators; one end of betweenDates
    TimePoint upperDate;    // the other end of betweenDates
    int64_t amount = 1;     // in the last / not in the last
    RelativeDate::Unit unit = RelativeDate::Unit::month;
    std::set<FileKind> fileTypes{FileKind::image};
    bool caseSensitive = false;

    bool operator==(const RuleValue&) const = default;
    uint64_t hash() const;
};

// ---- Rules ------------------------------------------------------------------

struct FilterRule {
    // What a rule made from an existing filter node looked like when it was
    // made. While field, operator and value still equal these, the rule
    // converts back to `filter` exactly.
    struct Origin {
        QueryFilter filter;
        RuleField field;
        RuleOperator op;
        RuleValue value;

        bool operator==(const Origin&) const = default;
        uint64_t hash() const;
    };

    // A new rule with a fresh identity and no origin; without an operator it
    // takes the field's first one.
    static FilterRule make(RuleField field, std::optional<RuleOperator> op, RuleValue value);

    // Switches the tested field. The operator stays when the new field offers
    // it and becomes the field's default otherwise; value and origin stay.
    void changeField(RuleField newField);

    Uuid id;
    RuleField field;
    RuleOperator op;
    RuleValue value;
    std::optional<Origin> origin;

    bool operator==(const FilterRule&) const = default;
    uint64_t hash() const;
};

// Why a rule cannot be converted; shown next to the rule.
class RuleError : public std::runtime_error {
  public:
    enum class Kind : uint8_t {
        needsColumn,
        emptyValue,
        invalidPattern,
        amountNotPositive,
        noExtensions,
        noFileTypes,
        notSeconds,
        notSize,
        notNumber
    };
    explicit RuleError(Kind kind)
        : std::runtime_error(std::string(messageFor(kind))), kind_(kind) {}
    Kind kind() const { return kind_; }
    std::string message() const { return what(); }
    static std::string_view messageFor(Kind kind);

  private:
    Kind kind_;
};

// ---- Groups -----------------------------------------------------------------

struct RuleItem;

struct RuleGroup {
    enum class Match : uint8_t { all, any, none };

    // A new group with a fresh identity.
    static RuleGroup make(Match match, std::vector<RuleItem> items);

    bool isEmpty() const { return items.empty(); }

    Uuid id;
    Match match = Match::all;
    std::vector<RuleItem> items;  // display order; the order of the filter's children

    bool operator==(const RuleGroup& other) const;
    uint64_t hash() const;
};

inline constexpr std::array<RuleGroup::Match, 3> kAllRuleGroupMatches{
    RuleGroup::Match::all, RuleGroup::Match::any, RuleGroup::Match::none};
std::string_view rawValue(RuleGroup::Match match);
std::optional<RuleGroup::Match> ruleGroupMatchFromRawValue(std::string_view text);

// A part of a filter without a rule form: shown read-only and passed through
// the conversion unchanged.
struct FixedRuleItem {
    Uuid id;
    QueryFilter filter;

    bool operator==(const FixedRuleItem&) const = default;
};

// One entry of a group: a rule, a nested group or a fixed filter.
struct RuleItem {
    enum class Case : uint8_t { rule, group, fixed };

    static RuleItem rule(FilterRule r) {
        return RuleItem{Payload(std::in_place_index<0>, std::move(r))};
    }
    static RuleItem group(RuleGroup g) {
        return RuleItem{Payload(std::in_place_index<1>, std::move(g))};
    }
    static RuleItem fixed(Uuid id, QueryFilter filter) {
        return RuleItem{Payload(std::in_place_index<2>, FixedRuleItem{id, std::move(filter)})};
    }

    Case kind() const { return static_cast<Case>(payload.index()); }
    const FilterRule* asRule() const { return std::get_if<0>(&payload); }
    const RuleGroup* asGroup() const { return std::get_if<1>(&payload); }
    const FixedRuleItem* asFixed() const { return std::get_if<2>(&payload); }
    FilterRule* asRule() { return std::get_if<0>(&payload); }
    RuleGroup* asGroup() { return std::get_if<1>(&payload); }

    // The rule's, the group's or the fixed item's identity.
    const Uuid& id() const;

    using Payload = std::variant<FilterRule, RuleGroup, FixedRuleItem>;
    Payload payload;

    bool operator==(const RuleItem& other) const { return payload == other.payload; }
    uint64_t hash() const;
};

inline bool RuleGroup::operator==(const RuleGroup& other) const {
    return id == other.id && match == other.match && items == other.items;
}

}  // namespace kel

template <>
struct std::hash<kel::FilterRule> {
    size_t operator()(const kel::FilterRule& r) const noexcept {
        return static_cast<size_t>(r.hash());
    }
};
template <>
struct std::hash<kel::RuleGroup> {
    size_t operator()(const kel::RuleGroup& g) const noexcept {
        return static_cast<size_t>(g.hash());
    }
};
