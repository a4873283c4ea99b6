#include "app/duplicates/widgets/DuplicatesScreen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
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

int DuplicatesContent::setListWidth(int width) {
    return std::clamp(int(std::lround(0.34 * width)), 220, 340);
}

DuplicatesContent::DuplicatesContent(AppModel& app, DuplicatesModel& model, QWidget* parent)
    : QWidget(parent), app_(app), model_(model) {
    setObjectName("duplicatesContent");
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
    setsArea_ = new QWidget(sets_);
    setsArea_->setObjectName("setsArea");
    auto* setsRow = new QHBoxLayout(setsArea_);
    setsRow->setContentsMargins(0, 0, 0, 0);
    setsRow->setSpacing(0);
    setList_ = new DuplicateSetList(model_, *thumbnails_, setsArea_);
    // Its width follows the area's, never holding the window wider.
    setList_->setMinimumWidth(setListWidth(0));
    setList_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setsRow->addWidget(setList_);
    setsRow->addWidget(divider(Qt::Vertical, setsArea_));
    detailPlace_ = new QWidget(setsArea_);
    detailPlace_->setObjectName("detailPlace");
    detailPlace_->setMinimumWidth(0);
    auto* detailFill = new QVBoxLayout(detailPlace_);
    detailFill->setContentsMargins(0, 0, 0, 0);
    setsRow->addWidget(detailPlace_, 1);
    setsArea_->installEventFilter(this);
    setsColumn->addWidget(setsArea_, 1);
    markBarDivider_ = divider(Qt::Horizontal, sets_);
    setsColumn->addWidget(markBarDivider_);
    markBarPlace_ = new QWidget(sets_);
    markBarPlace_->setObjectName("markBarPlace");
    auto* barRow = new QHBoxLayout(markBarPlace_);
    barRow->setContentsMargins(14, 8, 14, 8);
    barRow->setSpacing(10);
    setsColumn->addWidget(markBarPlace_);
    markBarDivider_->hide();
    markBarPlace_->hide();
    prompts_ = std::make_unique<DialogPrompts>(this);
    desktop_ = std::make_unique<SystemDesktop>();
    detail_ = new DuplicateSetDetail(model_, *thumbnails_, *desktop_);
    setDetail(detail_);
    markBar_ = new MarkBar(model_, prompts_.get(),
                           [this](KeepPlan plan) { confirmMove(std::move(plan)); });
    setMarkBar(markBar_);
    body_->addWidget(sets_);
    column->addWidget(body_, 1);

    connect(&model_, &DuplicatesModel::reportChanged, this, &DuplicatesContent::follow);
    connect(&model_, &DuplicatesModel::noticeChanged, this, &DuplicatesContent::followNotice);
    restyle();
    follow();
    followNotice();
}

DuplicatesContent::Body DuplicatesContent::body() const {
    if (body_->currentWidget() == start_) return Body::start;
    if (body_->currentWidget() == noDuplicates_) return Body::noDuplicates;
    return Body::sets;
}

void DuplicatesContent::follow() {
    const std::shared_ptr<const DuplicateReport>& report = model_.report();
    const bool withSets = report && !report->groups.empty();
    header_->setVisible(withSets);
    body_->setCurrentWidget(!report    ? static_cast<QWidget*>(start_)
                            : withSets ? sets_
                                       : static_cast<QWidget*>(noDuplicates_));
}

void DuplicatesContent::followNotice() {
    const std::optional<std::string>& notice = model_.notice();
    notice_->setVisible(notice.has_value());
    notice_->setText(notice ? QString::fromStdString(*notice) : QString());
    notice_->setToolTip(QString::fromStdString(model_.noticeToolTip()));
}

void DuplicatesContent::setDetail(QWidget* detail) {
    QLayout* fill = detailPlace_->layout();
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
    if (confirmSheet_) return;
    auto* sheet = new BinConfirmSheet(model_, std::move(plan), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    confirmSheet_ = sheet;
    sheet->open();
}

bool DuplicatesContent::eventFilter(QObject* watched, QEvent* event) {
    if (watched == setsArea_ && event->type() == QEvent::Resize)
        setList_->setPreferredWidth(
            setListWidth(static_cast<QResizeEvent*>(event)->size().width()));
    return QWidget::eventFilter(watched, event);
}

void DuplicatesContent::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void DuplicatesContent::restyle() {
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
    content_ = new DuplicatesContent(app, *model_, this);
    fill->addWidget(content_);
    // The model goes with its list, and its views at once with it.
    connect(model_.data(), &QObject::destroyed, this, [this] { delete content_.data(); });

    find_ = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+R")), this);
    find_->setContext(Qt::WindowShortcut);
    connect(find_, &QShortcut::activated, this, [this] {
        if (model_) model_->find();
    });
}

QWidget* DuplicatesScreen::make(AppModel& app, ListViewModel& list, QWidget* parent) {
    return new DuplicatesScreen(app, list, parent);
}

}  // namespace kel
