/*
 * Lets the user pick two finished scans of one folder from two side by side lists and opens their
 * comparison. The choice object holds the scans and both picks and decides what each column
 * accepts; the lists only mirror it. A click goes through userChose into the choice, and sync then
 * redraws both lists, the summary and the Compare button from it. A change of the model's lists
 * takes the same way through reload. Because redrawing changes selections too, syncing_ keeps
 * those signals from being taken for clicks.
 */
#include "app/history/widgets/ComparePickerSheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/history/widgets/HistoryStyle.h"
#include "app/history/widgets/ScanRow.h"
#include "app/model/AppModel.h"
#include "app/window/SidebarTexts.h"
#include "model/RelativeDateText.h"

namespace kel {

namespace {

constexpr int kListMinHeight = 200;

// A column: its title and subtitle over its list.
QListWidget* pickerColumn(const QString& title, const QString& subtitle, QBoxLayout* row,
                          QWidget* parent) {
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    QLabel* name = historyLabel(title, parent);
    QFont semibold = name->font();
    semibold.setWeight(QFont::DemiBold);
    name->setFont(semibold);
    QLabel* note = historyLabel(subtitle, parent);
    makeSubheadline(note);
    makeSecondaryText(note);
    header->addWidget(name, 0, Qt::AlignBottom);
    header->addWidget(note, 0, Qt::AlignBottom);
    header->addStretch();
    column->addLayout(header);
    auto* list = new QListWidget(parent);
    list->setAccessibleName(title + " scan");
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAlternatingRowColors(true);
    list->setMinimumHeight(kListMinHeight);
    // The list doesn't own its delegate, so it is passed as the parent that deletes it.
    list->setItemDelegate(new ScanRow(list));
    list->setUniformItemSizes(true);
    column->addWidget(list, 1);
    row->addLayout(column, 1);
    return list;
}

}  // namespace

ComparePickerSheet::ComparePickerSheet(AppModel& app, TrackedFolderID folder, QWidget* parent)
    : QDialog(parent), app_(app), folder_(folder) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle("Compare Two Scans");
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    QLabel* title = historyLabel("Compare Two Scans", this);
    makeHeadline(title);
    layout->addWidget(title);
    // Stays empty when the model has no summary for the folder, which leaves the quotes in the
    // subtitle empty.
    std::string name;
    if (std::optional<TrackedFolderSummary> summary = app_.folderSummary(folder_))
        name = app_.folderDisplayName(summary->folder);
    subtitle_ = historyLabel(
        historyText("See what changed in \u201c" + name + "\u201d between two scans."), this);
    subtitle_->setWordWrap(true);
    makeSecondaryText(subtitle_);
    layout->addWidget(subtitle_);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    from_ = pickerColumn("From", "The older scan", columns, this);
    auto* arrowColumn = new QVBoxLayout;
    arrowColumn->addSpacing(60);
    QLabel* arrow = historyLabel(QStringLiteral("\u2192"), this);
    makeSecondaryText(arrow);
    arrow->setAccessibleName(QString());
    arrowColumn->addWidget(arrow);
    arrowColumn->addStretch();
    columns->addLayout(arrowColumn);
    to_ = pickerColumn("To", "The newer scan", columns, this);
    layout->addLayout(columns, 1);

    summary_ = historyLabel(QString(), this);
    summary_->setWordWrap(true);
    makeSecondaryText(summary_);
    // Room for two lines of text plus 2 px: with a line spacing of 17 the label grows to 36 px at
    // most.
    summary_->setMaximumHeight(summary_->fontMetrics().lineSpacing() * 2 + 2);
    layout->addWidget(summary_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton("Cancel", this);
    // Without this, Cancel would become the default button while it has the focus, and Return
    // would press it instead of Compare.
    cancel->setAutoDefault(false);
    compare_ = new QPushButton("Compare", this);
    compare_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(compare_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(compare_, &QPushButton::clicked, this, &ComparePickerSheet::compare);

    // Both lists share one handler, and the flag tells it which side was clicked. The captures are
    // written as list = list because a structured binding can't be captured by its plain name
    // before C++20.
    for (auto [list, fromColumn] : {std::pair{from_, true}, std::pair{to_, false}}) {
        connect(list, &QListWidget::itemSelectionChanged, this,
                [this, list = list, fromColumn = fromColumn] { userChose(list, fromColumn); });
    }
    // The scans must be in place before setDefaults picks from them, and sync then shows the
    // result.
    choice_.scans = ComparePickerChoice::finishedScans(app_, folder_);
    choice_.setDefaults();
    sync();
    connect(&app_, &AppModel::listsChanged, this, &ComparePickerSheet::reload);
    from_->setFocus();
}

// Replaces only the scans. The picks are kept and setDefaults isn't run again, so a change of the
// lists doesn't throw away what the user chose.
void ComparePickerSheet::reload() {
    choice_.scans = ComparePickerChoice::finishedScans(app_, folder_);
    sync();
}

// Brings one column in line with the choice. Rows are reused: items are removed from or added to
// the end until the counts match, then each is overwritten, so going from 5 scans to 3 deletes two
// items and rewrites three. Call it through sync, since setSelected can emit itemSelectionChanged.
void ComparePickerSheet::fill(QListWidget* list, bool fromColumn) {
    const std::optional<ListID> chosen = fromColumn ? choice_.base : choice_.target;
    const TimePoint now = TimePoint::now();
    const Calendar calendar = Calendar::current();
    const auto& scans = choice_.scans;
    while (list->count() > int(scans.size())) delete list->takeItem(list->count() - 1);
    while (list->count() < int(scans.size())) list->addItem(new QListWidgetItem);
    for (size_t i = 0; i < scans.size(); ++i) {
        const KelvaneInfo& scan = scans[i];
        QListWidgetItem* item = list->item(int(i));
        const QString date = historyText(relativeDateTimeText(scanDate(scan), now, calendar));
        // The detail is built from the scan and the one after it in the list. With three scans,
        // row 1 is given scans[2] and row 2, the last, gets null.
        const QString detail =
            historyText(scanRowDetail(scan, i + 1 < scans.size() ? &scans[i + 1] : nullptr));
        const bool refused =
            fromColumn ? !choice_.fromAccepts(scan.id) : !choice_.toAccepts(scan.id);
        item->setData(ScanRow::dateRole, date);
        item->setData(ScanRow::detailRole, detail);
        item->setData(ScanRow::latestRole, i == 0);
        item->setData(ScanRow::refusedRole, refused);
        item->setData(ScanRow::listRole, qint64(scan.id.rawValue));
        item->setData(Qt::AccessibleTextRole, date + ", " + detail);
        // An empty optional equals no id, so a column without a pick ends with no row selected.
        item->setSelected(chosen == scan.id);
    }
    // NoUpdate moves the keyboard's current row without touching the selection set above.
    if (std::optional<size_t> at = choice_.position(chosen))
        list->setCurrentRow(int(*at), QItemSelectionModel::NoUpdate);
}

// The flag covers both fills, because either can change a selection. The summary and the button
// come from the same choice, so they match the rows just drawn.
void ComparePickerSheet::sync() {
    syncing_ = true;
    fill(from_, true);
    fill(to_, false);
    syncing_ = false;
    summary_->setText(historyText(choice_.summary()));
    compare_->setEnabled(choice_.pair().has_value());
}

// Turns the list's selection into a pick, or into none when nothing is selected, and hands it to
// the choice.
void ComparePickerSheet::userChose(QListWidget* list, bool fromColumn) {
    if (syncing_) return;
    std::optional<ListID> picked;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (!selected.isEmpty())
        picked = ListID(selected.front()->data(ScanRow::listRole).toLongLong());
    if (fromColumn)
        choice_.chooseFrom(picked);
    else
        choice_.chooseTo(picked);
    // A refused or cleared choice puts the highlight back where it was.
    sync();
}

void ComparePickerSheet::compare() {
    const auto chosen = choice_.pair();
    if (!chosen) return;
    // The ids and the model reference are copied to locals first, so nothing after accept reads
    // the sheet's members.
    const ListID base = chosen->first.id, target = chosen->second.id;
    AppModel& app = app_;
    accept();
    app.openComparison(base, target, nullptr, {});
}

}  // namespace kel
