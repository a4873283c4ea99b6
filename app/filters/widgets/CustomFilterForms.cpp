/*
 * Gathers one value, a size limit or a cutoff date, in a small popup and hands it to a callback
 * given at construction. Both forms get their frame and Apply button from one layout helper;
 * submitting reads the field back, calls the callback and then closes the form, which also deletes
 * it. The placing function at the end measures the form before showing it, so the form must be
 * fully built by then.
 */
#include "app/filters/widgets/CustomFilterForms.h"

#include <QDateTime>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "app/filters/FilterBarModel.h"
#include "model/ByteSize.h"

namespace kel {
namespace {

// Lays out a custom filter's popup form, which closes for good: `field`
// beside its label on one row, the default Apply button under them at the
// right; returns the button.
QPushButton* layOutPopupForm(QFrame& form, const char* name, const QString& label, QWidget* field) {
    form.setObjectName(name);
    // Closing also deletes the form, so whoever keeps a pointer to it needs one that notices, as
    // the QPointers in FilterBar do.
    form.setAttribute(Qt::WA_DeleteOnClose);
    form.setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(&form);
    column->setContentsMargins(16, 14, 16, 14);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label, &form);
    field->setAccessibleName(label);
    caption->setBuddy(field);
    row->addWidget(caption);
    row->addWidget(field);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* apply = new QPushButton("Apply", &form);
    apply->setDefault(true);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    return apply;
}

}  // namespace

CustomSizeForm::CustomSizeForm(std::optional<int64_t> initial, std::function<void(int64_t)> apply,
                               QWidget* parent)
    : QFrame(parent, Qt::Popup), onApply_(std::move(apply)) {
    field_ = new QLineEdit(QString::fromStdString(FilterBarModel::customSizeText(initial)), this);
    field_->setPlaceholderText("For example 250 MB");
    field_->setFixedWidth(180);
    apply_ = layOutPopupForm(*this, "customSizeForm", "Larger than", field_);

    auto update = [this] {
        apply_->setEnabled(ByteSize::parse(field_->text().toStdString()).has_value());
    };
    connect(field_, &QLineEdit::textChanged, this, update);
    connect(field_, &QLineEdit::returnPressed, this, &CustomSizeForm::submit);
    connect(apply_, &QPushButton::clicked, this, &CustomSizeForm::submit);
    // The initial text was set before the connection above, so no textChanged has run update; this
    // call gives the button its first state.
    update();
    field_->setFocus();
}

void CustomSizeForm::submit() {
    // Parsed again because Return arrives here without passing the button, whose disabled state
    // stops only clicks.
    std::optional<int64_t> bytes = ByteSize::parse(field_->text().toStdString());
    if (!bytes) return;
    onApply_(*bytes);
    close();
}

CustomDateForm::CustomDateForm(TimePoint start, std::function<void(TimePoint)> apply,
                               QWidget* parent)
    : QFrame(parent, Qt::Popup), onApply_(std::move(apply)), start_(start) {
    const QDateTime startTime =
        QDateTime::fromMSecsSinceEpoch(qint64(start.millisecondsSinceEpoch()));
    field_ = new QDateEdit(startTime.date(), this);
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // "dd/MM/yy" becomes "dd/MM/yyyy". Without the test, a "yyyy" already present would grow to
    // "yyyyyyyy", since replace() changes both pairs.
    if (!format.contains("yyyy")) format.replace("yy", "yyyy");  // the whole year
    field_->setDisplayFormat(format);
    field_->setCalendarPopup(false);
    apply_ = layOutPopupForm(*this, "customDateForm", "Modified before", field_);
    connect(apply_, &QPushButton::clicked, this, &CustomDateForm::submit);
    field_->setFocus();
}

// Joins the field's day to the local time of day of start_: a start of 10 March 14:30 with 2
// February picked gives 2 February 14:30.
TimePoint CustomDateForm::pickedDate() const {
    const QDateTime startTime =
        QDateTime::fromMSecsSinceEpoch(qint64(start_.millisecondsSinceEpoch()));
    const QDateTime picked(field_->date(), startTime.time());
    return TimePoint::fromUnixSeconds(double(picked.toMSecsSinceEpoch()) / 1000.0);
}

void CustomDateForm::submit() {
    onApply_(pickedDate());
    close();
}

void showUnder(QWidget* form, QWidget* anchor) {
    // The clamping below needs the form's real width and height, which a form not yet shown may
    // not have.
    form->adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // With an area from 0 to 1919 and a form 300 wide, x is at most 1619, so a button at 1800
        // still gets a visible form. For a form wider than the area the inner max() makes both
        // bounds equal to the left edge; std::clamp needs its upper bound not to be below its
        // lower one.
        at.setX(
            std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - form->width())));
        at.setY(
            std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - form->height())));
    }
    form->move(at);
    form->show();
}

}  // namespace kel
