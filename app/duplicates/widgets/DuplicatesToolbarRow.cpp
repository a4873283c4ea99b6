/*
 * Shows the state of a search as a row of controls and sends clicks straight to the model. Nothing
 * is updated at the click itself: the model's signals, and those of its list, lead to follow,
 * which reads the whole state again and sets labels, enabled states and visibility. Separately,
 * wrapToWidth moves one button between two lines by comparing the available width with the
 * controls' size hints. It runs after follow, on a resize and on a layout request, as each of
 * these can change the outcome.
 */
#include "app/duplicates/widgets/DuplicatesToolbarRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/duplicates/DuplicatesTexts.h"
#include "app/duplicates/widgets/DuplicatesStyle.h"

namespace kel {

DuplicatesToolbarRow::DuplicatesToolbarRow(DuplicatesModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("duplicatesToolbar");
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    row_ = new QHBoxLayout;
    QHBoxLayout* row = row_;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    lines->addLayout(row);
    // "Show in List" where the row is too narrow for it, at the line's end.
    below_ = new QHBoxLayout;
    below_->setContentsMargins(0, 0, 0, 0);
    below_->setSpacing(10);
    // The stretch comes first, so a button appended after it sits at the end of the line. The
    // upper row has its own stretch for the same reason.
    below_->addStretch(1);
    lines->addLayout(below_);

    // The scope of the next search: two segments, one checked.
    scope_ = new QWidget(this);
    scope_->setObjectName("scopePicker");
    scope_->setAccessibleName(DuplicatesTexts::kScopeTitle);
    scope_->setToolTip(DuplicatesTexts::kScopeToolTip);
    auto* segments = new QHBoxLayout(scope_);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    scopes_ = new QButtonGroup(scope_);
    scopes_->setExclusive(true);
    for (DuplicatesModel::Scope scope : DuplicatesModel::allScopes) {
        auto* button = new QToolButton(scope_);
        button->setText(scope == DuplicatesModel::Scope::wholeList ? DuplicatesTexts::kWholeList
                                                                   : DuplicatesTexts::kCurrentView);
        button->setCheckable(true);
        button->setToolTip(DuplicatesTexts::kScopeToolTip);
        button->setFocusPolicy(Qt::StrongFocus);
        // The scope's integer value is the button's id; the click handler, scopeButton and follow
        // all rely on this to get from one to the other.
        scopes_->addButton(button, int(scope));
        segments->addWidget(button);
    }
    row->addWidget(scope_);
    // idClicked comes from clicks only, so follow can check a button without sending the scope
    // back to the model.
    connect(scopes_, &QButtonGroup::idClicked, this,
            [this](int id) { model_.setScope(DuplicatesModel::Scope(id)); });

    find_ = new QPushButton(this);
    find_->setObjectName("find");
    row->addWidget(find_);
    connect(find_, &QPushButton::clicked, &model_, &DuplicatesModel::find);

    finding_ = new QWidget(this);
    auto* findingRow = new QHBoxLayout(finding_);
    findingRow->setContentsMargins(0, 0, 0, 0);
    findingRow->setSpacing(10);
    bar_ = new QProgressBar(finding_);
    bar_->setObjectName("findProgress");
    bar_->setFixedWidth(120);
    bar_->setTextVisible(false);
    bar_->setAccessibleName("Progress");
    findingRow->addWidget(bar_);
    // The line's width whatever its length, wrapped where the line is
    // narrow: the text changes with every report, Cancel stays at the end.
    progressText_ = new QLabel(finding_);
    progressText_->setObjectName("findProgressText");
    progressText_->setTextFormat(Qt::PlainText);
    progressText_->setWordWrap(true);
    progressText_->setFont(calloutFont(font()));
    progressText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    findingRow->addWidget(progressText_, 1);
    cancel_ = new QPushButton(DuplicatesTexts::kCancel, finding_);
    cancel_->setObjectName("cancelFind");
    cancel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    findingRow->addWidget(cancel_, 0, Qt::AlignVCenter);
    connect(cancel_, &QPushButton::clicked, &model_, &DuplicatesModel::cancelFind);

    moving_ = new QWidget(this);
    auto* movingRow = new QHBoxLayout(moving_);
    movingRow->setContentsMargins(0, 0, 0, 0);
    movingRow->setSpacing(10);
    auto* spinner = new QProgressBar(moving_);
    // A range of 0 to 0 makes the bar a busy indicator without a value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 8);
    movingRow->addWidget(spinner);
    movingText_ = new QLabel(DuplicatesTexts::kMoving, moving_);
    movingText_->setFont(calloutFont(font()));
    movingRow->addWidget(movingText_);
    row->addWidget(moving_);

    row->addStretch(1);
    showInList_ = new QPushButton(DuplicatesTexts::kShowInList, this);
    showInList_->setObjectName("showInList");
    showInList_->setToolTip(DuplicatesTexts::kShowInListToolTip);
    row->addWidget(showInList_);
    lines->addWidget(finding_);
    connect(showInList_, &QPushButton::clicked, &model_, &DuplicatesModel::showInList);

    // One slot serves all of these signals because follow reads everything afresh and doesn't need
    // to know what changed.
    for (auto signal : {&DuplicatesModel::scopeChanged, &DuplicatesModel::phaseChanged,
                        &DuplicatesModel::reportChanged, &DuplicatesModel::findTaskChanged})
        connect(&model_, signal, this, &DuplicatesToolbarRow::follow);
    // The model may have no list; then there is nothing more to listen to, and follow keeps the
    // Find button disabled.
    if (ListViewModel* list = model_.list())
        for (auto signal : {&ListViewModel::isScanningChanged, &ListViewModel::infoChanged})
            connect(list, signal, this, &DuplicatesToolbarRow::follow);
    restyle();
    follow();
}

QToolButton* DuplicatesToolbarRow::scopeButton(DuplicatesModel::Scope scope) const {
    return qobject_cast<QToolButton*>(scopes_->button(int(scope)));
}

void DuplicatesToolbarRow::follow() {
    const DuplicatesPhase& phase = model_.phase();
    const bool idleOrReady = phase.isIdleOrReady();
    const bool hasReport = model_.report() != nullptr;

    // The group is exclusive, so checking this button unchecks the other.
    if (QAbstractButton* checked = scopes_->button(int(model_.scope())); !checked->isChecked())
        checked->setChecked(true);
    scope_->setEnabled(idleOrReady);

    find_->setText(QString::fromStdString(findButtonTitle(hasReport)));
    find_->setToolTip(QString::fromStdString(findButtonToolTip(hasReport)));
    find_->setEnabled(idleOrReady && model_.list() && !model_.isListScanning());

    const bool finding = phase.kind == DuplicatesPhase::Kind::finding;
    finding_->setVisible(finding);
    if (finding) {
        // A known value of 0.4237 fills 424 of the 1000 steps. Without a value the bar turns into
        // a busy indicator, and the next known value restores the range.
        const std::optional<double> value = duplicatesProgressValue(phase.progress);
        if (value) {
            bar_->setRange(0, kBarSteps);
            bar_->setValue(int(std::lround(*value * kBarSteps)));
        } else {
            bar_->setRange(0, 0);
        }
        progressText_->setText(QString::fromStdString(
            duplicatesProgressText(phase.progress, ValueFormatter::shared())));
        // Cancel works only while the model has a task to cancel; findTaskChanged brings this up
        // to date within the same phase.
        cancel_->setEnabled(model_.hasFindTask());
    }
    moving_->setVisible(phase.kind == DuplicatesPhase::Kind::moving);
    showInList_->setVisible(hasReport && !model_.report()->groups.empty());
    // Has to come last, since the labels and visibility set above decide how wide the line is.
    wrapToWidth(width());
}

// Adds up size hints rather than current sizes, so the result doesn't depend on the present
// layout. With hints of 180 and 120 and a spacing of 10 it is 310.
int DuplicatesToolbarRow::firstLineWidth() const {
    const int spacing = row_->spacing();
    int width = scope_->sizeHint().width() + spacing + find_->sizeHint().width();
    // isHidden tells whether the widget itself was hidden. isVisible would also be false while the
    // window isn't shown yet, and the width would come out too small.
    if (!moving_->isHidden()) width += spacing + moving_->sizeHint().width();
    return width;
}

int DuplicatesToolbarRow::oneLineWidth() const {
    const int width = firstLineWidth();
    if (showInList_->isHidden()) return width;
    return width + row_->spacing() + showInList_->sizeHint().width();
}

// With 310 for the first line, a spacing of 10 and a button of 90, the limit is 410: a width of
// 409 wraps, 410 doesn't.
void DuplicatesToolbarRow::wrapToWidth(int width) {
    const bool wrap = width < oneLineWidth();
    // Moving the button causes a new layout request, which leads back here. The needed width is
    // the same on either line, so the second call finds nothing to change and the cycle ends.
    if (wrap == wrapped_) return;
    wrapped_ = wrap;
    (wrap ? row_ : below_)->removeWidget(showInList_);
    (wrap ? below_ : row_)->addWidget(showInList_);
}

// The lines are stacked, so the widest one counts, not their sum. "Show in List" counts as a line
// of its own even while it is on the row; otherwise the row's minimum would include it and keep
// the widget from getting narrow enough to wrap.
QSize DuplicatesToolbarRow::minimumSizeHint() const {
    int least = firstLineWidth();
    if (!showInList_->isHidden()) least = std::max(least, showInList_->sizeHint().width());
    if (!finding_->isHidden()) least = std::max(least, finding_->minimumSizeHint().width());
    QSize size = QWidget::minimumSizeHint();
    size.setWidth(least);
    return size;
}

void DuplicatesToolbarRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Uses the new width from the event, so the button moves in the same pass as the resize.
    wrapToWidth(event->size().width());
}

bool DuplicatesToolbarRow::event(QEvent* event) {
    // A button's new label or font asks for a new layout.
    if (event->type() == QEvent::LayoutRequest) wrapToWidth(width());
    return QWidget::event(event);
}

void DuplicatesToolbarRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void DuplicatesToolbarRow::restyle() {
    // Both labels carry their own colours and wouldn't follow a theme change by themselves.
    setTextColor(progressText_, secondaryTextColor(palette()));
    setTextColor(movingText_, secondaryTextColor(palette()));
}

}  // namespace kel
