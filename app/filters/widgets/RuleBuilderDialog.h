// The rule builder: a window-modal dialog (at least 720 px wide) over the
// open list or one smart filter. Its title ("Filter Rules", or "Edit “name”"),
// "Show items that match" with the root's match picker and "of these
// rules:", the rules in a framed scrolling area (120–420 px high) or its
// "Add Rule" button, and the bottom row: the match count and the search
// note, "Clear", "Save as Smart Filter…" (open list only), "Cancel"
// (Escape) and "Apply" or "Done" (Return).
//
// Closing it in any way but its buttons (the window's close button, the
// window going away) is Cancel, so a half-typed live filter never stays
// without a way back. When it closes the application's rule builder target
// is set back to none.
//
// Threading: main thread. The model and the prompts must outlive it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <memory>

#include "app/filters/RuleBuilderController.h"
#include "app/window/Prompts.h"

namespace kel {

class GroupItems;
class MatchPicker;

class RuleBuilderDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kMinimumWidth = 720, kIdealWidth = 760;
    static constexpr int kRulesMinHeight = 120, kRulesIdealHeight = 260, kRulesMaxHeight = 420;

    RuleBuilderDialog(AppModel& app, RuleBuilderTarget target, Prompts& prompts,
                      std::unique_ptr<DelayTimer> timer, QWidget* parent = nullptr);

    RuleBuilderController& controller() const { return *controller_; }
    GroupItems* rootItems() const { return rootItems_; }
    MatchPicker* matchPicker() const { return match_; }
    QPushButton* addRuleButton() const { return addRule_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }
    QLabel* countLabel() const { return count_; }
    QLabel* searchNoteLabel() const { return searchNote_; }
    QLabel* titleLabel() const { return title_; }

    // "Save as Smart Filter…": asks for a name, then saves.
    void askToSave();

    // Escape, "Cancel" and the window's close button.
    void reject() override;

  private:
    void syncRows();
    void settleRuleLayouts();
    void syncCount();

    AppModel& app_;
    Prompts& prompts_;
    RuleBuilderController* controller_;
    QLabel* title_;
    MatchPicker* match_;
    QScrollArea* rulesArea_;
    GroupItems* rootItems_;
    QPushButton* addRule_;
    QLabel* count_;
    QLabel* searchNote_;
    QPushButton* clear_;
    QPushButton* save_;
    QPushButton* cancel_;
    QPushButton* apply_;
    bool decided_ = false;
};

// Shows one rule builder dialog on `window` while the application model
// holds a rule builder target.
void installRuleBuilder(AppModel& app, Prompts& prompts, QWidget* window);

}  // namespace kel
