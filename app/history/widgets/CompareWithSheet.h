// The compare-with-folder sheet: compares one list (always the base) with
// a list of another folder, such as its backup. Its list offers
// AppModel::listsOfOtherFolders, each row the list's name over its first
// root's path (middle-elided). "Compare" (Return; disabled without a
// choice) closes the sheet and opens the comparison at once; "Choose
// Folder…" (disabled while a scan runs) asks for a folder, and a chosen one
// closes the sheet and has the model scan it with this list's settings and
// compare once that scan has finished. "Cancel" (Escape) closes it; a
// cancelled folder panel keeps it open.
//
// Threading: main thread. The model and the prompts outlive the sheet.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/model/AppModel.h"
#include "app/window/Prompts.h"

namespace kel {

class CompareWithSheet : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kMinimumWidth = 440, kMinimumHeight = 320;
    static constexpr const char* kPanelMessage =
        "Choose the folder to compare with, such as a backup.";

    CompareWithSheet(AppModel& app, Prompts& prompts, ListID list, QWidget* parent = nullptr);

    ListID list() const { return list_; }
    QListWidget* candidates() const { return candidates_; }
    QLabel* explanationLabel() const { return explanation_; }
    QPushButton* chooseFolderButton() const { return chooseFolder_; }
    QPushButton* compareButton() const { return compare_; }
    std::optional<ListID> chosen() const;

    void compare();
    void chooseFolder();

  private:
    void reload();
    void syncButtons();

    AppModel& app_;
    Prompts& prompts_;
    ListID list_;
    QLabel* explanation_;
    QListWidget* candidates_;
    QPushButton* chooseFolder_;
    QPushButton* compare_;
};

}  // namespace kel
