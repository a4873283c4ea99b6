// The last step before marked copies go to the Trash: a window-modal dialog
// of 520 × 460 pixels, opened with open(), with the plan's title ("Move 3
// copies to the Trash?"), its explanation (the bytes it frees; wrapped,
// never cut), the sets it touches (BinSheetContent: the copy that stays
// with a green check mark, the copies that go with a bin, at most 200 sets
// and a line for the rest) and "Cancel" (Esc) and "Move to Trash" (Return).
//
// "Move to Trash" is disabled from its first press: it starts the model's
// move and the sheet closes when the model's phase has left `moving`.
// "Cancel" closes it at any time; a move that runs goes on.
//
// Threading: main thread. The model must outlive the sheet.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "analysis/bin/KeepPlan.h"
#include "app/duplicates/DuplicatesModel.h"

namespace kel {

class BinConfirmSheet : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 460;

    BinConfirmSheet(DuplicatesModel& model, KeepPlan plan, QWidget* parent = nullptr);

    const KeepPlan& plan() const { return plan_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* explanationLabel() const { return explanation_; }
    QListWidget* setsList() const { return sets_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* moveButton() const { return move_; }
    bool isRunning() const { return running_; }

  private:
    void startMove();

    DuplicatesModel& model_;
    const KeepPlan plan_;
    QLabel* title_;
    QLabel* explanation_;
    QListWidget* sets_;
    QPushButton* cancel_;
    QPushButton* move_;
    bool running_ = false;
};

}  // namespace kel
