/*
 * A frameless line edit that turns keys and focus changes into one answer: commit or cancel.
 * Return, Escape and focus loss all go through finish(), and the finished_ flag lets just the
 * first of them report.
 */
#include "app/window/widgets/RenameField.h"

#include <QKeyEvent>
#include <QTimer>

#include "app/values/NameRules.h"

namespace kel {

RenameField::RenameField(const QString& text, std::function<void(bool commit)> done,
                         QWidget* parent)
    : QLineEdit(text, parent), done_(std::move(done)) {
    setObjectName("renameField");
    setPlaceholderText(QStringLiteral("Name"));
    setAccessibleName(QStringLiteral("Name"));
    setFrame(false);
}

void RenameField::finish(bool commit) {
    if (finished_) return;
    // Set before the callback runs: closing the field from there can take its focus, and
    // focusOutEvent() would then report a second time.
    finished_ = true;
    const bool confirmed = commit && !isBlankName(text().toStdString());
    if (done_) done_(confirmed);
}

void RenameField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            finish(true);
            event->accept();
            return;
        case Qt::Key_Escape:
            finish(false);
            event->accept();
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

void RenameField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A popup (the field's own context menu) takes the focus for a while.
    if (event->reason() != Qt::PopupFocusReason) finish(true);
}

void RenameField::showEvent(QShowEvent* event) {
    QLineEdit::showEvent(event);
    // The whole name is selected, so typing replaces it.
    selectAll();
    setFocus(Qt::OtherFocusReason);
}

}  // namespace kel
