/*
 * Offers the lists of other folders to compare a given list with, or has a newly chosen folder
 * scanned for it. reload fills the rows from the model, storing each list's id in its item, and
 * syncButtons enables the buttons from the current selection and the active scan. There are two
 * ways out: compare opens a comparison with the selected list, while chooseFolder asks for a
 * folder and passes it to the model. Both close the sheet before they call the model.
 */
#include "app/history/widgets/CompareWithSheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/history/widgets/HistoryStyle.h"

namespace kel {

namespace {

constexpr int kCandidatesMinHeight = 160;
// The item data behind each row: the root path that is painted and the list's raw id, which chosen
// reads back.
constexpr int kRootRole = Qt::UserRole + 1, kCandidateRole = Qt::UserRole + 2;

// A candidate: its name over its first root's path, in the caption font and
// the secondary colour, elided in the middle.
class CandidateRow : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The second line's font, at 85% of the base size: 10 pt becomes 8.5 pt. paint and sizeHint
    // both use it, so the measured height fits what is drawn.
    static QFont caption(const QFont& base) {
        QFont font = base;
        font.setPointSizeF(base.pointSizeF() * 0.85);
        return font;
    }

    // Draws in two passes: the style paints the row's background and selection, then the two lines
    // of text go on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // initStyleOption has filled in the item's name; left there, the style would draw it under
        // the two lines painted below.
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        // The view paints its rows with a shared painter, so the pen and font set here are
        // restored at the end.
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QColor text =
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QRect area = option.rect.adjusted(6, 3, -6, -3);
        const QFontMetrics metrics(option.font);
        QRect first(area.left(), area.top(), area.width(), metrics.height());
        painter->setPen(text);
        painter->setFont(option.font);
        painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                             first.width()));
        const QFont small = caption(option.font);
        const QFontMetrics smallMetrics(small);
        // QRect::bottom is the last row inside the rectangle, so adding 2 leaves a gap of 1 px. A
        // first line from 3 with height 16 ends at 18, and the second starts at 20.
        QRect second(area.left(), first.bottom() + 2, area.width(), smallMetrics.height());
        painter->setFont(small);
        // On a selected row the second line takes the highlighted text colour too, as the
        // placeholder colour is meant for the normal background.
        painter->setPen(selected ? text : option.palette.color(QPalette::PlaceholderText));
        painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                          smallMetrics.elidedText(index.data(kRootRole).toString(), Qt::ElideMiddle,
                                                  second.width()));
        painter->restore();
    }

    // Both line heights, the 1 px gap and the 3 px insets above and below, as paint lays them out:
    // heights of 16 and 14 give 16 + 14 + 1 + 6 = 37. Change the two together.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {200, QFontMetrics(option.font).height() +
                         QFontMetrics(caption(option.font)).height() + 1 + 6};
    }
};

}  // namespace

CompareWithSheet::CompareWithSheet(AppModel& app, Prompts& prompts, ListID list, QWidget* parent)
    : QDialog(parent), app_(app), prompts_(prompts), list_(list) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle("Compare With Another Folder");
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    QLabel* title = historyLabel("Compare With Another Folder", this);
    makeHeadline(title);
    layout->addWidget(title);
    // Without info for the list, the name between the quotes is left empty.
    const std::optional<KelvaneInfo> info = app_.listInfo(list_);
    explanation_ = historyLabel(
        historyText("Compare \u201c" + (info ? info->name : std::string()) +
                    "\u201d with another folder, such as its backup. Files are matched by "
                    "their path inside each folder."),
        this);
    explanation_->setWordWrap(true);
    makeSecondaryText(explanation_);
    layout->addWidget(explanation_);

    candidates_ = new QListWidget(this);
    candidates_->setAccessibleName("Lists of other folders");
    candidates_->setSelectionMode(QAbstractItemView::SingleSelection);
    candidates_->setMinimumHeight(kCandidatesMinHeight);
    candidates_->setItemDelegate(new CandidateRow(candidates_));
    layout->addWidget(candidates_, 1);

    auto* buttons = new QHBoxLayout;
    chooseFolder_ = new QPushButton("Choose Folder\u2026", this);
    chooseFolder_->setToolTip("Scan another folder with this list's settings, then compare");
    chooseFolder_->setAutoDefault(false);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setAutoDefault(false);
    compare_ = new QPushButton("Compare", this);
    compare_->setDefault(true);
    buttons->addWidget(chooseFolder_);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(compare_);
    layout->addLayout(buttons);

    connect(chooseFolder_, &QPushButton::clicked, this, &CompareWithSheet::chooseFolder);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(compare_, &QPushButton::clicked, this, &CompareWithSheet::compare);
    connect(candidates_, &QListWidget::itemSelectionChanged, this, &CompareWithSheet::syncButtons);
    connect(&app_, &AppModel::listsChanged, this, &CompareWithSheet::reload);
    connect(&app_, &AppModel::activeScanChanged, this, &CompareWithSheet::syncButtons);
    // Fills the rows and sets the buttons for the first time; it has to come before the count
    // below decides where the focus goes.
    reload();
    // The keyboard starts where the sheet leads on: the offered lists, or
    // "Choose Folder…" when there are none.
    if (candidates_->count() > 0)
        candidates_->setFocus();
    else
        chooseFolder_->setFocus();
}

// Reads the id from the selected item, so the selection itself is the only record of the choice.
// No selection gives nullopt.
std::optional<ListID> CompareWithSheet::chosen() const {
    const QList<QListWidgetItem*> selected = candidates_->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    return ListID(selected.front()->data(kCandidateRole).toLongLong());
}

// Rebuilds the rows and keeps the selection if its list is still offered. The chosen id is read
// first, since clear deletes the item that holds it.
void CompareWithSheet::reload() {
    const std::optional<ListID> kept = chosen();
    // Holds back itemSelectionChanged while the rows are replaced, so syncButtons doesn't run on a
    // half-filled list; it is called once at the end instead.
    const QSignalBlocker quiet(candidates_);
    candidates_->clear();
    for (const KelvaneInfo& other : app_.listsOfOtherFolders(list_)) {
        // Giving the list as the parent also appends the item to it.
        auto* item = new QListWidgetItem(historyText(other.name), candidates_);
        const QString root =
            other.roots.empty() ? QString() : historyText(other.roots.front().text());
        item->setData(kRootRole, root);
        item->setData(kCandidateRole, qint64(other.id.rawValue));
        item->setToolTip(root);
        item->setData(Qt::AccessibleTextRole, historyText(other.name) + ", " + root);
        // When the kept list is gone no row matches, so nothing is selected and Compare ends up
        // disabled.
        if (kept == other.id) {
            item->setSelected(true);
            candidates_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        }
    }
    syncButtons();
}

// Runs after a change of the selection, the rows or the active scan, since each of these can
// change whether a button applies.
void CompareWithSheet::syncButtons() {
    chooseFolder_->setEnabled(app_.activeScan() == nullptr);
    compare_->setEnabled(chosen().has_value());
}

void CompareWithSheet::compare() {
    const std::optional<ListID> other = chosen();
    if (!other) return;
    // The model and the ids are held in locals, so nothing after accept reads the sheet's members.
    AppModel& app = app_;
    const ListID base = list_;
    accept();
    app.openComparison(base, *other, nullptr, {});
}

void CompareWithSheet::chooseFolder() {
    OpenPanel panel;
    panel.message = kPanelMessage;
    panel.prompt = "Compare";
    panel.chooseFolders = true;
    panel.chooseFiles = false;
    panel.multiple = false;
    // The answer may arrive after the sheet has been destroyed. The QPointer is then null and the
    // callback returns, where a captured this would dangle.
    QPointer<CompareWithSheet> self(this);
    prompts_.chooseItems(panel, [self](OpenPanelAnswer answer) {
        // A cancelled panel keeps the sheet as it was.
        if (!self || !answer || answer->empty()) return;
        // Everything needed from the sheet and the answer is copied out before accept closes it.
        // The new folder goes first in the call and this sheet's list second.
        AppModel& app = self->app_;
        const ListID list = self->list_;
        const FilePath folder = answer->front();
        self->accept();
        app.compareWithFolder(folder, list);
    });
}

}  // namespace kel
