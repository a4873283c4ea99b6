// The bridge between the rule builder's tree and the portable filter: a rule
// group becomes a QueryFilter (each rule that cannot be converted is left out
// and gets a message under its id), and a stored QueryFilter becomes a rule
// tree whose unedited rules convert back to exactly the nodes they came from.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/rules/RuleModel.h"

namespace kel {

// Rule id → the reason that rule could not be converted.
using RuleMessages = std::map<Uuid, std::string>;

struct RuleConversion {
    std::optional<QueryFilter> filter;  // none: the group sets no condition
    RuleMessages messages;
};

// The group's filter, with one message per failed rule.
RuleConversion queryFilter(const RuleGroup& group, const Calendar& calendar);

// One group's filter; failed rules' messages are added to `messages`.
std::optional<QueryFilter> ruleGroupFilter(const RuleGroup& group, const Calendar& calendar,
                                           RuleMessages& messages);

// One rule's filter; throws RuleError when the rule is incomplete.
QueryFilter ruleFilter(const FilterRule& rule, const Calendar& calendar);

// The typed text of a number, size or duration rule as a value of the rule's
// column (local dates in `calendar`'s zone); throws RuleError with the
// message for the field's value kind.
QueryValue parseRuleNumber(std::string_view text, const RuleField& field, const Calendar& calendar);

// Extensions typed as "jpg, .PNG; tiff": lower case, one leading dot
// removed, duplicates and empty entries dropped, first occurrence order.
std::vector<std::string> parseExtensionList(std::string_view text);

// The last millisecond of the day containing `instant`.
TimePoint endOfDay(TimePoint instant, const Calendar& calendar);

// The rule tree that edits `filter`. New rules start from the default value
// of `now`.
RuleGroup rulesFromFilter(const std::optional<QueryFilter>& filter, const Calendar& calendar,
                          TimePoint now = TimePoint::now());
RuleItem ruleItemFromFilter(const QueryFilter& node, const Calendar& calendar,
                            TimePoint now = TimePoint::now());
std::optional<FilterRule> ruleFromFilter(const QueryFilter& node, const Calendar& calendar,
                                         TimePoint now = TimePoint::now());
std::optional<std::pair<RuleOperator, RuleValue>> ruleFromPredicate(
    const ColumnPredicate& predicate, const Calendar& calendar, TimePoint now = TimePoint::now());

}  // namespace kel
