/*
 * Builds the one-row bars shown above a scan: the base class gives the frame and helpers that
 * append a text or a button, and each subclass fills the row from left to right in the order of
 * its calls. Button clicks are passed on to the model or to the history functions, with the bar's
 * own list or notice. The older-scan bar rereads its list whenever the record changes, while the
 * notice bar shows a copy taken when it was made.
 */
#include "app/history/widgets/HistoryBar.h"

#include "app/history/HistoryBars.h"
#include "app/history/widgets/HistoryStyle.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

HistoryBar::HistoryBar(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(12, 5, 12, 5);
    row_->setSpacing(8);
}

ElidedLabel* HistoryBar::addText() {
    auto* text = new ElidedLabel(Qt::ElideRight, this);
    text->setMinimumWidth(0);
    // An ignored width: the text shrinks before any other item; it takes
    // the room left, so the buttons keep to the bar's end.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row_->addWidget(text, 1);
    return text;
}

QPushButton* HistoryBar::addButton(const char* title) {
    // The row's spacing (8 px) is the flexible space's least width.
    auto* button = new QPushButton(QString::fromUtf8(title), this);
    QFont small = button->font();
    // A button font of 10 pt becomes 9.2 pt.
    small.setPointSizeF(small.pointSizeF() * 0.92);
    button->setFont(small);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row_->addWidget(button);
    return button;
}

OlderScanBar::OlderScanBar(AppModel& app, ListViewModel& list, QWidget* parent)
    : HistoryBar(parent), app_(app), list_(&list) {
    setObjectName("olderScanBar");
    row()->addWidget(symbolLabel("clock.arrow.circlepath", false, this));
    QLabel* older = historyLabel(HistoryBarTexts::kOlderScan, this);
    QFont medium = older->font();
    medium.setWeight(QFont::Medium);
    older->setFont(medium);
    row()->addWidget(older);
    subtitle_ = addText();
    subtitle_->setObjectName("olderScanSubtitle");
    subtitle_->setToolTip(HistoryBarTexts::kOlderScanToolTip);
    makeSecondaryText(subtitle_);
    showLatest_ = addButton(HistoryBarTexts::kShowLatest);
    connect(showLatest_, &QPushButton::clicked, this, [this] {
        // list_ is a QPointer and turns null when the list is destroyed; a click after that does
        // nothing.
        if (list_) showLatestScan(app_, list_->info());
    });
    // The signal reports later changes only, so the call below fills in the first text. Both need
    // subtitle_ to exist already.
    connect(&list, &ListViewModel::infoChanged, this, &OlderScanBar::showSubtitle);
    showSubtitle();
}

void OlderScanBar::showSubtitle() {
    // With the list gone the subtitle is made from an empty record.
    subtitle_->setFullText(historyText(olderScanSubtitle(list_ ? list_->info() : std::nullopt)));
}

ChangeNoticeBar::ChangeNoticeBar(AppModel& app, const ChangeNotice& notice, QWidget* parent)
    : HistoryBar(parent), app_(app), notice_(notice) {
    setObjectName("changeNoticeBar");
    row()->addWidget(symbolLabel("arrow.left.arrow.right", true, this));
    text_ = addText();
    text_->setObjectName("changesText");
    // Built from the member copy, so the bar does not depend on the caller's notice after
    // construction.
    text_->setFullText(historyText(changesText(notice_)));
    viewChanges_ = addButton(HistoryBarTexts::kViewChanges);
    connect(viewChanges_, &QPushButton::clicked, this,
            [this] { viewNoticeChanges(app_, notice_); });
    dismiss_ = new QToolButton(this);
    dismiss_->setObjectName("dismissNotice");
    dismiss_->setAutoRaise(true);
    dismiss_->setIcon(QIcon::fromTheme("window-close", symbolIcon("xmark")));
    dismiss_->setToolTip(HistoryBarTexts::kDismiss);
    // The button shows only an icon, so assistive technology needs the name spelled out.
    dismiss_->setAccessibleName(HistoryBarTexts::kDismiss);
    row()->addWidget(dismiss_);
    // The model drops the notice and the list screen this bar with it:
    // the call comes last.
    const ListID target = notice_.target;
    // Model and target are held by value in the lambda, so the call reads no member of a bar that
    // may be destroyed during it.
    AppModel* model = &app_;
    connect(dismiss_, &QToolButton::clicked, this,
            [model, target] { model->dismissChangeNotice(target); });
}

}  // namespace kel
