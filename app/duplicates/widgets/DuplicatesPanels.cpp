/*
 * Builds the duplicates screen's fixed panels and keeps them current along two separate paths. In
 * the start state and the results header, follow rereads the model whenever one of the connected
 * signals comes, and takes no state from the signal itself; the empty panel's texts are fixed when
 * it is made. In all three, restyle applies the colours taken from the palette, again after each
 * palette change. The constructors call these once at their end, when the labels they touch exist,
 * so a panel is right before the first signal.
 */
#include "app/duplicates/widgets/DuplicatesPanels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/duplicates/DuplicatesTexts.h"
#include "app/duplicates/widgets/DuplicatesStyle.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

// Plain text, so that a text with angle brackets or an ampersand is shown as it is and not read as
// markup.
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// A sentence that asks for its whole line and wraps only where the row
// can't give it that (a plain wrapping label asks for about twenty
// characters' width and wraps where there is room).
class HeaderSentenceLabel : public QLabel {
  public:
    using QLabel::QLabel;

    // The text's width on one line plus the margins, and 1 to spare so that rounding doesn't force
    // a wrap: a text 250 wide without margins asks for 251. Only the preferred size is changed;
    // QLabel's own smaller minimum stays, so a layout can still squeeze the label until it wraps.
    QSize sizeHint() const override {
        const QMargins margins = contentsMargins();
        const int line = fontMetrics().horizontalAdvance(text()) + 2 * margin() + margins.left() +
                         margins.right() + 1;
        return {line, heightForWidth(line)};
    }
};

// `icon` in the secondary colour at `size` points.
QPixmap symbolPicture(const QIcon& icon, int size, const QWidget* widget) {
    // The colour and the pixel ratio go into the picture itself, so it doesn't follow a later
    // palette change; the callers make it anew in restyle.
    return tintedIcon(icon, size, widget->devicePixelRatioF(),
                      secondaryTextColor(widget->palette()));
}

}  // namespace

// ---- Empty content ----

EmptyContentPanel::EmptyContentPanel(const QIcon& icon, const QString& title,
                                     const QString& description, QWidget* parent)
    : QWidget(parent), symbol_(icon) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(10);
    column->addStretch(1);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    column->addWidget(icon_);
    title_ = wrappedLabel(title, this);
    title_->setObjectName("emptyTitle");
    QFont bold = title2Font(font());
    bold.setWeight(QFont::DemiBold);
    title_->setFont(bold);
    column->addWidget(title_);
    description_ = wrappedLabel(description, this);
    description_->setObjectName("emptyDescription");
    column->addWidget(description_);
    column->addStretch(1);
    // Title and description are joined into one name, so a screen reader can read the panel as a
    // whole.
    setAccessibleName(title + ". " + description);
    restyle();
}

void EmptyContentPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void EmptyContentPanel::restyle() {
    icon_->setPixmap(symbolPicture(symbol_, 44, this));
    setTextColor(description_, secondaryTextColor(palette()));
}

// ---- The start state ----

DuplicatesStartState::DuplicatesStartState(DuplicatesModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("startState");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(14);
    column->addStretch(1);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    column->addWidget(icon_);
    auto* title = wrappedLabel(DuplicatesTexts::kStartTitle, this);
    title->setFont(title2Font(font()));
    column->addWidget(title);
    // Centred at most 420 wide, as tall as its lines need.
    auto* textRow = new QHBoxLayout;
    text_ = wrappedLabel(DuplicatesTexts::kStartText, this);
    text_->setMaximumWidth(420);
    textRow->addStretch(1);
    // The factor of 100 against 1 on either side gives the text nearly the whole row until it
    // reaches its maximum; only then do the sides grow. In a row 620 wide the text stops at 420
    // and 100 stays free on each side.
    textRow->addWidget(text_, 100);
    textRow->addStretch(1);
    column->addLayout(textRow);

    find_ = new QPushButton(DuplicatesTexts::kFindDuplicates, this);
    find_->setObjectName("startFind");
    find_->setDefault(true);
    QFont large = font();
    large.setPointSizeF(large.pointSizeF() * 1.1);
    find_->setFont(large);
    find_->setMinimumHeight(32);
    find_->setToolTip(QString::fromStdString(findButtonToolTip(false)));
    column->addWidget(find_, 0, Qt::AlignHCenter);
    connect(find_, &QPushButton::clicked, &model_, &DuplicatesModel::find);

    spinner_ = new QProgressBar(this);
    spinner_->setObjectName("startSpinner");
    // An empty range makes the bar a busy indicator, as there is no progress to show.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(60, 8);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The loop works because both signals have the same type; one with other parameters needs its
    // own connect.
    for (auto signal : {&DuplicatesModel::loadingSavedChanged, &DuplicatesModel::phaseChanged})
        connect(&model_, signal, this, &DuplicatesStartState::follow);
    // The button depends on the list's scanning as well as on the model. Without a list there is
    // nothing to connect, and follow leaves the button disabled.
    if (ListViewModel* list = model_.list())
        for (auto signal : {&ListViewModel::isScanningChanged, &ListViewModel::infoChanged})
            connect(list, signal, this, &DuplicatesStartState::follow);
    restyle();
    follow();
}

void DuplicatesStartState::follow() {
    // Exactly one of the button and the spinner is shown. Reading stored sets counts as busy even
    // while the phase is idle, so a search can't be started from here in the meantime.
    const bool button = !model_.loadingSaved() && model_.phase().isIdleOrReady();
    find_->setVisible(button);
    spinner_->setVisible(!button);
    // Set even while the button is hidden, so it has the right state when it comes back.
    find_->setEnabled(model_.list() && !model_.isListScanning());
}

void DuplicatesStartState::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void DuplicatesStartState::restyle() {
    icon_->setPixmap(symbolPicture(symbolIcon("square.on.square"), 44, this));
    setTextColor(text_, secondaryTextColor(palette()));
}

// ---- The results header ----

ResultsHeader::ResultsHeader(DuplicatesModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("resultsHeader");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    wasted_ = new QLabel(this);
    wasted_->setObjectName("wasted");
    QFont big = title2Font(font());
    big.setWeight(QFont::DemiBold);
    wasted_->setFont(big);
    summary_ = new HeaderSentenceLabel(this);
    summary_->setObjectName("wastedSummary");
    saved_ = new HeaderSentenceLabel(DuplicatesTexts::kFromLastSearch, this);
    saved_->setObjectName("fromLastSearch");
    saved_->setFont(captionFont(font()));
    for (QLabel* label : {wasted_, summary_, saved_}) {
        label->setTextFormat(Qt::PlainText);
        // The labels differ in font size; aligned by their baselines, they read as one line of
        // text.
        row->addWidget(label, 0, Qt::AlignBaseline);
    }
    // The sentences wrap where the screen is narrow (a larger font beside
    // the sidebar and the inspector) instead of widening it.
    for (QLabel* label : {summary_, saved_}) label->setWordWrap(true);
    // Takes the spare width, so the labels stay together at the start of the row.
    row->addStretch(1);
    for (auto signal : {&DuplicatesModel::reportChanged, &DuplicatesModel::fromSavedGroupsChanged})
        connect(&model_, signal, this, &ResultsHeader::follow);
    restyle();
    follow();
}

void ResultsHeader::follow() {
    const std::shared_ptr<const DuplicateReport>& report = model_.report();
    const std::shared_ptr<const ReportFigures>& figures = model_.figures();
    const ValueFormatter& formatter = ValueFormatter::shared();
    // The figures are read only when there is a report, so the model must have both in place when
    // it emits reportChanged. Without a report both texts are empty.
    const QString wasted =
        report ? QString::fromStdString(wastedBytesText(*figures, formatter)) : QString();
    const QString summary =
        report ? QString::fromStdString(wastedSummaryText(*report, *figures, formatter))
               : QString();
    wasted_->setText(wasted);
    summary_->setText(summary);
    saved_->setVisible(model_.fromSavedGroups());
    QString whole = wasted + " " + summary;
    // Asks the model and not saved_->isVisible(), which is false as long as the header itself
    // isn't on screen, as when the constructor calls this.
    if (model_.fromSavedGroups()) whole += ". " + saved_->text();
    setAccessibleName(whole);
}

void ResultsHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void ResultsHeader::restyle() {
    // The wasted bytes get no colour here: they keep the ordinary text colour and stand out from
    // the two paler sentences.
    setTextColor(summary_, secondaryTextColor(palette()));
    setTextColor(saved_, tertiaryTextColor(palette()));
}

}  // namespace kel
