/*
 * Edits a tree of rules and groups in place, finding each target by its UUID. Most edits first
 * call holderOf to get the group whose items contain the id, then change that group's items;
 * setMatch and appendRule act on a group itself and use groupWithID instead. Both searches recurse
 * into nested groups and return a pointer into the caller's tree, so it must be used before the
 * items it points into are moved by another change. An unknown id gives false and leaves the tree
 * as it was.
 */
#include "app/filters/RuleTreeEdits.h"

#include <algorithm>

namespace kel::ruletree {

namespace {

// The group whose items hold `id`, with its depth.
RuleGroup* holderOf(RuleGroup& group, const Uuid& id, int64_t depth, int64_t* foundDepth) {
    // This level's own items are checked before any nested group is entered. The root's own id is
    // never found here, because only items are compared.
    for (RuleItem& item : group.items) {
        if (item.id() == id) {
            if (foundDepth) *foundDepth = depth;
            return &group;
        }
    }
    for (RuleItem& item : group.items)
        if (RuleGroup* nested = item.asGroup())
            if (RuleGroup* found = holderOf(*nested, id, depth + 1, foundDepth)) return found;
    return nullptr;
}

// Unlike holderOf, this compares the group itself first, so the root's id is found too.
RuleGroup* groupWithID(RuleGroup& group, const Uuid& id) {
    if (group.id == id) return &group;
    for (RuleItem& item : group.items)
        if (RuleGroup* nested = item.asGroup())
            if (RuleGroup* found = groupWithID(*nested, id)) return found;
    return nullptr;
}

}  // namespace

FilterRule defaultRule(TimePoint now) {
    return FilterRule::make(RuleField::column(ColumnID::name), std::nullopt, RuleValue(now));
}

RuleGroup defaultGroup(TimePoint now) {
    return RuleGroup::make(RuleGroup::Match::any, {RuleItem::rule(defaultRule(now))});
}

void insertAfter(std::vector<RuleItem>& items, RuleItem item, const Uuid& after) {
    auto at = std::find_if(items.begin(), items.end(),
                           [&](const RuleItem& i) { return i.id() == after; });
    // The end iterator must not be advanced, so an unknown id is handled apart from `at + 1`.
    items.insert(at == items.end() ? items.end() : at + 1, std::move(item));
}

std::optional<int64_t> depthOfItem(const RuleGroup& root, const Uuid& id) {
    int64_t depth = 0;
    // holderOf only reads the tree, so casting away const here modifies nothing.
    if (!holderOf(const_cast<RuleGroup&>(root), id, 0, &depth)) return std::nullopt;
    return depth;
}

bool offersAddGroup(int64_t holdingGroupDepth) {
    return holdingGroupDepth <= kDeepestGroupOffered;
}

bool remove(RuleGroup& root, const Uuid& id) {
    RuleGroup* holder = holderOf(root, id, 0, nullptr);
    if (!holder) return false;
    std::erase_if(holder->items, [&](const RuleItem& i) { return i.id() == id; });
    return true;
}

bool addRuleAfter(RuleGroup& root, const Uuid& id, TimePoint now) {
    RuleGroup* holder = holderOf(root, id, 0, nullptr);
    if (!holder) return false;
    insertAfter(holder->items, RuleItem::rule(defaultRule(now)), id);
    return true;
}

bool addGroupAfter(RuleGroup& root, const Uuid& id, TimePoint now) {
    int64_t depth = 0;
    RuleGroup* holder = holderOf(root, id, 0, &depth);
    // The depth is that of the holding group: an item held at depth 3 gets a new group at depth 4,
    // while an item inside that one is refused.
    if (!holder || !offersAddGroup(depth)) return false;
    insertAfter(holder->items, RuleItem::group(defaultGroup(now)), id);
    return true;
}

bool replaceRule(RuleGroup& root, const FilterRule& rule) {
    RuleGroup* holder = holderOf(root, rule.id, 0, nullptr);
    if (!holder) return false;
    for (RuleItem& item : holder->items) {
        if (item.id() != rule.id) continue;
        FilterRule* current = item.asRule();
        // An id that belongs to a group, or a rule equal to the current one, counts as no change.
        if (!current || *current == rule) return false;
        *current = rule;
        return true;
    }
    return false;
}

bool setMatch(RuleGroup& root, const Uuid& groupID, RuleGroup::Match match) {
    RuleGroup* group = groupWithID(root, groupID);
    if (!group || group->match == match) return false;
    group->match = match;
    return true;
}

bool appendRule(RuleGroup& root, const Uuid& groupID, TimePoint now) {
    RuleGroup* group = groupWithID(root, groupID);
    if (!group) return false;
    group->items.push_back(RuleItem::rule(defaultRule(now)));
    return true;
}

std::set<Uuid> typedRules(const RuleGroup& group) {
    std::set<Uuid> out;
    for (const RuleItem& item : group.items) {
        if (const FilterRule* rule = item.asRule()) {
            // Either text being filled is enough, so a rule with only its upper text typed is
            // included.
            if (!rule->value.text.empty() || !rule->value.upperText.empty()) out.insert(rule->id);
        } else if (const RuleGroup* nested = item.asGroup()) {
            std::set<Uuid> inner = typedRules(*nested);
            out.insert(inner.begin(), inner.end());
        }
    }
    return out;
}

}  // namespace kel::ruletree
