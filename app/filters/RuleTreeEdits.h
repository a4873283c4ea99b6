// The edits the rule builder's rows make to its tree, each naming the item
// it acts on by UUID (never by position, so inserting and removing items
// can't edit the wrong row): remove an item, add a default rule or a group
// after it, replace a rule, change a group's match, append a rule to an
// empty group. Each returns whether the tree changed.
//
// Groups nest at most four levels below the root: an item may have a group
// added after it only while the group holding it is at depth 3 or less
// (the root is depth 0).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "model/rules/RuleModel.h"

namespace kel::ruletree {

inline constexpr int64_t kDeepestGroupOffered = 3;

// A rule on the file name with its first operator and the default value of
// `now`.
FilterRule defaultRule(TimePoint now);
// A group matching any of one default rule.
RuleGroup defaultGroup(TimePoint now);

// Inserts `item` right after the first item with id `after`, or at the end.
void insertAfter(std::vector<RuleItem>& items, RuleItem item, const Uuid& after);

// The depth of the group whose items hold `id` (0: the root's), or nothing.
std::optional<int64_t> depthOfItem(const RuleGroup& root, const Uuid& id);
bool offersAddGroup(int64_t holdingGroupDepth);

bool remove(RuleGroup& root, const Uuid& id);
bool addRuleAfter(RuleGroup& root, const Uuid& id, TimePoint now);
// Refused (false) below the deepest level.
bool addGroupAfter(RuleGroup& root, const Uuid& id, TimePoint now);
bool replaceRule(RuleGroup& root, const FilterRule& rule);
bool setMatch(RuleGroup& root, const Uuid& groupID, RuleGroup::Match match);
// Appends a default rule to the group with this id (the root included).
bool appendRule(RuleGroup& root, const Uuid& groupID, TimePoint now);

// The rules the user typed into (text or upper text not empty), at any
// depth; fixed items count for nothing.
std::set<Uuid> typedRules(const RuleGroup& group);

}  // namespace kel::ruletree
