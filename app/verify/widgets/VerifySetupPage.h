// The Verify Files window's setup: the header, the two step cards with the
// arrow between them, the options row ("Look for new files", "Save
// Checksum File…", "Verify") and the status legend, in a column at most
// 720 wide, centred. The checksums card's "Choose…"/"Change…" opens the
// checksum menu, built each time it opens: the lists with checksums under
// a disabled heading (or a disabled sentence), a separator and "Choose a
// Checksum File…". Controls whose preconditions are missing are disabled,
// their tool tips saying what to do first.
//
// Threading: main thread.
#pragma once

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

namespace kel {

class StatusLegend;
class VerifyCard;
class VerifyModel;

class VerifySetupPage : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMaxRowWidth = 720;
    static constexpr int kMaxDescriptionWidth = 520;

    VerifySetupPage(VerifyModel& model, QWidget* parent = nullptr);

    // Verify, when it is enabled (the window's Return).
    void verifyIfReady();
    // The checksum menu as it would open now.
    void rebuildChecksumMenu();

    VerifyCard* checksumsCard() const { return checksums_; }
    VerifyCard* folderCard() const { return folder_; }
    QPushButton* checksumsButton() const { return checksumsButton_; }
    QMenu* checksumMenu() const { return checksumMenu_; }
    QPushButton* folderButton() const { return folderButton_; }
    QCheckBox* newFilesToggle() const { return newFiles_; }
    QPushButton* saveButton() const { return save_; }
    // Shown instead of the save button while a file is being written.
    QPushButton* cancelSaveButton() const { return cancelSave_; }
    QPushButton* verifyButton() const { return verify_; }

  private:
    void refresh();

    VerifyModel& model_;
    VerifyCard* checksums_;
    VerifyCard* folder_;
    QPushButton* checksumsButton_;
    QMenu* checksumMenu_;
    QPushButton* folderButton_;
    QCheckBox* newFiles_;
    QPushButton* save_;
    QPushButton* cancelSave_;
    QPushButton* verify_;
    StatusLegend* legend_;
};

}  // namespace kel
