// One copy of the shown set in the set detail: the keep/Trash switch, a
// 32-pixel thumbnail, the file name (struck through while marked), the
// folder label (its tool tip the folder's full path) with "Same file as …"
// under it for a hard link, the modification and creation dates, and the
// buttons "Show in File Manager" and "Open". Its context menu offers the
// mark change ("Keep This Copy" / "Move This Copy to the Trash"), then the
// same two actions.
//
// Marks go through the model; a refused mark (the set's last kept copy)
// beeps, and the model's notice says why. Revealing and opening run under
// scoped access to the copy's scan root (the loaded record's, else the
// list's first), on the path's bytes; a refusal of the desktop beeps.
//
// Threading: main thread. The model, the pictures and the desktop must
// outlive the row.
#pragma once

#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include "app/duplicates/DuplicatesModel.h"
#include "app/duplicates/widgets/CopyThumbnail.h"
#include "app/duplicates/widgets/KeepBinToggle.h"
#include "app/window/Desktop.h"
#include "app/window/widgets/ElidedLabel.h"

namespace kel {

class CopyRow : public QWidget {
    Q_OBJECT

  public:
    CopyRow(DuplicatesModel& model, std::shared_ptr<const DuplicateGroup> group, size_t member,
            CopyThumbnailImages& images, Desktop& desktop, QWidget* parent = nullptr);

    const DuplicateGroup::Member& member() const { return group_->members[member_]; }
    // The copy's stored record (creation date, scan root), or none.
    void setRecord(std::optional<FileRecord> record);

    KeepBinToggle* toggle() const { return toggle_; }
    ElidedLabel* nameLabel() const { return name_; }
    ElidedLabel* folderLabel() const { return folder_; }
    ElidedLabel* sameFileLabel() const { return sameFile_; }
    ElidedLabel* modifiedLabel() const { return modified_; }
    ElidedLabel* createdLabel() const { return created_; }
    QToolButton* revealButton() const { return reveal_; }
    QToolButton* openButton() const { return open_; }

    // How wide the name and the folder lines want to be, and the room the
    // row keeps for them (the widest of its set's rows): the names take
    // their room first (at most half the row), the dates what is left (at
    // most a quarter of the row beside a shortened name; left out, and told
    // in the row's tool tip, where that is too little to read), and the
    // thumbnail goes where even the names lack room.
    int namesWidth() const;
    void setNamesRoom(int width);

    // The switch's and the menu's mark change.
    void changeMark(bool marked);
    void reveal();
    void openCopy();
    // The context menu's actions, as it shows them.
    std::vector<QAction*> menuActions(QObject* owner);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitToWidth();
    void follow();
    std::optional<FilePath> scanRoot() const;
    bool isMarked() const;

    DuplicatesModel& model_;
    std::shared_ptr<const DuplicateGroup> group_;
    size_t member_;
    Desktop& desktop_;
    std::optional<FileRecord> record_;
    KeepBinToggle* toggle_;
    CopyThumbnail* thumbnail_;
    ElidedLabel* name_;
    ElidedLabel* folder_;
    ElidedLabel* sameFile_;
    ElidedLabel* modified_;
    ElidedLabel* created_;
    QToolButton* reveal_;
    QToolButton* open_;
    int namesRoom_ = 0;
    bool hasCreated_ = false;
    bool datesShown_ = true;
};

}  // namespace kel
