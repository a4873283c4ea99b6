/*
 * Builds the storage outline with its header and footer and passes state both ways between the
 * widgets and the storage model. Rows go from the storage model through the item model into the
 * tree, and the tree's selection goes back as a set of row ids. Changes in the model come back as
 * signals that refresh the labels, the buttons and the progress bar. Deleting goes through a
 * confirmation whose answer is delivered to a callback, with a flag that keeps a second question
 * from opening meanwhile.
 */
#include "app/settings/widgets/StorageSettingsView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "app/settings/StorageModel.h"
#include "app/settings/widgets/SettingsLook.h"
#include "app/settings/widgets/StorageItemModel.h"
#include "app/window/Prompts.h"
#include "app/window/widgets/DialogPrompts.h"
#include "app/window/widgets/WindowIcons.h"

namespace kel {

namespace {

// The Name column: the symbol in the secondary colour, the name, and the
// detail under it in a smaller secondary text.
class StorageNameDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints in two passes: the style draws the row's background and selection from an emptied
    // option, then the symbol and the texts are drawn over it by hand.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString detail = index.data(StorageItemModel::kDetailRole).toString();
        // With the text and the icon left in, the style would draw the name a second time under
        // the lines below.
        opt.text.clear();
        opt.icon = QIcon();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        const QColor primary = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor secondary = selected ? primary : palette.color(QPalette::PlaceholderText);
        QRect r = option.rect.adjusted(4, 0, -4, 0);
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        const int iconSize = 16;
        // The symbol is made for the device's pixel ratio so it stays sharp on a scaled screen.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pixmap = tintedIcon(icon, iconSize, ratio, secondary);
        if (!pixmap.isNull()) painter->drawPixmap(r.left(), r.center().y() - iconSize / 2, pixmap);
        // The text starts 22 px (16 + 6) further in even when there was no pixmap to draw, so
        // names line up in all rows.
        r.setLeft(r.left() + iconSize + 6);
        // The pen and the font change below; without the save and restore they would carry over
        // into the next cell.
        painter->save();
        painter->setPen(primary);
        const QFontMetrics metrics(option.font);
        const QString name = index.data(Qt::DisplayRole).toString();
        if (detail.isEmpty()) {
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                              metrics.elidedText(name, Qt::ElideRight, r.width()));
        } else {
            // The name's line ends at the row's centre and the detail starts below it. In a row 40
            // px high at y 0 with a 16 px font, the centre is 19, so the name takes 4 to 19 and
            // the detail starts at 21.
            const int top = r.center().y() - metrics.height() + 1;
            painter->drawText(QRect(r.left(), top, r.width(), metrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(name, Qt::ElideRight, r.width()));
            QFont small = option.font;
            // Two points smaller, but at least 7: 10 becomes 8, and 8 becomes 7. A font set in
            // pixels reports a point size of -1 and so gets 7 too.
            small.setPointSizeF(std::max(small.pointSizeF() - 2, 7.0));
            painter->setFont(small);
            painter->setPen(secondary);
            const QFontMetrics smallMetrics(small);
            // Cut in the middle, so that both the start and the end of a long detail stay
            // readable.
            painter->drawText(
                QRect(r.left(), top + metrics.height() + 1, r.width(), smallMetrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter,
                smallMetrics.elidedText(detail, Qt::ElideMiddle, r.width()));
        }
        painter->restore();
    }

    // Reserves two lines of the name's font for a row without a detail too: with a 16 px font at
    // least 38 px. The tree takes one height for all rows, so a first row with a single line must
    // not set a height that cuts the others.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics metrics(option.font);
        size.setHeight(std::max(size.height(), 2 * metrics.height() + 6));
        return size;
    }
};

}  // namespace

// Widgets are built first, signals are connected next and the contents are filled in last, because
// the slots use the widgets and the item model.
StorageSettingsView::StorageSettingsView(AppModel& app, Prompts* prompts, QWidget* parent)
    : QWidget(parent), model_(new StorageModel(app, {}, this)), prompts_(prompts) {
    setObjectName("storageSettings");
    // The view owns only this fallback. Prompts passed in are borrowed and must stay alive while
    // the view can ask.
    if (!prompts_) {
        ownPrompts_ = std::make_unique<DialogPrompts>(this);
        prompts_ = ownPrompts_.get();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = new QLabel(this);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    useMonospacedDigits(title_);
    note_ = secondaryLabel({}, this, true);
    useCalloutFont(note_);
    texts->addWidget(title_);
    texts->addWidget(note_);
    header->addLayout(texts, 1);
    compact_ = new QPushButton("Compact Now", this);
    compact_->setToolTip(kCompactTip);
    header->addWidget(compact_, 0, Qt::AlignTop);
    layout->addLayout(header);

    items_ = new StorageItemModel(this);
    tree_ = new QTreeView(this);
    tree_->setObjectName("storageOutline");
    tree_->setAccessibleName("What takes space in the library");
    tree_->setModel(items_);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setUniformRowHeights(true);
    tree_->setAlternatingRowColors(true);
    tree_->setMinimumHeight(260);
    tree_->setItemDelegateForColumn(StorageItemModel::name, new StorageNameDelegate(tree_));
    QHeaderView* columns = tree_->header();
    // Only Name takes up the spare width; a stretched last section would make Size grow as well.
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(StorageItemModel::name, QHeaderView::Stretch);
    columns->setSectionResizeMode(StorageItemModel::items, QHeaderView::Interactive);
    columns->setSectionResizeMode(StorageItemModel::size, QHeaderView::Interactive);
    columns->setMinimumSectionSize(70);
    // Wide enough for their titles in the window's font ("Size in Library"
    // is cut at 110 px with a larger font).
    columns->resizeSection(StorageItemModel::items,
                           std::max(90, columns->sectionSizeHint(StorageItemModel::items)));
    columns->resizeSection(StorageItemModel::size,
                           std::max(110, columns->sectionSizeHint(StorageItemModel::size)));
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(tree_, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    delete_ = new QPushButton(QStringLiteral("Delete\u2026"), this);
    progress_ = new QProgressBar(this);
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(40, 10);
    status_ = secondaryLabel({}, this);
    useCalloutFont(status_);
    footer->addWidget(delete_);
    footer->addWidget(progress_);
    footer->addWidget(status_, 1);
    layout->addLayout(footer);

    connect(compact_, &QPushButton::clicked, this, [this] { model_->compact(); });
    connect(delete_, &QPushButton::clicked, this, &StorageSettingsView::askToDelete);
    // The rows must be in place before the selection is read again: the ids come from the tree,
    // and rows that went away must drop out of the model's selection.
    connect(model_, &StorageModel::rowsChanged, this, [this] {
        items_->setRows(model_->rows());
        takeSelection();
    });
    connect(model_, &StorageModel::infoChanged, this, &StorageSettingsView::showInfo);
    connect(model_, &StorageModel::stateChanged, this, &StorageSettingsView::showState);
    // Only an emptied selection is carried back to the tree. Clearing one that is already empty
    // emits nothing, so the exchange between the two ends there.
    connect(model_, &StorageModel::selectionChanged, this, [this] {
        if (model_->selection().empty()) tree_->selectionModel()->clearSelection();
    });
    // The selection model exists only since setModel() above, and another setModel() would replace
    // it and lose this connection.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StorageSettingsView::takeSelection);
    // The signals report later changes only, so the state at construction is copied once by hand.
    items_->setRows(model_->rows());
    showInfo();
    showState();
}

// Defined here, where Prompts is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
StorageSettingsView::~StorageSettingsView() = default;

// Asks for the library's info at every show, not once at construction; the header is refreshed
// when infoChanged arrives.
void StorageSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_->loadInfo();
    // The keyboard starts in the outline.
    tree_->setFocus(Qt::OtherFocusReason);
}

// Sends the whole selection each time instead of what was added or removed. selectedRows() gives
// one index for each fully selected row, so a row of three columns yields one id.
void StorageSettingsView::takeSelection() {
    std::set<std::string> ids;
    for (const QModelIndex& index : tree_->selectionModel()->selectedRows())
        ids.insert(index.data(StorageItemModel::kIdRole).toString().toStdString());
    model_->setSelection(std::move(ids));
}

// The info can still be empty before the first load; the two header functions get it as it is and
// decide the wording.
void StorageSettingsView::showInfo() {
    title_->setText(QString::fromStdString(storageHeaderTitle(model_->info())));
    note_->setText(QString::fromStdString(storageHeaderNote(model_->info())));
}

// Derives every control from the model's present state, so it can be called at any time and in any
// order. Delete also stays off while its question is open.
void StorageSettingsView::showState() {
    compact_->setEnabled(model_->canCompact());
    delete_->setEnabled(model_->canDelete() && !confirming_);
    progress_->setVisible(model_->working().has_value());
    status_->setText(QString::fromStdString(model_->statusText()));
}

// Can be called without the button, so it checks again whether deleting is possible. The flag is
// set before asking, which makes a further call do nothing until the answer has come.
void StorageSettingsView::askToDelete() {
    if (!model_->canDelete() || confirming_) return;
    confirming_ = true;
    Confirmation question;
    question.message = model_->deleteTitle();
    question.informativeText = storageDeleteMessage(model_->selectedRows());
    question.confirmButton = "Delete";
    question.destructive = true;
    // The answer can arrive after the view is destroyed; the pointer is null then and the callback
    // returns without touching it.
    QPointer<StorageSettingsView> self(this);
    prompts_->confirm(question, [self](bool confirmed) {
        if (!self) return;
        // Cleared for either answer and before showState(), which would otherwise leave Delete
        // disabled.
        self->confirming_ = false;
        if (confirmed) self->model_->deleteSelected();
        self->showState();
    });
}

}  // namespace kel
