/*
 * Builds the duplicates view and keeps its page, notice and set area in step with the model.
 * DuplicatesScreen takes the cached model and wraps a DuplicatesContent around it, deleting that
 * content as soon as the model is destroyed, because the content holds the model by plain
 * reference. In the content, reportChanged and noticeChanged lead to follow and followNotice,
 * which read the model afresh. Resizes of the splitter reach shareSetsArea through an event
 * filter, and plans from the mark bar reach confirmMove. The constructor creates shared helpers
 * before the views that take them, and applies the model's current state last.
 */
#include "app/duplicates/widgets/DuplicatesScreen.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/duplicates/DuplicatesTexts.h"
#include "app/duplicates/widgets/BinConfirmSheet.h"
#include "app/duplicates/widgets/DuplicatesIcons.h"
#include "app/duplicates/widgets/DuplicatesStyle.h"
#include "app/window/widgets/ElidedLabel.h"
#include "app/window/widgets/SystemDesktop.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace

// ---- The body ----

int DuplicatesContent::setListMinimumWidth(const QFont& font) {
    // A set's thumbnail, its paddings and its trailing size, and about
    // twelve characters of its name.
    return 32 + 3 * 10 + QFontMetrics(font).averageCharWidth() * 20;
}

DuplicatesContent::DuplicatesContent(AppModel& app, DuplicatesModel& model, QWidget* parent)
    : QWidget(parent), app_(app), model_(model) {
    setObjectName("duplicatesContent");
    // Has to exist before the set list and the set detail, which both take it by reference.
    thumbnails_ = new CopyThumbnailImages(app_, std::nullopt, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName("duplicatesHeader");
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 10, 14, 10);
    headerColumn->setSpacing(8);
    toolbar_ = new DuplicatesToolbarRow(model_, header);
    headerColumn->addWidget(toolbar_);
    header_ = new ResultsHeader(model_, header);
    headerColumn->addWidget(header_);
    notice_ = new QLabel(header);
    notice_->setObjectName("notice");
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setFont(calloutFont(font()));
    headerColumn->addWidget(notice_);
    column->addWidget(header);
    column->addWidget(divider(Qt::Horizontal, this));

    body_ = new QStackedWidget(this);
    body_->setObjectName("duplicatesBody");
    start_ = new DuplicatesStartState(model_, body_);
    body_->addWidget(start_);
    noDuplicates_ = new EmptyContentPanel(duplicatesIcon("checkmark.circle"),
                                          DuplicatesTexts::kNoDuplicatesTitle,
                                          DuplicatesTexts::kNoDuplicatesText, body_);
    noDuplicates_->setObjectName("noDuplicates");
    body_->addWidget(noDuplicates_);

    sets_ = new QWidget(body_);
    sets_->setObjectName("sets");
    auto* setsColumn = new QVBoxLayout(sets_);
    setsColumn->setContentsMargins(0, 0, 0, 0);
    setsColumn->setSpacing(0);
    // The set list and the set detail share the width a third to two
    // thirds, both growing with the window; the divider between them moves.
    setsArea_ = new QSplitter(Qt::Horizontal, sets_);
    setsArea_->setObjectName("setsArea");
    // Dragging the handle can't shrink either side to nothing, so neither the list nor the detail
    // gets lost.
    setsArea_->setChildrenCollapsible(false);
    setsArea_->setHandleWidth(3);
    setList_ = new DuplicateSetList(model_, *thumbnails_, setsArea_);
    setList_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setsArea_->addWidget(setList_);
    auto* detailSide = new QWidget(setsArea_);
    // A plain QBoxLayout because its direction changes at run time: the divider line leads the row
    // at the detail's left edge, or lies along its top edge once the list is above.
    detailRow_ = new QBoxLayout(QBoxLayout::LeftToRight, detailSide);
    auto* detailRow = detailRow_;
    detailRow->setContentsMargins(0, 0, 0, 0);
    detailRow->setSpacing(0);
    setsDivider_ = divider(Qt::Vertical, detailSide);
    detailRow->addWidget(setsDivider_);
    detailPlace_ = new QWidget(detailSide);
    detailPlace_->setObjectName("detailPlace");
    auto* detailFill = new QVBoxLayout(detailPlace_);
    detailFill->setContentsMargins(0, 0, 0, 0);
    detailRow->addWidget(detailPlace_, 1);
    detailSide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setsArea_->addWidget(detailSide);
    setsArea_->setStretchFactor(0, 1);
    setsArea_->setStretchFactor(1, 2);
    // Installed only now because shareSetsArea, which the filter calls on a resize, uses the list,
    // the detail side, its row and its divider line.
    setsArea_->installEventFilter(this);
    // A moved divider keeps its share as the window changes.
    connect(setsArea_, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = setsArea_->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // Before the splitter has been laid out both sizes can be zero, which would make the
        // division below meaningless.
        if (total <= 0) return;
        // Sizes of 450 and 750 give 0.375, so at a total of 800 the list gets 300. Each
        // orientation has its own share, so a drag in one leaves the other as it was.
        const double share = double(sizes.value(0)) / total;
        (setsArea_->orientation() == Qt::Horizontal ? setListShare_ : setListHeightShare_) = share;
    });
    setsColumn->addWidget(setsArea_, 1);
    markBarDivider_ = divider(Qt::Horizontal, sets_);
    setsColumn->addWidget(markBarDivider_);
    markBarPlace_ = new QWidget(sets_);
    markBarPlace_->setObjectName("markBarPlace");
    auto* barRow = new QHBoxLayout(markBarPlace_);
    barRow->setContentsMargins(14, 8, 14, 8);
    barRow->setSpacing(10);
    setsColumn->addWidget(markBarPlace_);
    // The place stays hidden until setMarkBar fills it, so an empty strip never shows below the
    // sets.
    markBarDivider_->hide();
    markBarPlace_->hide();
    prompts_ = std::make_unique<DialogPrompts>(this);
    desktop_ = std::make_unique<SystemDesktop>();
    // Created without a parent; setDetail puts it into detailPlace_, which owns it from then on.
    detail_ = new DuplicateSetDetail(model_, *thumbnails_, *desktop_);
    setDetail(detail_);
    markBar_ = new MarkBar(model_, prompts_.get(),
                           [this](KeepPlan plan) { confirmMove(std::move(plan)); });
    setMarkBar(markBar_);
    body_->addWidget(sets_);
    column->addWidget(body_, 1);

    // The signals only tell of later changes, so follow and followNotice are also called once
    // below for the state the model already has.
    connect(&model_, &DuplicatesModel::reportChanged, this, &DuplicatesContent::follow);
    connect(&model_, &DuplicatesModel::noticeChanged, this, &DuplicatesContent::followNotice);
    restyle();
    fitToFont();
    follow();
    followNotice();
}

DuplicatesContent::Body DuplicatesContent::body() const {
    if (body_->currentWidget() == start_) return Body::start;
    if (body_->currentWidget() == noDuplicates_) return Body::noDuplicates;
    return Body::sets;
}

// A null report shows the start page, a report without groups the "no duplicates" page, and one
// with groups the sets. The results header shows only in the last case.
void DuplicatesContent::follow() {
    const std::shared_ptr<const DuplicateReport>& report = model_.report();
    const bool withSets = report && !report->groups.empty();
    header_->setVisible(withSets);
    body_->setCurrentWidget(!report    ? static_cast<QWidget*>(start_)
                            : withSets ? sets_
                                       : static_cast<QWidget*>(noDuplicates_));
}

// Without a notice the label is hidden and its text cleared, so it takes no room in the header.
void DuplicatesContent::followNotice() {
    const std::optional<std::string>& notice = model_.notice();
    notice_->setVisible(notice.has_value());
    notice_->setText(notice ? QString::fromStdString(*notice) : QString());
    notice_->setToolTip(QString::fromStdString(model_.noticeToolTip()));
}

// Whatever held the place before is deleted, so pointers to it end here, and `detail` must not be
// the widget already in place.
void DuplicatesContent::setDetail(QWidget* detail) {
    QLayout* fill = detailPlace_->layout();
    // A layout item doesn't own its widget, so both are deleted. takeAt returns null once the
    // layout is empty, which ends the loop.
    while (QLayoutItem* item = fill->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    detail->setParent(detailPlace_);
    fill->addWidget(detail);
}

void DuplicatesContent::setMarkBar(QWidget* bar) {
    bar->setParent(markBarPlace_);
    markBarPlace_->layout()->addWidget(bar);
    markBarDivider_->show();
    markBarPlace_->show();
}

void DuplicatesContent::confirmMove(KeepPlan plan) {
    // One sheet at a time: a plan that arrives while one is open is dropped. The sheet deletes
    // itself on closing, which clears the QPointer and lets the next plan through.
    if (confirmSheet_) return;
    auto* sheet = new BinConfirmSheet(model_, std::move(plan), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    confirmSheet_ = sheet;
    // Returns at once with the sheet modal to its window; the sheet carries the plan from here.
    sheet->open();
}

bool DuplicatesContent::eventFilter(QObject* watched, QEvent* event) {
    // The splitter already has its new size when the event arrives. The event is passed on rather
    // than consumed, so the splitter still handles its own resize.
    if (watched == setsArea_ && event->type() == QEvent::Resize) shareSetsArea();
    return QWidget::eventFilter(watched, event);
}

void DuplicatesContent::shareSetsArea() {
    // Side by side where the area is three narrowest set lists wide; where
    // it is narrower the list goes above the detail, so that the names in
    // both have the whole width.
    const bool sideBySide = setsArea_->width() >= 3 * setList_->minimumWidth();
    const Qt::Orientation orientation = sideBySide ? Qt::Horizontal : Qt::Vertical;
    // Direction and line shape change only together with the orientation, so a resize that stays
    // on the same side of the threshold skips this.
    if (setsArea_->orientation() != orientation) {
        setsArea_->setOrientation(orientation);
        detailRow_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        setsDivider_->setFrameShape(sideBySide ? QFrame::VLine : QFrame::HLine);
    }
    // The two sizes share what the handle leaves: a width of 903 with a 3 px handle leaves 900.
    const int total =
        (sideBySide ? setsArea_->width() : setsArea_->height()) - setsArea_->handleWidth();
    if (total <= 0) return;
    if (!sideBySide) {
        // With a third as the share and a total of 600 the list gets 200 and the detail 400. The
        // lower bound is 88, or the whole total where that is smaller, because std::clamp needs a
        // lower bound no greater than the upper one.
        const int list = std::clamp(int(std::lround(setListHeightShare_ * total)),
                                    std::min(total, 2 * 44), total);
        const QList<int> sizes{list, total - list};
        if (setsArea_->sizes() != sizes) setsArea_->setSizes(sizes);
        return;
    }
    // The most the list can take while the detail keeps its minimum width. Where that is less than
    // the list's own minimum, the list's minimum wins, which also keeps the clamp's bounds in
    // order.
    const int most = total - setsArea_->widget(1)->minimumSizeHint().width();
    const int list = std::clamp(int(std::lround(setListShare_ * total)), setList_->minimumWidth(),
                                std::max(setList_->minimumWidth(), most));
    const QList<int> sizes{list, total - list};
    // setSizes doesn't emit splitterMoved, so a size clamped here never replaces the remembered
    // share, and the list returns to that share when the window grows again.
    if (setsArea_->sizes() != sizes) setsArea_->setSizes(sizes);
}

void DuplicatesContent::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
    if (event->type() == QEvent::FontChange) fitToFont();
}

void DuplicatesContent::fitToFont() {
    // Measured in the list's own font. The new minimum enters the threshold and the clamp at the
    // next run of shareSetsArea.
    setList_->setMinimumWidth(setListMinimumWidth(setList_->font()));
}

void DuplicatesContent::restyle() {
    // The colour comes from this widget's palette, since the label's own is overridden here.
    // Setting it sends the change event to the label and not back to this widget, so restyle
    // doesn't call itself.
    setTextColor(notice_, secondaryTextColor(palette()));
}

// ---- The screen ----

DuplicatesScreen::DuplicatesScreen(AppModel& app, ListViewModel& list, QWidget* parent)
    : QWidget(parent), model_(&DuplicatesModel::cached(app, list)) {
    setObjectName("duplicatesScreen");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    // The QPointer turns null when the content is deleted along with the model, so content() then
    // returns null instead of a stale pointer.
    content_ = new DuplicatesContent(app, *model_, this);
    fill->addWidget(content_);
    // The model goes with its list, and its views at once with it.
    connect(model_.data(), &QObject::destroyed, this, [this] { delete content_.data(); });

    find_ = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+R")), this);
    find_->setContext(Qt::WindowShortcut);
    connect(find_, &QShortcut::activated, this, [this] {
        // The screen and its shortcut can outlive the model; the key then does nothing.
        if (model_) model_->find();
    });
}

QWidget* DuplicatesScreen::make(AppModel& app, ListViewModel& list, QWidget* parent) {
    return new DuplicatesScreen(app, list, parent);
}

}  // namespace kel
