// The prompts as dialogs: window-modal on the window of the given widget,
// application-modal when there is none or that window already shows a
// modal dialog (a second sheet can't stack on it). Opened with open() or
// show(), never exec(): no nested event loop. Alerts answer 1000, 1001,
// 1002 for their first, second and third button, and closing answers as
// the last button. The open panel is Qt's own file dialog (not the
// desktop's), so folders and files can be chosen together and a path
// typed in its name field is taken as it is; its text is mapped back to
// each item's exact bytes.
//
// Threading: main thread.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include "app/window/Prompts.h"

namespace kel {

class DialogPrompts : public Prompts {
  public:
    explicit DialogPrompts(QWidget* anchor) : anchor_(anchor) {}

    void ask(const ColumnAlert& alert, std::function<void(ColumnAlertAnswer)> done) override;
    void beep() override;
    void confirm(const Confirmation& question, std::function<void(bool)> done) override;
    void chooseItems(const OpenPanel& panel, std::function<void(OpenPanelAnswer)> done) override;
    // The name sheet (NameSheet).
    void askName(const NameRequest& request,
                 std::function<void(std::optional<std::string>)> done) override;
    // Qt's own save dialog, filtered to the panel's extension.
    void chooseSaveLocation(const SavePanel& panel,
                            std::function<void(SavePanelAnswer)> done) override;

    // The dialog last opened while it is open (tests).
    QDialog* openDialog() const { return open_; }

  private:
    // The window to attach to, or null for an application-modal dialog.
    QWidget* sheetWindow() const;
    void show(QDialog* dialog, QWidget* window);

    QPointer<QWidget> anchor_;
    QPointer<QDialog> open_;
};

// The file dialog of the open panel: folders and files in one extended
// selection; accepting takes the selection (or the typed path) as it is
// instead of entering a selected folder.
class ScanFileDialog : public QFileDialog {
    Q_OBJECT

  public:
    ScanFileDialog(QWidget* parent, const OpenPanel& panel);

    // What the user chose, as the dialog's text.
    const QStringList& chosen() const { return chosen_; }

  public slots:
    void accept() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QStringList chosen_;
};

}  // namespace kel
