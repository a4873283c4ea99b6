// The rule builder's state and decisions, for the open list or one smart
// filter (its target):
// - load(): the rules of the list's effective filter (remembering the
//   list's filters as they were) or of the smart filter; at least one rule.
// - Every change of the rules restarts a 0.35 s timer; when it fires the
//   rules become the open list's filter (applyToOpenList). Apply, Done,
//   Cancel and saving stop it first.
// - applyToOpenList(f): rules that say what the list showed when the
//   builder opened bring its filters back exactly (quick-filter tokens and
//   the selected smart filter included); a filter already in force changes
//   nothing; otherwise the rules take over the whole filter (no smart
//   filter, an empty quick filter, the extra filter f).
// - confirm()/requestSave(): any problem at all refuses (a beep, every
//   problem shown, the builder stays); otherwise finish() or the name
//   question.
// - finish(): the open list's rules, or the smart filter's (and the list's
//   extra filter when it uses that smart filter). cancel(): the list's
//   filters as they were. Both end with closeRequested().
//
// Threading: a QObject of the main thread; the application model must
// outlive it.
#pragma once

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/list/ColumnPrompts.h"
#include "app/list/ListViewModel.h"
#include "app/model/RuleBuilderTarget.h"
#include "app/window/DelayTimer.h"
#include "model/rules/RuleConversion.h"

namespace kel {

class AppModel;

class RuleBuilderController : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kLiveApplyDelay{350};
    static constexpr size_t kSuggestedNameLimit = 40;

    RuleBuilderController(AppModel& app, RuleBuilderTarget target, ColumnPrompts& prompts,
                          std::unique_ptr<DelayTimer> timer, QObject* parent = nullptr);

    const RuleBuilderTarget& target() const { return target_; }
    bool isOpenList() const { return target_.kind == RuleBuilderTarget::Kind::openList; }
    const RuleGroup& root() const { return root_; }
    bool loaded() const { return loaded_; }
    const std::optional<ListViewModel::FilterState>& original() const { return original_; }
    bool showsProblems() const { return showsProblems_; }
    bool savedAs() const { return savedAs_; }
    bool liveApplyPending() const { return liveApplyPending_; }

    void load();
    // Replaces the rules (a real change restarts the live apply).
    void setRoot(RuleGroup root);
    // The row actions, by item id.
    void removeItem(const Uuid& id);
    void addRuleAfter(const Uuid& id);
    void addGroupAfter(const Uuid& id);
    void replaceRule(const FilterRule& rule);
    void setMatch(const Uuid& groupID, RuleGroup::Match match);
    void appendRule(const Uuid& groupID);

    void applyToOpenList(const std::optional<QueryFilter>& filter);
    RuleMessages visibleProblems() const;
    // Apply or Done: false when refused.
    bool confirm();
    // "Save as Smart Filter…": true when the name should be asked for.
    bool requestSave();
    void finish();
    void cancel();
    void clear();
    std::string suggestedName() const;
    // Whether it was saved (the builder then closes).
    bool saveAsSmartFilter(const std::string& name);

    // ---- What the sheet shows ----
    std::string title() const;
    std::string columnTitle(ColumnID id) const;
    bool canClear() const { return !root_.items.empty(); }
    bool canSave() const;
    // "1 item matches", "12,345 items match"; a single space before the
    // list has totals; empty without an open list or for a smart filter.
    std::string countLine() const;
    // "The search field also applies." while the search is not blank.
    std::string searchNote() const;
    static std::string countText(int64_t count);

  signals:
    void rootChanged();
    void problemsShownChanged();
    // The match count or the search note may read differently.
    void countChanged();
    void closeRequested();

  private:
    ListViewModel* openList() const;
    void scheduleLiveApply();
    void stopLiveApply();
    template <class Edit>
    void edit(Edit edit);

    AppModel& app_;
    RuleBuilderTarget target_;
    ColumnPrompts& prompts_;
    std::unique_ptr<DelayTimer> timer_;
    RuleGroup root_;
    bool loaded_ = false;
    std::optional<ListViewModel::FilterState> original_;
    bool showsProblems_ = false;
    bool savedAs_ = false;
    bool liveApplyPending_ = false;
};

}  // namespace kel
