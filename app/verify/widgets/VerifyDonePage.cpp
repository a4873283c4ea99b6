/*
 * Shows a finished check and keeps the page in step with the model. The constructor creates the
 * widgets once and connects the model's signals to refresh(), which takes the result from the
 * model's phase and rewrites the symbol, texts, tiles and notes. It ends in refreshResults(),
 * which picks the table or the empty state and also runs alone when the rows model resets or
 * changes its layout. Clicks go the other way, as calls on the model; their handlers don't touch
 * the widgets. The page keeps no copy of the result, so each method that needs it fetches it again
 * and returns early when there is none.
 */
#include "app/verify/widgets/VerifyDonePage.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/values/ValueFormatter.h"
#include "app/verify/VerifyModel.h"
#include "app/verify/VerifyRowsModel.h"
#include "app/verify/VerifyViewTexts.h"
#include "app/verify/widgets/StatusTile.h"
#include "app/verify/widgets/VerifyIcons.h"
#include "app/verify/widgets/VerifyResultsTable.h"
#include "app/verify/widgets/VerifyStatusColor.h"
#include "app/verify/widgets/VerifyStyle.h"
#include "app/window/Prompts.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

// Serves as both the label's fixed size and the size of the icon put into it. The label doesn't
// scale its pixmap, so the two have to stay equal for the symbol to fill it uncut.
constexpr int kOutcomeSymbolSize = 40;

// The placeholder role is the palette's secondary text, whatever the theme
// becomes.
void useSecondaryText(QLabel* label) {
    label->setForegroundRole(QPalette::PlaceholderText);
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// VerifyOutcome grows. The return after it answers for a value no case matches, with the same
// triangle as problems.
const char* outcomeSymbolName(VerifyOutcome outcome) {
    switch (outcome) {
        case VerifyOutcome::passed:
            return "checkmark.seal.fill";
        case VerifyOutcome::stopped:
            return "stop.circle.fill";
        case VerifyOutcome::problems:
            return "exclamationmark.triangle.fill";
    }
    return "exclamationmark.triangle.fill";
}

// Passed and problems borrow the ok and changed status colours, so a change in verifyStatusColor()
// reaches this symbol too. A stopped run has no status colour of its own and takes the neutral
// secondary one, as does a value no case matches.
QColor outcomeColor(VerifyOutcome outcome, const QPalette& palette) {
    switch (outcome) {
        case VerifyOutcome::passed:
            return verifyStatusColor(VerifyResult::Status::ok, palette);
        case VerifyOutcome::stopped:
            return secondaryColor(palette);
        case VerifyOutcome::problems:
            return verifyStatusColor(VerifyResult::Status::changed, palette);
    }
    return secondaryColor(palette);
}

}  // namespace

VerifyEmptyState::VerifyEmptyState(QWidget* parent) : QWidget(parent) {
    setObjectName("resultsEmptyState");
    // Leaves room for the block paintEvent() centres: 32 px of symbol, 8 px of gap and one text
    // line. With a 16 px line that is 56 px, so 12 px remain above and below.
    setMinimumHeight(80);
}

// The sentence is painted, not held by a child label, so the accessible name is what gives it to a
// screen reader. update() is needed because nothing else repaints the widget when the content
// changes.
void VerifyEmptyState::setContent(bool passed, QString text) {
    passed_ = passed;
    text_ = std::move(text);
    setAccessibleName(text_);
    update();
}

void VerifyEmptyState::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // Colours are taken from the palette at each paint and not stored, so a theme change needs no
    // extra handling here.
    painter.fillPath(shape, withOpacity(quaternaryColor(palette()), 0.35));
    constexpr int kSymbol = 32;
    constexpr int kSpacing = 8;
    const QFontMetrics metrics(font());
    const int block = kSymbol + kSpacing + metrics.height();
    // Symbol, gap and text are centred as one block. At height 80 with a 16 px line, block is 56
    // and top is 12; the symbol covers 12 to 44 and the text starts at 52.
    const int top = (height() - block) / 2;
    const QPixmap symbol =
        tintedIcon(verifyIcon(passed_ ? "checkmark.circle" : "line.3.horizontal.decrease.circle"),
                   kSymbol, devicePixelRatioF(), tertiaryColor(palette()));
    painter.drawPixmap((width() - kSymbol) / 2, top, symbol);
    painter.setPen(secondaryColor(palette()));
    painter.drawText(QRect(0, top + kSymbol + kSpacing, width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, text_);
}

// The model, the formatter and the prompts are kept by reference and have to outlive the page. The
// desktop and the pool aren't kept here; they go straight to the results table.
VerifyDonePage::VerifyDonePage(VerifyModel& model, const ValueFormatter& bytes, Desktop& desktop,
                               Prompts& prompts, QThreadPool* pool, QWidget* parent)
    : QWidget(parent), model_(model), bytes_(bytes), prompts_(prompts) {
    setObjectName("verifyDone");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    outcome_ = new QLabel(this);
    outcome_->setObjectName("outcomeSymbol");
    outcome_->setFixedSize(kOutcomeSymbolSize, kOutcomeSymbolSize);
    header->addWidget(outcome_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = new QLabel(this);
    title_->setObjectName("summaryTitle");
    title_->setFont(verifyFont(font(), VerifyTextStyle::title3Semibold));
    texts->addWidget(title_);
    detail_ = new QLabel(this);
    detail_->setObjectName("summaryDetail");
    detail_->setWordWrap(true);
    // Room for two lines plus 2 px: a line spacing of 17 gives 36. Longer text is cut off, which
    // is why refresh() also puts the whole text into the tooltip.
    detail_->setMaximumHeight(QFontMetrics(detail_->font()).lineSpacing() * 2 + 2);
    useSecondaryText(detail_);
    texts->addWidget(detail_);
    header->addLayout(texts, 1);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setObjectName("saveMenuButton");
    save_->setToolTip(
        QStringLiteral("Save the report as CSV, or the folder\u2019s checksums as they are now"));
    // The button is made the menu's parent because setMenu() doesn't take ownership. With a menu
    // set, a click opens it, so the save button has no clicked handler of its own.
    auto* saveMenu = new QMenu(save_);
    saveMenu->setObjectName("saveMenu");
    connect(saveMenu->addAction(QStringLiteral("Export Report\u2026")), &QAction::triggered, this,
            [this] { model_.exportVerifyReport(); });
    connect(saveMenu->addAction(QStringLiteral("Save Checksum File\u2026")), &QAction::triggered,
            this, [this] { model_.saveChecksumFile(); });
    save_->setMenu(saveMenu);
    header->addWidget(save_, 0, Qt::AlignVCenter);
    cancelSave_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelSave_->setObjectName("cancelSaveButton");
    cancelSave_->setToolTip(QStringLiteral("Stop writing the file"));
    connect(cancelSave_, &QPushButton::clicked, this, [this] { model_.cancelSave(); });
    header->addWidget(cancelSave_, 0, Qt::AlignVCenter);
    newCheck_ = new QPushButton(QStringLiteral("New Check"), this);
    newCheck_->setObjectName("newCheckButton");
    newCheck_->setToolTip(QStringLiteral("Choose other checksums or another folder"));
    connect(newCheck_, &QPushButton::clicked, this, [this] { model_.startOver(); });
    header->addWidget(newCheck_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // The status value itself is the index into tiles_, which has as many slots as allStatuses has
    // entries. The values therefore have to run from 0 without gaps; a new status with a larger
    // number would write past the array.
    for (VerifyResult::Status status : VerifyResult::allStatuses) {
        auto* tile = new StatusTile(status, this);
        tile->setObjectName(QStringLiteral("tile_%1").arg(int(status)));
        // The click changes just the model's set of shown statuses. The tile gets its new look
        // when shownStatusesChanged leads back to refresh().
        connect(tile, &StatusTile::clicked, this, [this, status] { model_.toggleStatus(status); });
        tiles_[size_t(status)] = tile;
        tiles->addWidget(tile, 1);
    }
    column->addLayout(tiles);

    newFilesNote_ = new QLabel(this);
    newFilesNote_->setObjectName("newFilesNote");
    newFilesNote_->setWordWrap(true);
    newFilesNote_->setFont(verifyFont(font(), VerifyTextStyle::callout));
    useSecondaryText(newFilesNote_);
    column->addWidget(newFilesNote_);

    skippedNote_ = new QWidget(this);
    skippedNote_->setObjectName("skippedNote");
    auto* skippedRow = new QHBoxLayout(skippedNote_);
    skippedRow->setContentsMargins(0, 0, 0, 0);
    skippedRow->setSpacing(8);
    auto* skippedIcon = new QLabel(skippedNote_);
    skippedIcon->setPixmap(tintedIcon(verifyIcon("exclamationmark.triangle.fill"), 14,
                                      devicePixelRatioF(),
                                      verifyStatusColor(VerifyResult::Status::changed, palette())));
    skippedRow->addWidget(skippedIcon, 0, Qt::AlignTop);
    skippedText_ = new QLabel(skippedNote_);
    skippedText_->setWordWrap(true);
    skippedText_->setFont(verifyFont(font(), VerifyTextStyle::callout));
    skippedRow->addWidget(skippedText_, 1);
    auto* showLines = new QPushButton(QStringLiteral("Show Lines\u2026"), skippedNote_);
    showLines->setObjectName("showLinesButton");
    connect(showLines, &QPushButton::clicked, this, &VerifyDonePage::showSkippedLines);
    skippedRow->addWidget(showLines, 0, Qt::AlignVCenter);
    column->addWidget(skippedNote_);

    results_ = new QStackedWidget(this);
    // Created before the table, which takes it by reference, and before the connections below that
    // listen to it.
    rows_ = new VerifyRowsModel(model_, bytes_, this);
    auto* frame = new QFrame(results_);
    frame->setObjectName("resultsFrame");
    frame->setFrameShape(QFrame::StyledPanel);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    table_ = new VerifyResultsTable(*rows_, desktop, pool, frame);
    frameLayout->addWidget(table_);
    // The order of the two addWidget() calls matters: the framed table becomes index 0 and the
    // empty state index 1, the numbers refreshResults() switches between.
    results_->addWidget(frame);
    empty_ = new VerifyEmptyState(results_);
    results_->addWidget(empty_);
    column->addWidget(results_, 1);

    connect(&model_, &VerifyModel::phaseChanged, this, &VerifyDonePage::refresh);
    connect(&model_, &VerifyModel::shownStatusesChanged, this, &VerifyDonePage::refresh);
    connect(&model_, &VerifyModel::sourceChanged, this, &VerifyDonePage::refresh);
    connect(&model_, &VerifyModel::manifestChanged, this, &VerifyDonePage::refresh);
    connect(&model_, &VerifyModel::isSavingChanged, this, &VerifyDonePage::refresh);
    // The choice between table and empty state depends on the row count, so it is made again when
    // the rows themselves change, whatever order the model's listeners run in.
    connect(rows_, &QAbstractItemModel::modelReset, this, &VerifyDonePage::refreshResults);
    connect(rows_, &QAbstractItemModel::layoutChanged, this, &VerifyDonePage::refreshResults);
    // The signals report later changes only; this call shows the state the model already has.
    refresh();
}

void VerifyDonePage::refresh() {
    // Set before the check for a result, so that the pair follows isSaving() even when the phase
    // has none. The two conditions are opposites: one button takes the other's place.
    save_->setVisible(!model_.isSaving());
    cancelSave_->setVisible(model_.isSaving());
    const std::shared_ptr<const VerifyResult>& result = model_.phase().result();
    // Without a result the widgets below keep what they showed last.
    if (!result) return;
    const VerifyOutcome outcome = verifyOutcome(*result);
    // Tinted anew at each refresh, with the palette and pixel ratio of that moment.
    outcome_->setPixmap(tintedIcon(verifyIcon(outcomeSymbolName(outcome)), kOutcomeSymbolSize,
                                   devicePixelRatioF(), outcomeColor(outcome, palette())));
    title_->setText(qText(summaryTitle(*result)));
    detail_->setText(qText(summaryDetail(*result, model_.sourceTitle(), bytes_)));
    detail_->setToolTip(detail_->text());
    // Count and pressed state both come from the model, so a tile can't drift from what the table
    // filters by. A tile that becomes hidden still gets its state and is right when it returns.
    for (VerifyResult::Status status : VerifyResult::allStatuses) {
        StatusTile* tile = tiles_[size_t(status)];
        const int64_t count = result->count(status);
        tile->setState(count, model_.shownStatuses().contains(status));
        tile->setVisible(showsStatusTile(status, count));
    }
    const std::optional<std::string> note = noNewFilesNote(result->manifest);
    newFilesNote_->setText(note ? qText(*note) : QString());
    // A hidden widget takes no space in the column, so without a note the results move up. The
    // skipped lines' note below works the same way, with its icon and button hidden along with the
    // text.
    newFilesNote_->setVisible(note.has_value());
    const std::optional<std::string> skipped = skippedLinesNote(result->manifest);
    skippedText_->setText(skipped ? qText(*skipped) : QString());
    skippedNote_->setVisible(skipped.has_value());
    // Called here as well as from the rows model, because the empty state's sentence depends on
    // the result and may change while the row count stays the same.
    refreshResults();
}

void VerifyDonePage::refreshResults() {
    const std::shared_ptr<const VerifyResult>& result = model_.phase().result();
    if (!result) return;
    // Filled in even while the table is showing, so the sentence is ready when the last row goes
    // away.
    empty_->setContent(result->allOK(), qText(resultsEmptyText(*result)));
    // The count is of the rows model's rows, not of the files in the result: hiding each status
    // that has files leaves 0 rows and brings up index 1, although the result isn't empty.
    results_->setCurrentIndex(rows_->rowCount() > 0 ? 0 : 1);
}

// The button that leads here sits inside skippedNote_, which is visible only when
// skippedLinesNote() has a value. The empty fallback covers a call without one.
void VerifyDonePage::showSkippedLines() {
    const std::shared_ptr<const VerifyResult>& result = model_.phase().result();
    if (!result) return;
    Alert alert;
    alert.message = skippedLinesNote(result->manifest).value_or("");
    alert.informativeText = skippedLinesDetail(result->manifest);
    alert.buttons = {"OK"};
    // With a single button the answer carries no choice, so the callback ignores it.
    prompts_.alert(alert, [](AlertAnswer) {});
}

}  // namespace kel
