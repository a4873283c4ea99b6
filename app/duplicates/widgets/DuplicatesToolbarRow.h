// The duplicates screen's toolbar row, left to right: the scope picker
// ("Whole list" | "Current view", for the next search); the Find button
// ("Find Duplicates", "Find Again" once there is a report); while copies
// move to the Trash a spinner and "Moving to the Trash…"; then, with sets,
// "Show in List". Where the row is too narrow for all of them (a larger
// font, a narrow window) "Show in List" goes to a line of its own below,
// at its end, so that every label stays whole. While a search runs, a line
// of its own below the row holds its progress bar, its text (wrapped,
// never cut) and "Cancel" at the line's end, which stays put while the
// text changes.
//
// The picker and the Find button work only while the screen is idle or
// showing a result, the Find button also only while the list isn't being
// scanned. Ctrl+Shift+R is the screen's (DuplicatesScreen), not the
// button's, so the start state's button and this one share it.
//
// Threading: main thread. The model must outlive it.
#pragma once

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "app/duplicates/DuplicatesModel.h"

namespace kel {

class DuplicatesToolbarRow : public QWidget {
    Q_OBJECT

  public:
    // The bar's resolution: a value of 0…1 fills kBarSteps steps.
    static constexpr int kBarSteps = 1000;

    explicit DuplicatesToolbarRow(DuplicatesModel& model, QWidget* parent = nullptr);

    QWidget* scopePicker() const { return scope_; }
    QToolButton* scopeButton(DuplicatesModel::Scope scope) const;
    QPushButton* findButton() const { return find_; }
    QProgressBar* progressBar() const { return bar_; }
    QLabel* progressLabel() const { return progressText_; }
    QWidget* progressRow() const { return finding_; }
    QPushButton* cancelButton() const { return cancel_; }
    QWidget* movingRow() const { return moving_; }
    QPushButton* showInListButton() const { return showInList_; }
    // Whether "Show in List" is on a line of its own.
    bool isWrapped() const { return wrapped_; }

    // As narrow as the row's widest line when "Show in List" goes below.
    QSize minimumSizeHint() const override;

  protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void follow();
    void restyle();
    // The width of the row's buttons before "Show in List", and of all of
    // them on one line.
    int firstLineWidth() const;
    int oneLineWidth() const;
    // Puts "Show in List" on the row or on the line below, as the width
    // allows.
    void wrapToWidth(int width);

    DuplicatesModel& model_;
    QWidget* scope_;
    QButtonGroup* scopes_;
    QPushButton* find_;
    QWidget* finding_;
    QProgressBar* bar_;
    QLabel* progressText_;
    QPushButton* cancel_;
    QWidget* moving_;
    QLabel* movingText_;
    QPushButton* showInList_;
    QHBoxLayout* row_;
    QHBoxLayout* below_;
    bool wrapped_ = false;
};

}  // namespace kel
