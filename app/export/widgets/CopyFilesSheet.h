// The Copy Files sheet: which rows (checked or selected), how the copies
// are sorted into subfolders, how date folders are named and what happens
// when a name is taken, each picker writing the export controller's
// `copySettings` at once. "Choose Folder…" asks for the destination; once
// one is chosen the sheet closes and the copy job runs, and its summary
// ends in an alert that can show the destination in the file manager.
//
// The sheet is a window-modal dialog shown while the controller's sheet is
// `copyFiles` (ExportSheetPresenter); Cancel or Escape closes it through
// the controller and keeps the choices.
//
// Threading: main thread.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "app/export/CopyFilesJob.h"
#include "app/export/ExportController.h"
#include "app/list/ListViewModel.h"

namespace kel {

class CopyFilesSheet : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 460;
    static constexpr const char* kTitle = "Copy Files to a Folder";

    CopyFilesSheet(ExportController& exports, ListViewModel& list, QWidget* parent = nullptr);

    QComboBox* filesPicker() const { return files_; }
    QComboBox* organizePicker() const { return organize_; }
    QComboBox* dateStylePicker() const { return dateStyle_; }
    QComboBox* conflictPicker() const { return conflict_; }
    QLabel* footnoteLabel() const { return footnote_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Whether the "Folders by:" row shows.
    bool showsDateStyle() const;

  public slots:
    void reject() override;

  private:
    void writeSettings();
    void refresh();

    ExportController& exports_;
    QPointer<ListViewModel> list_;
    QFormLayout* form_;
    QComboBox* files_;
    QComboBox* organize_;
    QComboBox* dateStyle_;
    QComboBox* conflict_;
    QLabel* footnote_;
    QPushButton* cancel_;
    QPushButton* choose_;
    bool refreshing_ = false;
};

// The folder panel ("Copy", folders only); a chosen folder closes the sheet
// and starts the job, whose summary then shows. Cancelling keeps the sheet.
void chooseCopyDestination(ExportController& exports, ListViewModel& list);

// The summary alert: the headline, the details, "OK" and "Show in File
// Manager"; a warning when any file failed.
Alert copySummaryAlert(const CopyFilesSummary& summary);
// Shows it through the controller's prompts; "Show in File Manager"
// reveals the destination through its desktop.
void showCopySummary(ExportController& exports, const CopyFilesSummary& summary);

}  // namespace kel
