/*
 * Builds a dialog from an alert's description and reports the user's choice through a completion,
 * without blocking the caller. makeAlertDialog lays out the widgets and ties both the button
 * clicks and the dialog's finished signal to one shared answer function, so whichever comes first
 * delivers the result. ask hangs the dialog on the anchor's window and shows it; from then on it
 * lives until it is closed.
 */
#include "app/list/widgets/DialogColumnPrompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace kel {

namespace {

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

QDialog* makeAlertDialog(QWidget* window, const ColumnAlert& alert,
                         std::function<void(ColumnAlertAnswer)> done) {
    auto* dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setWindowTitle(qText(alert.message));

    auto* layout = new QVBoxLayout(dialog);
    if (alert.warning) {
        auto* icon = new QLabel(dialog);
        icon->setObjectName("warningIcon");
        const int side =
            dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dialog);
        icon->setPixmap(dialog->style()
                            ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, dialog)
                            .pixmap(QSize(side, side), dialog->devicePixelRatioF()));
        icon->setAccessibleName("Warning");
        layout->addWidget(icon);
    }
    auto* message = new QLabel(qText(alert.message), dialog);
    message->setObjectName("message");
    // QLabel guesses the format by default, so text that looks like markup would otherwise be
    // rendered as rich text.
    message->setTextFormat(Qt::PlainText);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setWordWrap(true);
    layout->addWidget(message);
    if (!alert.informativeText.empty()) {
        auto* informative = new QLabel(qText(alert.informativeText), dialog);
        informative->setObjectName("informativeText");
        informative->setTextFormat(Qt::PlainText);
        informative->setWordWrap(true);
        layout->addWidget(informative);
    }
    QLineEdit* field = nullptr;
    if (alert.field) {
        field = new QLineEdit(dialog);
        field->setObjectName("nameField");
        field->setFixedSize(
            alert.field->width > 0 ? alert.field->width : DialogColumnPrompts::kFieldWidth,
            alert.field->height > 0 ? alert.field->height : DialogColumnPrompts::kFieldHeight);
        field->setText(qText(alert.field->text));
        field->setPlaceholderText(qText(alert.field->placeholder));
        layout->addWidget(field);
    }

    auto* buttons = new QDialogButtonBox(dialog);
    // Answered once: by a button, or by closing as the last button.
    auto answer = std::make_shared<std::function<void(int)>>();
    *answer = [done = std::move(done), field](int button) mutable {
        // A click also closes the dialog, so finished calls this a second time; the emptied
        // completion makes that call do nothing.
        if (!done) return;
        ColumnAlertAnswer result;
        result.button = button;
        if (field) result.fieldText = field->text().toStdString();
        // Taken out before it runs, so a nested call finds nothing to answer. A moved-from
        // std::function has no specified state, hence the explicit reset.
        auto finish = std::move(done);
        done = nullptr;
        finish(result);
    };
    const int count = static_cast<int>(alert.buttons.size());
    for (int i = 0; i < count; ++i) {
        const auto role = i == 0           ? QDialogButtonBox::AcceptRole
                          : i == count - 1 ? QDialogButtonBox::RejectRole
                                           : QDialogButtonBox::ActionRole;
        QPushButton* button = buttons->addButton(qText(alert.buttons[size_t(i)]), role);
        button->setObjectName(QString("button%1").arg(i + 1));
        if (i == 0) button->setDefault(true);
        // The answer goes out before close(), whose finished signal would otherwise answer first
        // with the last button's code. With three buttons, the second sends 1001 here and the 1002
        // from closing is dropped.
        QObject::connect(button, &QPushButton::clicked, dialog, [answer, dialog, i] {
            (*answer)(ColumnAlertAnswer::kFirstButton + i);
            dialog->close();
        });
    }
    layout->addWidget(buttons);
    // Three buttons give 1000 + 2 = 1002; one button or none gives 1000.
    const int last = ColumnAlertAnswer::kFirstButton + std::max(count - 1, 0);
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, last] { (*answer)(last); });
    if (field) {
        field->selectAll();
        field->setFocus();
    }
    return dialog;
}

void DialogColumnPrompts::ask(const ColumnAlert& alert,
                              std::function<void(ColumnAlertAnswer)> done) {
    // Looked up on every ask, as the anchor may have been destroyed or moved to another window
    // since the last one.
    QWidget* window = anchor_ ? anchor_->window() : nullptr;
    QDialog* dialog = makeAlertDialog(window, alert, std::move(done));
    // A guarded pointer: it turns null once the closed dialog deletes itself.
    open_ = dialog;
    // open() would make even a parentless dialog window-modal.
    if (window)
        dialog->open();
    else
        dialog->show();
}

void DialogColumnPrompts::beep() {
    QApplication::beep();
}

}  // namespace kel
