// The result of the last run: the outcome's symbol in its colour with the
// title and detail line, the "Save" menu ("Export Report…", "Save Checksum
// File…") and "New Check"; a count tile per status (Unreadable only above
// 0) that shows or hides that status in the table; the note when new
// files weren't looked for and the note when checksum lines couldn't be
// read (with "Show Lines…"); then the results table, or the empty state
// when no row is shown.
//
// Threading: main thread.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include <array>

#include "analysis/verify/VerifyResult.h"

class QThreadPool;

namespace kel {

class Desktop;
class Prompts;
class StatusTile;
class ValueFormatter;
class VerifyModel;
class VerifyResultsTable;
class VerifyRowsModel;

// The painted empty state: a symbol and a sentence on a faint rounded fill.
class VerifyEmptyState : public QWidget {
    Q_OBJECT
  public:
    explicit VerifyEmptyState(QWidget* parent = nullptr);
    void setContent(bool passed, QString text);
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool passed_ = false;
    QString text_;
};

class VerifyDonePage : public QWidget {
    Q_OBJECT

  public:
    VerifyDonePage(VerifyModel& model, const ValueFormatter& bytes, Desktop& desktop,
                   Prompts& prompts, QThreadPool* pool, QWidget* parent = nullptr);

    QLabel* outcomeSymbol() const { return outcome_; }
    QLabel* title() const { return title_; }
    QLabel* detail() const { return detail_; }
    QPushButton* saveButton() const { return save_; }
    // Shown instead of the save button while a file is being written.
    QPushButton* cancelSaveButton() const { return cancelSave_; }
    QPushButton* newCheckButton() const { return newCheck_; }
    StatusTile* tile(VerifyResult::Status status) const { return tiles_[size_t(status)]; }
    QLabel* newFilesNote() const { return newFilesNote_; }
    QWidget* skippedNote() const { return skippedNote_; }
    QLabel* skippedNoteText() const { return skippedText_; }
    VerifyResultsTable* table() const { return table_; }
    VerifyRowsModel* rowsModel() const { return rows_; }
    VerifyEmptyState* emptyState() const { return empty_; }
    // The table while rows are shown, else the empty state.
    QWidget* shownResults() const { return results_->currentWidget(); }

    void refresh();

  private:
    void refreshResults();
    void showSkippedLines();

    VerifyModel& model_;
    const ValueFormatter& bytes_;
    Prompts& prompts_;
    QLabel* outcome_;
    QLabel* title_;
    QLabel* detail_;
    QPushButton* save_;
    QPushButton* cancelSave_;
    QPushButton* newCheck_;
    std::array<StatusTile*, VerifyResult::allStatuses.size()> tiles_{};
    QLabel* newFilesNote_;
    QWidget* skippedNote_;
    QLabel* skippedText_;
    QStackedWidget* results_;
    VerifyRowsModel* rows_;
    VerifyResultsTable* table_;
    VerifyEmptyState* empty_;
};

}  // namespace kel
