// The rows of the rule builder, one per item of its tree, each tied to its
// item's UUID: a group's items keep one row widget per UUID and sync() only
// updates the rows' values, so typing never loses focus or the cursor.
// - GroupItems: the rows of one group, separated by dividers.
// - RuleRow: field chooser, operator chooser, value editor (RuleEditors.h),
//   the problem marker and the row buttons.
// - NestedGroup: a header (match picker, "of the following are true",
//   buttons) over a framed box of its items, or its "Add Rule" button.
// - FixedRow: a condition the rule form can't express, read-only.
// - RowButtons: remove, add a rule below, add a group below (only where
//   groups may still nest).
// Every edit goes to the controller by UUID; the dialog then syncs the rows
// from the controller's tree.
//
// Threading: main thread.
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <optional>
#include <string>

#include "app/filters/RuleBuilderController.h"

namespace kel {

class RuleEditors;

// "all", "any", "none" with the match help text.
class MatchPicker : public QComboBox {
    Q_OBJECT

  public:
    explicit MatchPicker(QWidget* parent = nullptr);
    RuleGroup::Match match() const;
    void setMatch(RuleGroup::Match match);

  signals:
    void matchChosen(RuleGroup::Match match);
};

class RowButtons : public QWidget {
    Q_OBJECT

  public:
    RowButtons(RuleBuilderController& controller, QWidget* parent = nullptr);
    void sync(const Uuid& item, bool offersGroup);

    QToolButton* removeButton() const { return remove_; }
    QToolButton* addRuleButton() const { return addRule_; }
    QToolButton* addGroupButton() const { return addGroup_; }

  private:
    RuleBuilderController& controller_;
    Uuid item_;
    QToolButton* remove_;
    QToolButton* addRule_;
    QToolButton* addGroup_;
};

class RuleRow : public QWidget {
    Q_OBJECT

  public:
    RuleRow(RuleBuilderController& controller, QWidget* parent = nullptr);
    void sync(const FilterRule& rule, const std::optional<std::string>& problem, bool offersGroup);

    RuleEditors* editors() const { return editors_; }
    QLabel* problemMarker() const { return problem_; }
    RowButtons* buttons() const { return buttons_; }

  private:
    RuleEditors* editors_;
    QLabel* problem_;
    RowButtons* buttons_;
};

class FixedRow : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* kHelp =
        "This condition can\u2019t be edited here, so it\u2019s kept as it is. "
        "You can remove it.";
    FixedRow(RuleBuilderController& controller, QWidget* parent = nullptr);
    void sync(const FixedRuleItem& item, bool offersGroup);

    QLabel* summary() const { return summary_; }
    RowButtons* buttons() const { return buttons_; }

  private:
    RuleBuilderController& controller_;
    QLabel* summary_;
    RowButtons* buttons_;
};

class GroupItems;

class NestedGroup : public QWidget {
    Q_OBJECT

  public:
    // `depth` is the group's own: one more than the level that shows it.
    NestedGroup(RuleBuilderController& controller, int64_t depth, QWidget* parent = nullptr);
    void sync(const RuleGroup& group, const RuleMessages& problems, bool offersGroup);

    MatchPicker* matchPicker() const { return match_; }
    RowButtons* buttons() const { return buttons_; }
    GroupItems* items() const { return items_; }
    QPushButton* addRuleButton() const { return addRule_; }

  private:
    RuleBuilderController& controller_;
    Uuid group_;
    MatchPicker* match_;
    RowButtons* buttons_;
    GroupItems* items_;
    QPushButton* addRule_;
};

class GroupItems : public QWidget {
    Q_OBJECT

  public:
    GroupItems(RuleBuilderController& controller, int64_t depth, QWidget* parent = nullptr);
    void sync(const RuleGroup& group, const RuleMessages& problems);

    int64_t depth() const { return depth_; }
    // The row of an item, or null.
    QWidget* rowFor(const Uuid& id) const;
    // The rows in order.
    std::vector<QWidget*> rows() const;

  private:
    struct Entry {
        QWidget* row = nullptr;
        RuleItem::Case kind = RuleItem::Case::rule;
        QFrame* divider = nullptr;
    };
    RuleBuilderController& controller_;
    int64_t depth_;
    QVBoxLayout* column_;
    std::map<Uuid, Entry> rows_;
    std::vector<Uuid> order_;
};

}  // namespace kel
