/*
 * Builds a small modal-style dialog around one line edit and sends its answer to a single
 * callback. The confirm button leads to submit(), which reports the text and then accepts;
 * cancelling or closing ends in done(), which reports an empty optional. Both take the callback
 * out of report_ before they call it, so it runs at most once however the sheet ends.
 */
#include "app/window/widgets/NameSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/values/NameRules.h"

namespace kel {

NameSheet::NameSheet(QWidget* parent, const NameRequest& request,
                     std::function<void(std::optional<std::string>)> done)
    : QDialog(parent), report_(std::move(done)) {
    setObjectName("nameSheet");
    setWindowTitle(QString::fromStdString(request.title));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto* title = new QLabel(QString::fromStdString(request.title), this);
    title->setObjectName("nameSheetTitle");
    title->setTextFormat(Qt::PlainText);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);

    field_ = new QLineEdit(QString::fromStdString(request.initial), this);
    field_->setObjectName("nameField");
    field_->setPlaceholderText(QString::fromStdString(request.prompt));
    field_->setAccessibleName(QString::fromStdString(request.prompt));
    field_->setFixedWidth(260);
    column->addWidget(field_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName("cancelButton");
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take Return
    // over from the confirm button.
    cancel->setAutoDefault(false);
    confirm_ = new QPushButton(QString::fromStdString(request.action), this);
    confirm_->setObjectName("confirmButton");
    confirm_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Also run once by hand below: the initial text is set before the connection, so textChanged
    // never fires for it.
    auto update = [this] { confirm_->setEnabled(!isBlankName(field_->text().toStdString())); };
    connect(field_, &QLineEdit::textChanged, this, update);
    update();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &NameSheet::submit);
    field_->selectAll();
    field_->setFocus();
}

NameSheet::~NameSheet() = default;

void NameSheet::submit() {
    const std::string name = field_->text().toStdString();
    if (isBlankName(name)) return;
    // Moved to a local and cleared first, so a callback that leads back here or into done() finds
    // nothing left to report.
    if (auto report = std::move(report_)) {
        report_ = nullptr;
        report(name);
    }
    accept();
}

void NameSheet::done(int result) {
    // The line edit's Return reaches the default button, which submits; any
    // other way out answers nothing.
    if (result != QDialog::Accepted && report_) {
        auto report = std::move(report_);
        report_ = nullptr;
        report(std::nullopt);
    }
    // The base hides the dialog and sends its finished signals, so the answer is out before they
    // are.
    QDialog::done(result);
}

}  // namespace kel
