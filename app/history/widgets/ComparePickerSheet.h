// The compare picker: two finished scans of one tracked folder, the older
// in "From", the newer in "To", each column a list of ScanRow rows, the
// summary of the pair and "Cancel" (Escape) and "Compare" (Return). It
// starts on the latest scan against the one before; a choice its column
// refuses leaves the column as it was. The columns follow the model's
// lists while the sheet is open. "Compare" closes the sheet, then opens
// the comparison older → newer.
//
// Threading: main thread. The model outlives the sheet.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/history/ComparePickerChoice.h"

namespace kel {

class ComparePickerSheet : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kMinimumWidth = 620, kMinimumHeight = 380;

    ComparePickerSheet(AppModel& app, TrackedFolderID folder, QWidget* parent = nullptr);

    TrackedFolderID folder() const { return folder_; }
    const ComparePickerChoice& choice() const { return choice_; }
    QListWidget* fromList() const { return from_; }
    QListWidget* toList() const { return to_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* compareButton() const { return compare_; }

    // "Compare": nothing without a pair.
    void compare();

  private:
    void reload();
    void fill(QListWidget* list, bool fromColumn);
    void userChose(QListWidget* list, bool fromColumn);
    void sync();

    AppModel& app_;
    TrackedFolderID folder_;
    ComparePickerChoice choice_;
    QLabel* subtitle_;
    QListWidget* from_;
    QListWidget* to_;
    QLabel* summary_;
    QPushButton* compare_;
    bool syncing_ = false;
};

}  // namespace kel
