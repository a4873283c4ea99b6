/*
 * Shows the set that the model has in focus: a header with a large thumbnail and the totals, and a
 * list with one CopyRow for each copy up to a limit. Focus and report signals lead to
 * showFocusedSet, which rebuilds the rows only if the set's content differs and otherwise just
 * refreshes the header. One copy is previewed; setPreviewed keeps the header, the list's current
 * item and the list model's selection in step with it. The stored records are loaded separately,
 * and applyRecords hands them to the rows when they arrive.
 */
#include "app/duplicates/widgets/DuplicateSetDetail.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/duplicates/DuplicatesCache.h"
#include "app/duplicates/DuplicatesTexts.h"
#include "app/duplicates/widgets/DuplicatesIcons.h"
#include "app/duplicates/widgets/DuplicatesPanels.h"
#include "app/duplicates/widgets/DuplicatesStyle.h"
#include "app/window/widgets/ElidedLabel.h"
#include "app/window/widgets/MenuButtonStyle.h"
#include "model/ShownText.h"

namespace kel {

namespace {

// Holds the record ID on items that stand for a copy. The closing "more copies" line has no such
// data, and the preview code tells it apart by that.
constexpr int kRecordRole = Qt::UserRole + 1;

}  // namespace

DuplicateSetDetail::DuplicateSetDetail(DuplicatesModel& model, CopyThumbnailImages& images,
                                       Desktop& desktop, QWidget* parent)
    : QWidget(parent),
      model_(model),
      images_(images),
      desktop_(desktop),
      details_(DuplicatesCache::of(model.app()).pool()) {
    setObjectName("setDetail");
    // Page 0 is the empty panel and page 1 the set; showFocusedSet switches by these numbers, so
    // the order of the two addWidget calls matters.
    pages_ = new QStackedLayout(this);
    pages_->addWidget(new EmptyContentPanel(duplicatesIcon("square.on.square"),
                                            DuplicatesTexts::kNoSetTitle,
                                            DuplicatesTexts::kNoSetText, this));
    auto* shown = new QWidget(this);
    auto* column = new QVBoxLayout(shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(14);
    thumbnail_ = new CopyThumbnail(
        images_, 88,
        [this]() -> std::optional<FilePath> {
            const ListViewModel* list = model_.list();
            if (!list || !list->info() || list->info()->roots.empty()) return std::nullopt;
            return list->info()->roots.front();
        },
        shown);
    header->addWidget(thumbnail_);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* name = new ElidedLabel(Qt::ElideMiddle, shown);
    name->setObjectName("focusedName");
    QFont title3 = font();
    title3.setPointSizeF(title3.pointSizeF() * 1.3);
    title3.setWeight(QFont::DemiBold);
    name->setFont(title3);
    // Kept as a plain label so that it can go through the loop below; followHeader casts it back,
    // so it has to stay an ElidedLabel.
    name_ = name;
    copiesText_ = new QLabel(shown);
    frees_ = new QLabel(shown);
    frees_->setObjectName("detailFrees");
    for (QLabel* label : {name_, copiesText_, frees_}) {
        // File names may contain characters such as "<b>", which a label would otherwise take for
        // markup.
        label->setTextFormat(Qt::PlainText);
        lines->addWidget(label);
    }
    // Where the header is narrow the sentences wrap beside "Keep One"
    // rather than run under it.
    for (QLabel* label : {copiesText_, frees_}) {
        label->setWordWrap(true);
        // With an ignored width hint a long sentence can't force the header wider; it wraps in the
        // width it is given.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    header->addLayout(lines, 1);
    keepOne_ = new QToolButton(shown);
    keepOne_->setObjectName("keepOne");
    keepOne_->setText("Keep One");
    keepOne_->setToolTip(
        "Mark the other copies of this set for the Trash. One copy is always kept.");
    keepOne_->setPopupMode(QToolButton::InstantPopup);
    giveMenuArrowRoom(keepOne_);
    auto* menu = new QMenu(keepOne_);
    const std::pair<const char*, KeepRule> rules[] = {
        {DuplicatesTexts::kKeepNewest, KeepRule::newest},
        {DuplicatesTexts::kKeepOldest, KeepRule::oldest},
        {DuplicatesTexts::kKeepNearestTop, KeepRule::nearestTopFolder}};
    for (const auto& [title, rule] : rules)
        menu->addAction(title, this, [this, rule] { keepOne(rule); });
    menu->addSeparator();
    menu->addAction("Keep All Copies", this, &DuplicateSetDetail::keepAll);
    keepOne_->setMenu(menu);
    header->addWidget(keepOne_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* line = new QFrame(shown);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);

    copies_ = new QListWidget(shown);
    copies_->setObjectName("copies");
    copies_->setAccessibleName("Copies");
    copies_->setAlternatingRowColors(true);
    copies_->setSelectionMode(QAbstractItemView::SingleSelection);
    copies_->setFrameShape(QFrame::NoFrame);
    copies_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    copies_->setResizeMode(QListView::Adjust);
    column->addWidget(copies_, 1);
    // The viewport also changes width when the vertical scroll bar comes or goes, which resizes
    // neither the list nor this widget, so its own events are watched.
    copies_->viewport()->installEventFilter(this);
    // Setting the current item from setPreviewed comes back here as well; by then previewed_ holds
    // the same ID and the second call returns at once. An empty current item leaves the preview as
    // it is.
    connect(copies_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && item->data(kRecordRole).isValid())
            setPreviewed(item->data(kRecordRole).toLongLong());
    });
    pages_->addWidget(shown);

    connect(&model_, &DuplicatesModel::focusedGroupChanged, this,
            &DuplicateSetDetail::showFocusedSet);
    connect(&model_, &DuplicatesModel::reportChanged, this, &DuplicateSetDetail::showFocusedSet);
    connect(&model_, &DuplicatesModel::revisionChanged, this, &DuplicateSetDetail::followHeader);
    connect(&model_, &DuplicatesModel::phaseChanged, this, &DuplicateSetDetail::followHeader);
    connect(&details_, &CopyDetails::recordsChanged, this, &DuplicateSetDetail::applyRecords);
    // A set may already be in focus before this widget exists, and no signal would come for it.
    showFocusedSet();
}

// Null for an index outside the list and for the "more copies" line, which has no row widget;
// callers have to check.
CopyRow* DuplicateSetDetail::rowAt(int index) const {
    QListWidgetItem* item = copies_->item(index);
    return item ? qobject_cast<CopyRow*>(copies_->itemWidget(item)) : nullptr;
}

void DuplicateSetDetail::showFocusedSet() {
    std::shared_ptr<const DuplicateGroup> group;
    const std::shared_ptr<const DuplicateReport>& report = model_.report();
    if (report && model_.focusedGroup())
        for (const DuplicateGroup& g : report->groups)
            if (g.number == *model_.focusedGroup()) {
                // Shares the report's lifetime: the rows hold the set.
                group = std::shared_ptr<const DuplicateGroup>(report, &g);
                break;
            }
    // A new report can hold the same set with equal members. Keeping the rows then saves the
    // scroll position and the records already loaded; a rebuild would lose both.
    const bool sameSet =
        group && group_ && group->number == group_->number && group->members == group_->members;
    if (sameSet) {
        group_ = group;
        followHeader();
        return;
    }
    group_ = group;
    pages_->setCurrentIndex(group_ ? 1 : 0);
    copies_->clear();
    if (!group_) return;
    // Limits the number of row widgets only: the header's totals are still worked out over all
    // members.
    const size_t shown = std::min(group_->members.size(), kMostCopiesShown);
    for (size_t i = 0; i < shown; ++i) {
        auto* item = new QListWidgetItem(copies_);
        item->setData(kRecordRole, qlonglong(group_->members[i].recordID));
        // Made without a parent because setItemWidget hands the row to the list, which deletes it
        // when the item goes, as in clear() above.
        auto* row = new CopyRow(model_, group_, i, images_, desktop_);
        // As wide as the list: the names shorten instead.
        item->setSizeHint(QSize(copies_->viewport()->width(), row->sizeHint().height()));
        copies_->setItemWidget(item, row);
    }
    // Needs all rows in place, since the room for the names is that of the widest one.
    fitRowsToWidth();
    if (std::optional<std::string> more =
            moreCopiesText(group_->members.size(), ValueFormatter::shared())) {
        auto* item = new QListWidgetItem(qt(*more), copies_);
        // Without flags the line can't be selected or become a copy to preview.
        item->setFlags(Qt::NoItemFlags);
        item->setFont(calloutFont(font()));
        item->setForeground(secondaryTextColor(palette()));
    }
    // Started after the rows are made, so that applyRecords has rows to fill when the records
    // arrive.
    if (ListViewModel* list = model_.list()) details_.load(list->store(), list->listID(), *group_);
    setPreviewed(group_->members.empty() ? std::nullopt
                                         : std::optional<int64_t>(group_->members[0].recordID));
    // Not covered by setPreviewed, which returns early if the new set's first copy was previewed
    // already, for instance when the set has only gained or lost another member.
    followHeader();
}

// No record clears the preview here but leaves the list model's selection alone. A record beyond
// the rows shown is valid too: no item becomes current, yet the header and the selection follow
// it.
void DuplicateSetDetail::setPreviewed(std::optional<int64_t> record) {
    if (record == previewed_) return;
    // Has to be set before setCurrentItem, whose signal leads back into this method and is stopped
    // by the comparison above.
    previewed_ = record;
    for (int i = 0; i < copies_->count(); ++i) {
        QListWidgetItem* item = copies_->item(i);
        if (record && item->data(kRecordRole).isValid() &&
            item->data(kRecordRole).toLongLong() == *record) {
            if (copies_->currentItem() != item) copies_->setCurrentItem(item);
            break;
        }
    }
    followHeader();
    ListViewModel* list = model_.list();
    if (!record || !list) return;
    const RowID row(list->listID(), uint32_t(*record));
    // Compared first so that an equal selection isn't set again and announced to whoever follows
    // the list.
    if (list->selection() != ListViewModel::RowSet{row}) list->setSelection({row});
    // Remembered for the destructor, which takes back this selection and no other.
    selectedIn_ = list;
    selectedRow_ = row;
    if (!list->selectedFolders().empty()) list->setSelectedFolders({});
}

// Clears the selection only if it is still exactly the row chosen here; one made elsewhere since
// then stays.
DuplicateSetDetail::~DuplicateSetDetail() {
    if (selectedIn_ && selectedRow_ &&
        selectedIn_->selection() == ListViewModel::RowSet{*selectedRow_})
        selectedIn_->setSelection({});
}

void DuplicateSetDetail::followHeader() {
    // Comes before the early return so that the button follows the phase even when there is no set
    // to describe.
    keepOne_->setEnabled(model_.phase().isIdleOrReady());
    if (!group_) return;
    const DuplicateGroup::Member* shown = nullptr;
    // Looks through all members, not just those with a row, so a copy beyond the limit can be
    // shown in the header. If nothing is previewed, or the ID is not in this set, the first member
    // stands in.
    for (const DuplicateGroup::Member& m : group_->members)
        if (previewed_ && m.recordID == *previewed_) shown = &m;
    if (!shown && !group_->members.empty()) shown = &group_->members.front();
    thumbnail_->setPath(shown ? shown->path.bytes() : std::string());
    static_cast<ElidedLabel*>(name_)->setFullText(shown ? qt(visibleFormatting(shown->path.name()))
                                                        : QString());
    const ValueFormatter& formatter = ValueFormatter::shared();
    copiesText_->setText(qt(setHeaderCopiesText(*group_, formatter)));
    int64_t marked = 0;
    // The model's marks can cover other sets as well, so only this set's members are counted: with
    // members 4, 7 and 9 and the marks 7, 9 and 20, the result is 2.
    for (const DuplicateGroup::Member& m : group_->members)
        marked += model_.marked().count(m.recordID) ? 1 : 0;
    frees_->setText(qt(setHeaderFreesText(
        *group_, marked, marks::markedBytesOf(*group_, model_.marked()), formatter)));
    setTextColor(copiesText_, secondaryTextColor(palette()));
    setTextColor(frees_, marked ? markedRed(palette()) : secondaryTextColor(palette()));
}

void DuplicateSetDetail::applyRecords() {
    for (int i = 0; i < copies_->count(); ++i) {
        CopyRow* row = rowAt(i);
        if (!row) continue;
        auto found = details_.records().find(row->member().recordID);
        // A row whose record wasn't found is set to none rather than skipped, so it doesn't keep a
        // creation date from an earlier load.
        row->setRecord(found == details_.records().end()
                           ? std::nullopt
                           : std::optional<FileRecord>(found->second));
    }
}

void DuplicateSetDetail::keepOne(KeepRule rule) {
    if (!group_) return;
    // The model answers with the ID of the copy that stays, which then becomes the previewed one;
    // with no answer the preview doesn't move.
    if (std::optional<int64_t> kept = model_.keepOne(*group_, rule)) setPreviewed(kept);
}

void DuplicateSetDetail::keepAll() {
    if (group_) model_.keepAll(*group_);
}

bool DuplicateSetDetail::eventFilter(QObject* watched, QEvent* event) {
    if (watched == copies_->viewport() && event->type() == QEvent::Resize) fitRowsToWidth();
    // The filter only watches: the event goes on to the viewport, which needs the resize for its
    // own layout.
    return QWidget::eventFilter(watched, event);
}

void DuplicateSetDetail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture gives way first, where the name and the sentences beside
    // it would have less than about 24 characters.
    const int text = fontMetrics().averageCharWidth() * 24;
    // Adds the header's side margins (2 × 16) and its two gaps (2 × 14). With a thumbnail of 88, a
    // text width of 168 and a button of 100 the limit is 32 + 28 + 88 + 168 + 100 = 416, so at 400
    // the picture goes. The size hint doesn't depend on whether the picture is shown, so the
    // answer can't flip back and forth.
    thumbnail_->setVisible(width() >= 2 * 16 + 2 * 14 + thumbnail_->sizeHint().width() + text +
                                          keepOne_->sizeHint().width());
}

// Works in two passes because the widest names must be known before a row can be told its room:
// rows that want 120, 200 and 90 all get 200.
void DuplicateSetDetail::fitRowsToWidth() {
    // A list lays its items out at least as wide as their size hints, and
    // keeps an item widget as wide as its item: the rows follow the
    // viewport, so their dates and buttons stay in sight. Their names and
    // folders line up: every row keeps room for the widest of them.
    const int width = copies_->viewport()->width();
    int names = 0;
    for (int i = 0; i < copies_->count(); ++i)
        if (CopyRow* row = rowAt(i)) names = std::max(names, row->namesWidth());
    for (int i = 0; i < copies_->count(); ++i) {
        QListWidgetItem* item = copies_->item(i);
        auto* row = qobject_cast<CopyRow*>(copies_->itemWidget(item));
        // The "more copies" line has no row widget and keeps the size that the list gives it.
        if (!row) continue;
        row->setNamesRoom(names);
        const QSize hint = item->sizeHint();
        // Set only when the width differs, because each new size hint makes the list lay out its
        // items again. The height stays as it was when the row was made.
        if (hint.width() != width) item->setSizeHint(QSize(width, hint.height()));
    }
}

void DuplicateSetDetail::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only the header is coloured again here; each CopyRow handles the palette change for its own
    // labels.
    if (event->type() == QEvent::PaletteChange) followHeader();
}

}  // namespace kel
