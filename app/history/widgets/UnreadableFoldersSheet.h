// The unreadable folders sheet: the folders a list's scan couldn't read
// (UnreadableFolderPaths: the open list's, else read once off the main
// thread), in stored order, middle-elided with the whole path as tool tip,
// under "1 folder couldn't be read" or "N folders couldn't be read".
// "Copy Paths" copies the selected paths, or all of them; "Show in File
// Manager" (disabled with no selection) reveals the selected folders by
// their stored bytes; "Done" (Return, Escape) closes it.
//
// Threading: main thread. The model and the desktop outlive the sheet.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/history/UnreadableFolders.h"
#include "app/window/Desktop.h"

namespace kel {

class UnreadableFoldersSheet : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kMinimumWidth = 480, kMinimumHeight = 320;
    static constexpr const char* kExplanation =
        "Their contents are missing from the list, usually because of permissions or a disk "
        "error. In a comparison, their files show as unknown rather than removed.";

    UnreadableFoldersSheet(AppModel& app, Desktop& desktop, ListID list, QWidget* parent = nullptr);

    ListID list() const { return source_->list(); }
    const UnreadableFolderPaths& source() const { return *source_; }
    QLabel* titleLabel() const { return title_; }
    QListWidget* pathList() const { return paths_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* revealButton() const { return reveal_; }
    QPushButton* doneButton() const { return done_; }

    void copyPaths();
    void revealSelected();

  private:
    void reload();
    std::set<std::string> selectedPaths() const;

    Desktop& desktop_;
    UnreadableFolderPaths* source_;
    QLabel* title_;
    QListWidget* paths_;
    QPushButton* copy_;
    QPushButton* reveal_;
    QPushButton* done_;
};

}  // namespace kel
