// The duplicates screen's bottom bar, left to right: the "Auto Select"
// menu (keep the newest, the oldest or the top-most copy of every set, or
// the copies in one of the 12 folders holding most copies or in a folder
// chosen in a panel; "Clear Selection"), a flexible space, the marked
// summary ("3 copies marked, 1.2 MB") while copies are marked, and "Move to
// Trash…", which hands the marks' plan to `onConfirm` (the confirmation
// sheet). A plan the marks can't make is reported as "These copies can't
// be moved." with the reason.
//
// The bar keeps no state: it follows the model and the list. "Auto Select"
// works while the screen is idle or showing a result; "Move to Trash…" also
// needs marks, a list not being scanned and not an older scan (its tool
// tip then says so).
//
// Threading: main thread. The model, the list and the prompts must
// outlive it.
#pragma once

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "app/duplicates/DuplicatesModel.h"
#include "app/window/Prompts.h"

namespace kel {

class MarkBar : public QWidget {
    Q_OBJECT

  public:
    using Confirm = std::function<void(KeepPlan)>;

    // Without prompts "Choose Folder…" is disabled.
    MarkBar(DuplicatesModel& model, Prompts* prompts, Confirm onConfirm, QWidget* parent = nullptr);

    QToolButton* autoSelectButton() const { return autoSelect_; }
    QMenu* autoSelectMenu() const { return menu_; }
    QMenu* keepCopiesInMenu() const { return keepIn_; }
    QAction* clearSelectionAction() const { return clear_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* moveButton() const { return move_; }

    // The folder panel's answer, as "Choose Folder…" applies it.
    void keepChosenFolder(const OpenPanelAnswer& answer);
    // "Move to Trash…": the plan to `onConfirm`, or the error.
    void requestMove();

  private:
    void follow();
    void rebuildFolders();
    void chooseFolder();

    DuplicatesModel& model_;
    Prompts* prompts_;
    Confirm onConfirm_;
    QToolButton* autoSelect_;
    QMenu* menu_;
    QMenu* keepIn_;
    QAction* clear_;
    QLabel* summary_;
    QPushButton* move_;
};

}  // namespace kel
