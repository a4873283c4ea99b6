// The column header menu's alerts as dialogs: window-modal on the window of
// the given widget, application-modal when there is none; opened without a
// nested event loop, answering through the completion when a button is
// pressed (the first, second and third button answer 1000, 1001 and 1002;
// closing the dialog answers as its last button, Cancel). A name field is
// 240 × 22 and has the focus.
//
// Threading: main thread.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "app/list/ColumnPrompts.h"

namespace kel {

// An alert as a dialog on `window` (null: no parent), not yet shown, that
// deletes itself on close and answers `done` once: by a button, or by
// closing as its last button. The message and the informative text are
// plain text ("message", "informativeText"); the field is "nameField",
// 240 × 22, with the focus; buttons are "button1", "button2", …
QDialog* makeAlertDialog(QWidget* window, const ColumnAlert& alert,
                         std::function<void(ColumnAlertAnswer)> done);

class DialogColumnPrompts : public ColumnPrompts {
  public:
    explicit DialogColumnPrompts(QWidget* anchor) : anchor_(anchor) {}

    void ask(const ColumnAlert& alert, std::function<void(ColumnAlertAnswer)> done) override;
    void beep() override;

    // The dialog last opened while it is open (tests).
    QDialog* openDialog() const { return open_; }

    static constexpr int kFieldWidth = 240;
    static constexpr int kFieldHeight = 22;

  private:
    QPointer<QWidget> anchor_;
    QPointer<QDialog> open_;
};

}  // namespace kel
