/*
 * Builds a confirmation dialog out of a keep plan and, once its default button is pressed, lets
 * the model carry out the move. The constructor turns the plan into the title, the explanation and
 * the list rows one time; nothing here rebuilds them, so the texts stay as they were when the
 * sheet was made. startMove doesn't hand the plan over: the model works from its own marks. After
 * that the model's phase decides when the dialog is accepted.
 */
#include "app/duplicates/widgets/BinConfirmSheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/duplicates/BinSheetContent.h"
#include "app/duplicates/widgets/DuplicatesStyle.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

BinConfirmSheet::BinConfirmSheet(DuplicatesModel& model, KeepPlan plan, QWidget* parent)
    : QDialog(parent), model_(model), plan_(std::move(plan)) {
    setObjectName("binConfirmSheet");
    setWindowModality(Qt::WindowModal);
    setFixedSize(kWidth, kHeight);
    const ValueFormatter& formatter = ValueFormatter::shared();
    setWindowTitle(qt(binSheetTitle(plan_, formatter)));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(12);

    title_ = new QLabel(qt(binSheetTitle(plan_, formatter)), this);
    title_->setObjectName("binSheetTitle");
    QFont headline = font();
    headline.setBold(true);
    title_->setFont(headline);
    stack->addWidget(title_);

    explanation_ = new QLabel(qt(binSheetExplanation(plan_, formatter)), this);
    explanation_->setObjectName("binSheetExplanation");
    explanation_->setWordWrap(true);
    explanation_->setFont(calloutFont(font()));
    setTextColor(explanation_, secondaryTextColor(palette()));
    stack->addWidget(explanation_);

    sets_ = new QListWidget(this);
    sets_->setObjectName("binSheetSets");
    sets_->setMinimumHeight(240);
    sets_->setSelectionMode(QAbstractItemView::NoSelection);
    sets_->setFocusPolicy(Qt::NoFocus);
    sets_->setIconSize(QSize(16, 16));
    // Long names are shortened in the middle; the tool tip has the path.
    sets_->setTextElideMode(Qt::ElideMiddle);
    sets_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QColor green = keptGreen(palette());
    const QColor secondary = secondaryTextColor(palette());
    const QIcon kept = QIcon(tintedIcon(symbolIcon("checkmark"), 16, devicePixelRatioF(), green));
    const QIcon bin = symbolIcon("trash");
    QFont header = font();
    header.setBold(true);
    // binSheetRows decides the order and the wording; this loop only picks the look by kind. The
    // lambda lets it label folders as the model does without knowing the model.
    for (const BinSheetRow& row : binSheetRows(
             plan_, [this](const FilePath& p) { return model_.folderLabel(p); }, formatter)) {
        auto* item = new QListWidgetItem(qt(row.title), sets_);
        item->setToolTip(qt(row.toolTip));
        switch (row.kind) {
            case BinSheetRow::Kind::set:
                item->setFont(header);
                break;
            case BinSheetRow::Kind::keep:
                item->setIcon(kept);
                item->setForeground(green);
                break;
            case BinSheetRow::Kind::remove:
                item->setIcon(bin);
                break;
            case BinSheetRow::Kind::more:
                item->setForeground(secondary);
                break;
        }
    }
    stack->addWidget(sets_, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    cancel_ = new QPushButton(BinSheetTexts::kCancel, this);
    cancel_->setObjectName("binSheetCancel");
    // Push buttons in a QDialog are auto-default unless told otherwise, so a focused "Cancel"
    // would otherwise take Return away from the move button.
    cancel_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    move_ = new QPushButton(BinSheetTexts::kMoveToBin, this);
    move_->setObjectName("binSheetMove");
    move_->setDefault(true);
    buttons->addWidget(move_);
    stack->addLayout(buttons);

    // Esc rejects the dialog (QDialog's own); Return presses the default.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(move_, &QPushButton::clicked, this, &BinConfirmSheet::startMove);
}

void BinConfirmSheet::startMove() {
    // running_ is never set back, so a sheet starts at most one move and makes the phase
    // connection below at most once.
    if (running_) return;
    running_ = true;
    move_->setEnabled(false);
    model_.moveMarkedToBin();
    // The phase is read straight after the call, so this relies on the model entering `moving`
    // before moveMarkedToBin returns. Without this branch the sheet would wait, its move button
    // disabled, for the end of a move that never began.
    if (model_.phase().kind != DuplicatesPhase::Kind::moving) {
        // Nothing started (the marks changed, or the list can't be written).
        accept();
        return;
    }
    // With `this` as the context object the connection ends with the sheet, so a move that
    // outlives a cancelled and deleted sheet calls nothing here. A signal sent while the phase is
    // still `moving` leaves the sheet open.
    connect(&model_, &DuplicatesModel::phaseChanged, this, [this] {
        if (model_.phase().kind != DuplicatesPhase::Kind::moving) accept();
    });
}

}  // namespace kel
