/*
 * Keeps the caller's value beside the button group's check, so that a rebuild can find the check
 * again from the value. A button's id in the group is its index in both the segment and the button
 * list. Clicks come through the group's signal and arrow keys through keyPressEvent(); both end in
 * chosen(), the one place that emits. A click moves the check but not value_, so the caller should
 * answer valueChosen() with setValue(), or the next rebuild goes back to the older value.
 */
#include "app/window/widgets/IconSegmentedPicker.h"

#include <QHBoxLayout>
#include <QKeyEvent>

#include "app/window/widgets/WindowIcons.h"

namespace kel {

IconSegmentedPicker::IconSegmentedPicker(QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // idClicked follows clicks, not setChecked(), so a check moved by setValue() isn't reported
    // back to the caller.
    connect(group_, &QButtonGroup::idClicked, this, &IconSegmentedPicker::chosen);
}

void IconSegmentedPicker::setSegments(std::vector<Segment> segments) {
    const bool rebuild = segments.size() != segments_.size();
    segments_ = std::move(segments);
    if (rebuild) configure();
}

void IconSegmentedPicker::configure() {
    for (QToolButton* button : buttons_) {
        group_->removeButton(button);
        delete button;
    }
    buttons_.clear();
    for (size_t i = 0; i < segments_.size(); ++i) {
        const Segment& segment = segments_[i];
        auto* button = new QToolButton(this);
        button->setObjectName(QString("segment%1").arg(i));
        button->setCheckable(true);
        button->setAutoRaise(true);
        // The picker takes the focus as a whole; a button with focus of its own would be a further
        // Tab stop.
        button->setFocusPolicy(Qt::NoFocus);
        if (segment.symbol.empty()) {
            button->setText(QString::fromStdString(segment.title));
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            if (!segment.help.empty()) button->setToolTip(QString::fromStdString(segment.help));
        } else {
            button->setIcon(symbolIcon(segment.symbol));
            button->setFixedWidth(kSegmentWidth);
            button->setToolTip(QString::fromStdString(segment.title + ": " + segment.help));
        }
        button->setAccessibleName(QString::fromStdString(segment.title));
        group_->addButton(button, static_cast<int>(i));
        layout()->addWidget(button);
        buttons_.push_back(button);
    }
    int index = -1;
    // Before the first setValue() there is no value and the index stays -1. Where two segments
    // share a value, the first one is checked.
    for (size_t i = 0; value_ && i < segments_.size(); ++i)
        if (segments_[i].value == *value_) {
            index = static_cast<int>(i);
            break;
        }
    select(index);
}

void IconSegmentedPicker::setValue(int value) {
    // Kept even if no segment has it now: a later rebuild that brings such a segment checks it.
    value_ = value;
    for (size_t i = 0; i < segments_.size(); ++i)
        if (segments_[i].value == value) {
            if (selectedIndex() != static_cast<int>(i)) select(static_cast<int>(i));
            return;
        }
}

int IconSegmentedPicker::selectedIndex() const {
    return group_->checkedId();
}

QToolButton* IconSegmentedPicker::button(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return buttons_[size_t(index)];
}

void IconSegmentedPicker::select(int index) {
    if (index < 0) {
        // An exclusive group can't uncheck its last button.
        group_->setExclusive(false);
        for (QToolButton* button : buttons_) button->setChecked(false);
        group_->setExclusive(true);
        return;
    }
    buttons_[size_t(index)]->setChecked(true);
}

void IconSegmentedPicker::chosen(int index) {
    if (index < 0 || index >= static_cast<int>(segments_.size())) return;
    emit valueChosen(segments_[size_t(index)].value);
}

void IconSegmentedPicker::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || segments_.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With nothing checked the step starts just outside the row: of three segments, Right goes
    // from -1 to 0 and Left from 3 to 2.
    const int from = selectedIndex() < 0 ? (step > 0 ? -1 : count()) : selectedIndex();
    // The ends don't wrap: Right on the last segment stays there, and since the index is unchanged
    // nothing is reported.
    const int to = std::clamp(from + step, 0, count() - 1);
    if (to != selectedIndex()) {
        select(to);
        chosen(to);
    }
    event->accept();
}

}  // namespace kel
