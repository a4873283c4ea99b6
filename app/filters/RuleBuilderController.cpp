/*
 * Edits a tree of filter rules and applies it either to the open list or to a stored smart filter.
 * load() builds the tree from the target's filter, and later edits pass through setRoot(), which
 * for the open list restarts a delay before the rules are applied live. The list's state from
 * before is kept in original_, so cancel() can put it back and applyToOpenList() can recognise
 * rules that amount to the same filter. finish() and cancel() stop the delay before they write,
 * then ask for the dialog to close.
 */
#include "app/filters/RuleBuilderController.h"

#include "app/filters/CharacterCount.h"
#include "app/filters/RuleTreeEdits.h"
#include "app/model/AppModel.h"
#include "app/model/LocaleNumber.h"
#include "app/values/KindTitles.h"
#include "model/Calendar.h"
#include "model/Text.h"
#include "model/rules/RuleSummary.h"
#include "model/rules/RuleText.h"

namespace kel {

RuleBuilderController::RuleBuilderController(AppModel& app, RuleBuilderTarget target,
                                             ColumnPrompts& prompts,
                                             std::unique_ptr<DelayTimer> timer, QObject* parent)
    : QObject(parent),
      app_(app),
      target_(target),
      prompts_(prompts),
      timer_(std::move(timer)),
      root_(RuleGroup::make(RuleGroup::Match::all, {})) {
    // The count line and the search note exist only for the open list, so a smart filter target
    // needs no connections.
    if (ListViewModel* list = openList(); list && isOpenList()) {
        connect(list, &ListViewModel::totalsChanged, this, &RuleBuilderController::countChanged);
        connect(list, &ListViewModel::searchTextChanged, this,
                &RuleBuilderController::countChanged);
    }
}

ListViewModel* RuleBuilderController::openList() const {
    return app_.openList();
}

void RuleBuilderController::load() {
    // A second call must not rebuild the tree, as that would drop the user's edits and replace
    // original_ with a state already changed by live applying.
    if (loaded_) return;
    loaded_ = true;
    std::optional<QueryFilter> filter;
    if (isOpenList()) {
        if (ListViewModel* list = openList()) {
            // Taken before the first setRoot(), whose delayed apply may change the list. Only this
            // branch fills original_, so it stays empty for a smart filter.
            original_ = list->filterState();
            filter = list->filter();
        }
    } else if (std::optional<SmartFilter> smart = app_.smartFilters().filter(target_.filter)) {
        filter = smart->filter;
    }
    const Calendar calendar = Calendar::current();
    RuleGroup root = rulesFromFilter(filter, calendar);
    // An empty tree would leave no row to edit or to add after, so one default rule is put in.
    if (root.items.empty())
        root.items.push_back(RuleItem::rule(ruletree::defaultRule(TimePoint::now())));
    setRoot(std::move(root));
}

void RuleBuilderController::setRoot(RuleGroup root) {
    // An edit that changes nothing neither emits a signal nor restarts the delay.
    if (root == root_) return;
    root_ = std::move(root);
    emit rootChanged();
    scheduleLiveApply();
}

template <class Edit>
void RuleBuilderController::edit(Edit edit) {
    RuleGroup next = root_;
    // The edit reports whether it changed the tree. It runs on a copy, so one that returns false,
    // for example for an unknown id, leaves root_ as it was.
    if (edit(next)) setRoot(std::move(next));
}

void RuleBuilderController::removeItem(const Uuid& id) {
    edit([&](RuleGroup& g) { return ruletree::remove(g, id); });
}

void RuleBuilderController::addRuleAfter(const Uuid& id) {
    edit([&](RuleGroup& g) { return ruletree::addRuleAfter(g, id, TimePoint::now()); });
}

void RuleBuilderController::addGroupAfter(const Uuid& id) {
    edit([&](RuleGroup& g) { return ruletree::addGroupAfter(g, id, TimePoint::now()); });
}

void RuleBuilderController::replaceRule(const FilterRule& rule) {
    edit([&](RuleGroup& g) { return ruletree::replaceRule(g, rule); });
}

void RuleBuilderController::setMatch(const Uuid& groupID, RuleGroup::Match match) {
    edit([&](RuleGroup& g) { return ruletree::setMatch(g, groupID, match); });
}

void RuleBuilderController::appendRule(const Uuid& groupID) {
    edit([&](RuleGroup& g) { return ruletree::appendRule(g, groupID, TimePoint::now()); });
}

void RuleBuilderController::scheduleLiveApply() {
    if (!isOpenList()) return;
    // Each change cancels the pending apply and starts a full delay again, so a quick run of edits
    // reaches the list once, after the last one.
    stopLiveApply();
    liveApplyPending_ = true;
    // The filter is taken when the timer fires: the rules can only have
    // changed by restarting it.
    timer_->start(kLiveApplyDelay, [this] {
        liveApplyPending_ = false;
        applyToOpenList(queryFilter(root_, Calendar::current()).filter);
    });
}

void RuleBuilderController::stopLiveApply() {
    timer_->stop();
    liveApplyPending_ = false;
}

void RuleBuilderController::applyToOpenList(const std::optional<QueryFilter>& filter) {
    ListViewModel* list = openList();
    if (!list) return;
    if (original_) {
        const std::optional<QueryFilter> shown =
            QueryFilter::allOf({original_->quick.queryFilter(), original_->extra});
        // Rules that equal the original quick and extra filters combined restore those parts
        // instead of being written as one extra filter. A list filtered by a quick size thus keeps
        // its size token after a rule is changed and changed back.
        if (filter == shown) {
            if (list->filterState() != *original_) {
                list->setSmartFilterID(original_->smartID);
                list->setSmartFilterName(original_->smartName);
                list->setQuickFilter(original_->quick);
                list->setExtraFilter(original_->extra);
            }
            return;
        }
    }
    // Skips the writes when the list already shows exactly these rules with no smart filter or
    // quick part, so it is not refreshed for nothing.
    if (list->filter() == filter && !list->smartFilterID() && list->quickFilter().isEmpty()) return;
    list->setSmartFilterID(std::nullopt);
    list->setSmartFilterName(std::nullopt);
    // The rules already include what the quick filter contributed when they were loaded. Leaving
    // it set would apply those conditions twice and keep them after their rule is removed.
    list->setQuickFilter(QuickFilter());
    list->setExtraFilter(filter);
}

RuleMessages RuleBuilderController::visibleProblems() const {
    RuleMessages problems = queryFilter(root_, Calendar::current()).messages;
    if (showsProblems_) return problems;
    // Until a confirm or save has been refused, only rules that typedRules() returns show their
    // messages, so a fresh, unfinished row is not marked as wrong at once.
    const std::set<Uuid> typed = ruletree::typedRules(root_);
    std::erase_if(problems, [&](const auto& entry) { return !typed.count(entry.first); });
    return problems;
}

bool RuleBuilderController::confirm() {
    if (!queryFilter(root_, Calendar::current()).messages.empty()) {
        if (!showsProblems_) {
            // From here visibleProblems() returns the messages of all rules, so the user sees what
            // blocked the dialog.
            showsProblems_ = true;
            emit problemsShownChanged();
        }
        prompts_.beep();
        return false;
    }
    finish();
    return true;
}

// Makes the same check as confirm() but neither applies nor closes: true only tells the caller
// that saving may go on.
bool RuleBuilderController::requestSave() {
    if (!queryFilter(root_, Calendar::current()).messages.empty()) {
        if (!showsProblems_) {
            showsProblems_ = true;
            emit problemsShownChanged();
        }
        prompts_.beep();
        return false;
    }
    return true;
}

void RuleBuilderController::finish() {
    // A delayed apply must not fire after the dialog is done. Nothing is lost, because the filter
    // is computed from the current rules just below.
    stopLiveApply();
    const std::optional<QueryFilter> filter = queryFilter(root_, Calendar::current()).filter;
    if (isOpenList()) {
        applyToOpenList(filter);
    } else {
        app_.smartFilters().setFilter(target_.filter, filter);
        // The open list carries its own copy of the filter, so it is updated too, but only if it
        // is showing this very smart filter.
        if (ListViewModel* list = openList(); list && list->smartFilterID() == target_.filter)
            list->setExtraFilter(filter);
    }
    emit closeRequested();
}

void RuleBuilderController::cancel() {
    stopLiveApply();
    // Live applying may already have changed the list, so all four parts go back. With a smart
    // filter target original_ is empty and nothing is written.
    if (ListViewModel* list = openList(); list && original_) {
        list->setSmartFilterID(original_->smartID);
        list->setSmartFilterName(original_->smartName);
        list->setQuickFilter(original_->quick);
        list->setExtraFilter(original_->extra);
    }
    emit closeRequested();
}

void RuleBuilderController::clear() {
    RuleGroup next = root_;
    // Only the items go. The root group keeps its identity and its match setting, and the emptied
    // tree is applied live like any other edit.
    next.items.clear();
    setRoot(std::move(next));
}

std::string RuleBuilderController::suggestedName() const {
    const Calendar calendar = Calendar::current();
    const std::optional<QueryFilter> filter = queryFilter(root_, calendar).filter;
    if (!filter) return "My filter";
    const std::string summary = ruleSummary(
        *filter, [this](ColumnID id) { return columnTitle(id); }, kindName,
        SummaryContext{calendar, ""});
    // The summary becomes the name only if it fits the limit, counted in characters. It is never
    // cut short, since half a condition would mislead.
    return characterCount(summary) > kSuggestedNameLimit ? "My filter" : summary;
}

bool RuleBuilderController::saveAsSmartFilter(const std::string& name) {
    stopLiveApply();
    ListViewModel* list = openList();
    if (!list) return false;
    const std::optional<QueryFilter> filter = queryFilter(root_, Calendar::current()).filter;
    if (!filter) return false;
    std::optional<SmartFilter> added = app_.smartFilters().add(name, filter, list->searchText());
    if (!added) return false;
    // The old smart filter is detached first, and the new id and name are attached only after the
    // new filter is in place, so the name never stands beside the old rules.
    list->setSmartFilterID(std::nullopt);
    list->setSmartFilterName(std::nullopt);
    list->setQuickFilter(QuickFilter());
    list->setExtraFilter(filter);
    list->setSmartFilterID(added->id);
    list->setSmartFilterName(added->name);
    savedAs_ = true;
    return true;
}

std::string RuleBuilderController::title() const {
    // A smart filter that can no longer be found falls through to the general title.
    if (!isOpenList())
        if (std::optional<SmartFilter> smart = app_.smartFilters().filter(target_.filter))
            return std::string("Edit ") + kOpenQuote + smart->name + kCloseQuote;
    return "Filter Rules";
}

std::string RuleBuilderController::columnTitle(ColumnID id) const {
    return app_.columns().currentLayout().columnTitle(id);
}

bool RuleBuilderController::canSave() const {
    return isOpenList() && queryFilter(root_, Calendar::current()).filter.has_value();
}

std::string RuleBuilderController::countText(int64_t count) {
    if (count == 1) return "1 item matches";
    return localeGroupedNumber(count) + " items match";
}

std::string RuleBuilderController::countLine() const {
    ListViewModel* list = openList();
    if (!isOpenList() || !list) return std::string();
    // A single space stands for totals that are not known yet, which differs from the empty text
    // returned when there is no count line at all.
    return list->totals() ? countText(list->totals()->count) : std::string(" ");
}

std::string RuleBuilderController::searchNote() const {
    ListViewModel* list = openList();
    // A search of only spaces and tabs counts as none here, matching the filter bar, which shows
    // no token for it.
    if (!isOpenList() || !list || trimmedSpacesAndTabs(list->searchText()).empty())
        return std::string();
    return "The search field also applies.";
}

}  // namespace kel
