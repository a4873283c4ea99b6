/*
 * Paints a row for each duplicate set and keeps the list's selection and the model's focused set
 * in step. A focus set in the model goes through showFocus to the selection; a row the user
 * chooses goes through selectionMoved to the model, and following_ keeps the first path from
 * setting off the second. Pictures load on demand: paint draws with what the image store has and
 * requests what it lacks, and pictureArrived has the rows painted again. sizeHint and paint assume
 * the same paddings and line gap, so a change to these belongs in both.
 */
#include "app/duplicates/widgets/DuplicateSetViews.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

#include "app/duplicates/DuplicatesTexts.h"
#include "app/duplicates/widgets/DuplicatesStyle.h"
#include "app/table/widgets/Thumbnails.h"

namespace kel {

namespace {

QFont mediumFont(const QFont& base) {
    QFont font = base;
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace

// ---- Rows ----

DuplicateSetDelegate::DuplicateSetDelegate(CopyThumbnailImages& images,
                                           std::function<std::optional<FilePath>()> root,
                                           QObject* parent)
    : QStyledItemDelegate(parent), images_(images), root_(std::move(root)) {}

QSize DuplicateSetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int lines =
        QFontMetrics(option.font).height() + 2 + QFontMetrics(captionFont(option.font)).height();
    // The taller of the thumbnail and the two text lines decides: line heights of 17 and 14 give
    // 17 + 2 + 14 = 33 and a row of 39; with 15 and 12 the lines take 29, so the thumbnail's 32
    // makes it 38.
    return {200, 2 * kPaddingY + std::max(int(kThumbnailSide), lines)};
}

void DuplicateSetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& given,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    option.text.clear();
    option.icon = QIcon();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, view);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = selected ? text : secondaryTextColor(palette);
    if (selected) secondary.setAlphaF(0.75f);
    const QRect cell = option.rect.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);

    // The first copy's picture.
    const std::string path =
        index.data(DuplicateSetListModel::FirstPathRole).toByteArray().toStdString();
    // center() is a pixel's index, and the 0.5 moves it to that pixel's middle: in a 33-pixel cell
    // from y 3 the centre is 19, so the frame starts at 3.5 with half a pixel free above and
    // below.
    const QRectF frame(cell.left(), cell.center().y() - kThumbnailSide / 2 + 0.5, kThumbnailSide,
                       kThumbnailSide);
    const QPixmap* picture = images_.image(path, kThumbnailSide);
    // Asked for from paint, so a picture is requested only once its row is painted; until it
    // arrives the thumbnail is painted with a null picture.
    if (!picture)
        images_.request(path, kThumbnailSide, Thumbnails::scaleOf(view ? view->screen() : nullptr),
                        root_ ? root_() : std::nullopt);
    paintCopyThumbnail(*painter, frame, kThumbnailSide, picture, path, palette);

    const QFont titleFont = option.font;
    const QFont caption = captionFont(option.font);
    const QFont wastedFont = mediumFont(option.font);
    const QFontMetrics titleMetrics(titleFont), captionMetrics(caption), wastedMetrics(wastedFont);
    const int blockHeight = titleMetrics.height() + 2 + captionMetrics.height();
    const int top = cell.center().y() - blockHeight / 2 + 1;

    // The trailing column: the wasted bytes over "wasted" or "n to Trash".
    const QString wasted = index.data(DuplicateSetListModel::WastedRole).toString();
    const QString status = index.data(DuplicateSetListModel::StatusRole).toString();
    const bool marked = index.data(DuplicateSetListModel::MarkedCountRole).toLongLong() > 0;
    const int trailing =
        std::max(wastedMetrics.horizontalAdvance(wasted), captionMetrics.horizontalAdvance(status));
    // The column is as wide as the wider of its two texts, so neither is cut. right() is the last
    // pixel inside the cell, hence the 1: ending at 291, 60 pixels start at 232.
    const QRect right(cell.right() - trailing + 1, top, trailing, blockHeight);
    painter->save();
    painter->setFont(wastedFont);
    painter->setPen(text);
    painter->drawText(QRect(right.left(), top, trailing, titleMetrics.height()),
                      Qt::AlignRight | Qt::AlignVCenter, wasted);
    painter->setFont(caption);
    // The red is dropped on a selected row, where the text has to stand out from the highlight.
    painter->setPen(marked && !selected ? markedRed(palette) : secondary);
    painter->drawText(
        QRect(right.left(), top + titleMetrics.height() + 2, trailing, captionMetrics.height()),
        Qt::AlignRight | Qt::AlignVCenter, status);

    // The name and the copies, in what is left.
    const int left = int(frame.right()) + kSpacing;
    // In a row 300 wide the cell runs from 8 to 291 and the name starts at 8 + 32 + 10 = 50; a
    // trailing column from 232 leaves it 232 - 10 - 50 = 172. A row too narrow for the column
    // gives 0, not a negative width.
    const int width = std::max(0, right.left() - kSpacing - left);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString details = index.data(DuplicateSetListModel::DetailsRole).toString();
    painter->setFont(titleFont);
    painter->setPen(text);
    painter->drawText(QRect(left, top, width, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideMiddle, width));
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(QRect(left, top + titleMetrics.height() + 2, width, captionMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(details, Qt::ElideRight, width));
    painter->restore();
}

// ---- The list ----

DuplicateSetList::DuplicateSetList(DuplicatesModel& model, CopyThumbnailImages& images,
                                   QWidget* parent)
    : QListView(parent), model_(model), sets_(new DuplicateSetListModel(model, this)) {
    setObjectName("duplicateSets");
    setAccessibleName(DuplicatesTexts::kSetListName);
    setModel(sets_);
    QPointer<DuplicatesModel> weak(&model_);
    setItemDelegate(new DuplicateSetDelegate(
        images,
        [weak]() -> std::optional<FilePath> {
            // Runs at each request, so it reads the roots of the list the model has then; there
            // may be no list, or one without its info yet.
            if (!weak || !weak->list() || !weak->list()->info()) return std::nullopt;
            const std::vector<FilePath>& roots = weak->list()->info()->roots;
            if (roots.empty()) return std::nullopt;
            return roots.front();
        },
        this));
    // Lets the view measure one row for all, which holds as long as sizeHint depends on the font
    // and not on the index.
    setUniformItemSizes(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // setModel creates the selection model, so this has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DuplicateSetList::selectionMoved);
    connect(&model_, &DuplicatesModel::focusedGroupChanged, this, &DuplicateSetList::showFocus);
    // A reset drops the view's selection without selectionChanged, so the model's focus survives
    // it and is selected again at its new row. Connected after setModel, this runs once the view
    // has reset itself.
    connect(sets_, &QAbstractItemModel::modelReset, this, &DuplicateSetList::showFocus);
    connect(&images, &CopyThumbnailImages::loaded, this, &DuplicateSetList::pictureArrived);
    showFocus();
}

void DuplicateSetList::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    if (!model_.focusedGroup()) {
        // An empty list has no number for row 0, and the focus then stays empty.
        if (std::optional<int64_t> first = sets_->number(0)) model_.setFocusedGroup(first);
    } else {
        showFocus();
    }
}

void DuplicateSetList::showFocus() {
    following_ = true;
    const std::optional<int64_t>& focused = model_.focusedGroup();
    // A focused set that isn't in the list has no row: the selection is cleared, but the model
    // keeps its focus because following_ is set.
    const std::optional<int> row = focused ? sets_->row(*focused) : std::nullopt;
    if (row) {
        const QModelIndex index = sets_->index(*row);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
    }
    following_ = false;
}

void DuplicateSetList::selectionMoved() {
    if (following_) return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    model_.setFocusedGroup(rows.isEmpty() ? std::nullopt : sets_->number(rows.front().row()));
}

void DuplicateSetList::pictureArrived(const std::string&, double side) {
    // The signal also reports pictures of other sizes, which these rows don't draw. The path isn't
    // looked up; the visible rows are all repainted and fetch their pictures in paint.
    if (side == DuplicateSetDelegate::kThumbnailSide) viewport()->update();
}

}  // namespace kel
