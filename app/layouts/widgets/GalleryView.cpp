/*
 * Connects a file list's view model to the gallery grid and its bar of settings. Changes in the
 * bar are saved to the preferences and, like the list's own change signals, lead to updateState(),
 * which hands the GalleryModel a full snapshot; the model's signals then set the grid's layout,
 * selection, scroll position and count. Selections made in the grid go the other way, to the list
 * as rows, and a flag stops the two directions from echoing each other. The view also tracks the
 * items on screen, to cancel loads and read ahead, and links the grid's keys, menu, preview and
 * drags to the row actions.
 */
#include "app/layouts/widgets/GalleryView.h"

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "app/layouts/widgets/GalleryCaptionLines.h"
#include "app/layouts/widgets/GalleryItemDelegate.h"
#include "app/layouts/widgets/GalleryThumbnails.h"
#include "app/list/ListViewModel.h"
#include "app/model/AppModel.h"
#include "app/model/LocaleNumber.h"
#include "app/model/Posting.h"
#include "app/model/ScopedAccess.h"
#include "app/table/widgets/PreviewPanel.h"
#include "app/table/widgets/PreviewWindow.h"
#include "app/table/widgets/RowActionHooks.h"
#include "app/table/widgets/RowViewHooks.h"
#include "app/table/widgets/TableIcons.h"
#include "app/values/ValueFormatter.h"
#include "app/window/FileDragData.h"
#include "app/window/RowDrag.h"
#include "app/window/widgets/ElidedLabel.h"
#include "app/window/widgets/MenuButtonStyle.h"
#include "app/window/widgets/MenuHeader.h"
#include "app/window/widgets/WindowViews.h"
#include "platform/Preferences.h"
#include "platform/dbus/FileManagerReveal.h"
#include "store/FileStore.h"

// The bundled SVGs live in this static library; the registration must be
// named from code the program links, or the linker leaves them out.
static void registerGalleryIcons() {
    // Q_INIT_RESOURCE declares a function by name and does not work inside a namespace, which is
    // why this helper stands before kel is opened.
    Q_INIT_RESOURCE(GalleryIcons);
}

namespace kel {

namespace {

// The two callbacks that read the list go through a QPointer and give empty values once it is
// gone. The query captures just the store, by shared pointer, so it does not depend on the list's
// lifetime.
GallerySource gallerySourceOf(ListViewModel& list) {
    QPointer<ListViewModel> weak(&list);
    std::shared_ptr<FileStore> store = list.store();
    GallerySource source;
    source.viewSpec = [weak] { return weak ? weak->viewSpec() : ViewSpec{}; };
    source.orderedIDs = [weak] { return weak ? weak->orderedIDs() : std::vector<RowID>{}; };
    source.query = [store](const ViewSpec& spec) {
        return store ? store->views().viewIDs(spec) : std::vector<RowID>{};
    };
    return source;
}

// Either read function being set selects the caller's reads. With both empty, as make() passes
// them, the pager reads the list's own store.
GalleryPager* galleryPagerOf(ListViewModel& list, GalleryPager::Reads reads) {
    if (reads.store || reads.page)
        return new GalleryPager(std::move(reads), list.listID(), &ListViewModel::backgroundPool());
    return new GalleryPager(list.store(), list.listID(), &ListViewModel::backgroundPool());
}

QIcon galleryFilterIcon() {
    // The static's initialiser runs the registration once, on the first call, before the fallback
    // path into the resources is used.
    static const bool registered = (registerGalleryIcons(), true);
    (void)registered;
    return QIcon::fromTheme(QStringLiteral("view-filter"),
                            QIcon(QStringLiteral(":/kelvane/gallery/filter.svg")));
}

}  // namespace

// The list and the preferences are held by reference and must outlive the view; the destructor
// still uses the list. Thumbnails and model are child objects, while the grid is deleted by hand
// in the destructor.
GalleryView::GalleryView(ListViewModel& list, Preferences& preferences, FolderAccess* folderAccess,
                         GalleryPager::Reads reads, std::shared_ptr<ThumbnailProvider> provider,
                         QWidget* parent)
    : QWidget(parent),
      list_(list),
      preferences_(preferences),
      folderAccess_(folderAccess),
      thumbnails_(new GalleryThumbnails(std::move(provider), nullptr, this)),
      model_(new GalleryModel(galleryPagerOf(list, std::move(reads)), gallerySourceOf(list),
                              &ListViewModel::backgroundPool(), this)) {
    setObjectName("gallery");
    // The three settings are read before buildBar(), which takes the slider position and the
    // checked menu entries from them.
    side_ = storedSide(preferences_);
    // Without a stored value the gallery shows photos and videos only.
    mediaOnly_ =
        !preferences_.contains("GalleryMediaOnly") || preferences_.boolean("GalleryMediaOnly");
    caption_ = galleryCaptionSetting(preferences_.string("GalleryCaption"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName("galleryBar");
    buildBar(bar);
    column->addWidget(bar);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    grid_ = new GalleryGridView(this);
    grid_->setAccessibleName(QStringLiteral("Gallery"));
    grid_->setFrameShape(QFrame::NoFrame);
    // setModel() gives the grid a new selection model, so it has to come before the connection to
    // selectionModel() below.
    grid_->setModel(model_);
    // The delegate keeps references to the model and the thumbnails. As a child of the grid it is
    // destroyed with it, before either of them.
    grid_->setItemDelegate(new GalleryItemDelegate(
        *model_, *thumbnails_, [this] { return currentBucket(); }, grid_));
    column->addWidget(grid_, 1);
    model_->setAttached(true);

    // Access to the list's roots is held as long as the view lives and is stopped in the
    // destructor. Without folder access or list information access_ stays null.
    if (folderAccess && list.info()) {
        std::vector<FilePath> roots = list.info()->roots;
        std::vector<std::optional<FilePath>> scanRoots(roots.begin(), roots.end());
        access_ = std::make_unique<ScopedAccess>(roots, scanRoots, *folderAccess);
    }

    connect(model_, &GalleryModel::layoutValuesChanged, this, &GalleryView::applyLayoutValues);
    connect(grid_, &GalleryGridView::fontChanged, this, &GalleryView::applyLayoutValues);
    connect(model_, &GalleryModel::visibleItemsChanged, this, &GalleryView::reconfigureVisible);
    connect(model_, &GalleryModel::selectionWanted, this, &GalleryView::showWantedSelection);
    connect(model_, &GalleryModel::scrollWanted, this, &GalleryView::scrollToItem);
    connect(model_, &GalleryModel::countChanged, this, &GalleryView::showCount);
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GalleryView::selectionChangedByUser);
    connect(grid_, &GalleryGridView::visibleAreaChanged, this, &GalleryView::visibleAreaChanged);
    // The image itself is ignored: it is already in the cache when the signal comes, and the
    // redrawn cell fetches it from there.
    connect(thumbnails_, &GalleryThumbnails::delivered, this,
            [this](qint64 row, int bucket, const QImage&) { thumbnailDelivered(row, bucket); });
    // These hooks capture the bare pointer, which holds because the destructor deletes the grid
    // while the view still exists.
    grid_->beginDrag = [this](std::vector<int>& items) { return beginDrag(items); };
    grid_->endDrag = [this] { endDrag(); };

    connect(&list, &ListViewModel::versionChanged, this, &GalleryView::updateState);
    connect(&list, &ListViewModel::selectionChanged, this, &GalleryView::updateState);
    connect(&list, &ListViewModel::dataGenerationChanged, this, &GalleryView::updateState);
    // Comes after the connections, so that what the model reports for this first state finds its
    // handlers.
    updateState();
}

// The order matters: the preview is released and the model detached while the grid still exists,
// and the queue is emptied before the rest goes. A null grid_ tells callbacks that may still run
// that there is nothing left to redraw or select.
GalleryView::~GalleryView() {
    PreviewWindow::release(preview_);
    model_->setAttached(false);
    if (access_) access_->stop();
    thumbnails_->reset();
    endDrag();
    // The grid goes before the model it shows.
    delete grid_;
    grid_ = nullptr;
}

// Returns null when the app or the list is missing. The empty reads and provider select the list's
// store and a thumbnail provider of the gallery's own.
QWidget* GalleryView::make(const LayoutInputs& inputs, QWidget* parent) {
    if (!inputs.app || !inputs.list) return nullptr;
    auto* view = new GalleryView(*inputs.list, inputs.app->preferences(),
                                 &inputs.app->folderAccess(), {}, {}, parent);
    view->setRowActions(makeRowActions(*inputs.app, *inputs.list, view, RowActionHooks::shared()));
    return view;
}

void GalleryView::setRowActions(RowActions* actions) {
    rowActions_ = actions;
    if (!actions) return;
    // The callbacks below are stored in objects that may outlive this view, so they hold a
    // QPointer and do nothing once the view is gone.
    QPointer<GalleryView> self(this);
    PreviewWindow::attach(
        preview_, [this] { return previewTargets_; }, folderAccess_);
    actions->togglePreview = [self] {
        if (self) self->togglePreview();
    };
    // This hooks object is shared, so the assignment replaces the entry that an earlier gallery
    // set.
    PreviewPanelHooks::shared().gallery = {grid_, [self] {
                                               if (self) self->togglePreview();
                                           }};
    // Removed rows' records leave the cache, so rows put back are read
    // again; checks change no picture, the visible items are redrawn.
    actions->didRemoveRows = [self](const std::vector<RowID>& rows) {
        if (self) self->model_->pager().evict(rows);
    };
    actions->didChangeChecks = [self] {
        if (self && self->grid_) self->grid_->viewport()->update();
    };
    auto selected = [self](RowActions::RowsDone done) {
        if (self) self->selectedRows(std::move(done));
    };
    // The grid has already selected the clicked item when it was outside
    // the selection. An item whose record is pending or could not be read
    // opens nothing.
    RowViewHooks hooks =
        makeRowViewHooks(actions, grid_, selected, [self](int item) -> std::optional<RowID> {
            if (!self) return std::nullopt;
            const std::vector<RowID>& ids = self->model_->ids();
            // The item number comes from the grid and is checked against the ids of this moment
            // before it is used as an index.
            if (item < 0 || item >= int(ids.size()) || !self->model_->readyRecord(item))
                return std::nullopt;
            return ids[size_t(item)];
        });
    grid_->keyHandler = std::move(hooks.keyHandler);
    grid_->rowMenu = std::move(hooks.rowMenu);
    grid_->activate = std::move(hooks.activate);
}

// Gives the ids in item order. The ranges include their last item and are clipped to the ids
// present: with 4 ids, the range [2, 4] gives items 2 and 3.
std::vector<RowID> GalleryView::selectedIDs() const {
    const std::vector<RowID>& ids = model_->ids();
    std::vector<RowID> selected;
    for (const auto& [first, last] : grid_->selectedItemRanges())
        for (int item = std::max(first, 0); item <= last && item < int(ids.size()); ++item)
            selected.push_back(ids[size_t(item)]);
    return selected;
}

// Calls done with an empty result when there are no actions, no grid or no selection, so a waiting
// caller still gets its answer.
void GalleryView::selectedTargets(RowActions::TargetsDone done) {
    if (!rowActions_ || !grid_) return done({});
    std::vector<RowID> selected = selectedIDs();
    if (selected.empty()) return done({});
    rowActions_->targetsOf(std::move(selected), std::move(done));
}

// Unlike selectedTargets(), this passes the row ids on as RowTargetPages and does not go through
// targetsOf(), which suits actions on large selections.
void GalleryView::selectedRows(RowActions::RowsDone done) {
    if (!rowActions_ || !grid_) return done({});
    std::vector<RowID> selected = selectedIDs();
    if (selected.empty()) return done({});
    done(RowTargetPages(list_.listID(), std::move(selected)));
}

void GalleryView::togglePreview() {
    if (!grid_) return;
    // The targets come later through the callback; previewTargets_, passed here, is also what the
    // function attached in setRowActions() returns.
    PreviewWindow::toggleSelection(
        this, grid_, preview_, previewTargets_,
        [this](RowActions::TargetsDone done) { selectedTargets(std::move(done)); });
}

QString GalleryView::menuTitle(bool mediaOnly) {
    return mediaOnly ? QStringLiteral("Photos and videos") : QStringLiteral("All items");
}

// A stored size is clamped to the same limits that the slider uses; a missing one gives the
// default.
double GalleryView::storedSide(const Preferences& preferences) {
    if (!preferences.contains("GalleryThumbnailSize")) return GalleryLayout::kDefaultSide;
    return GalleryLayout::clampedSide(preferences.real("GalleryThumbnailSize"));
}

QAction* GalleryView::captionAction(GalleryCaption caption) const {
    // The enum's value is the index, so the captions must stay numbered from 0 without gaps and
    // within the array that buildBar() fills.
    return captions_[size_t(caption)];
}

void GalleryView::buildBar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);

    menuButton_ = new QToolButton(bar);
    menuButton_->setObjectName("galleryMenu");
    menuButton_->setIcon(galleryFilterIcon());
    menuButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    giveMenuArrowRoom(menuButton_);
    menuButton_->setAutoRaise(true);
    // Whole, like the count beside it, in whatever font (a tool button
    // narrower than its label cuts the label in the middle).
    menuButton_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    menuButton_->setToolTip(QStringLiteral("Choose what the Gallery shows and its captions"));
    menuButton_->setAccessibleName(
        QStringLiteral("Choose what the Gallery shows and its captions"));
    menuButton_->setText(menuTitle(mediaOnly_));
    auto* menu = new QMenu(menuButton_);
    addMenuHeader(menu, QStringLiteral("Show"));
    // An action group is exclusive by default: checking one entry unchecks the other.
    auto* shows = new QActionGroup(menu);
    showMedia_ = menu->addAction(QStringLiteral("Photos and Videos"));
    showAll_ = menu->addAction(QStringLiteral("All Items"));
    for (QAction* action : {showMedia_, showAll_}) {
        action->setCheckable(true);
        shows->addAction(action);
    }
    (mediaOnly_ ? showMedia_ : showAll_)->setChecked(true);
    // Connected to triggered, which setChecked() does not emit, so the setters can check an action
    // without being called again.
    connect(showMedia_, &QAction::triggered, this, [this] { setMediaOnly(true); });
    connect(showAll_, &QAction::triggered, this, [this] { setMediaOnly(false); });
    addMenuHeader(menu, QStringLiteral("Captions"));
    auto* captions = new QActionGroup(menu);
    for (GalleryCaption caption : kAllGalleryCaptions) {
        const std::string_view label = galleryCaptionLabel(caption);
        QAction* action = menu->addAction(QString::fromUtf8(label.data(), qsizetype(label.size())));
        action->setCheckable(true);
        action->setChecked(caption == caption_);
        captions->addAction(action);
        captions_[size_t(caption)] = action;
        connect(action, &QAction::triggered, this, [this, caption] { setCaption(caption); });
    }
    menuButton_->setMenu(menu);
    row->addWidget(menuButton_, 0, Qt::AlignLeft | Qt::AlignVCenter);

    count_ = new ElidedLabel(Qt::ElideRight, bar);
    count_->setObjectName("galleryCount");
    count_->setForegroundRole(QPalette::PlaceholderText);
    // The count is short and always whole: the slider gives way.
    count_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Hidden until showCount() has a first number to show.
    count_->hide();
    row->addWidget(count_, 1);
    row->addStretch(0);

    const QIcon photo = QIcon::fromTheme(QStringLiteral("image-x-generic"), bundledIcon("image"));
    auto* small = new QLabel(bar);
    small->setPixmap(photo.pixmap(12, 12));
    auto* large = new QLabel(bar);
    large->setPixmap(photo.pixmap(18, 18));
    slider_ = new QSlider(Qt::Horizontal, bar);
    slider_->setObjectName("gallerySize");
    slider_->setRange(int(GalleryLayout::kMinimumSide), int(GalleryLayout::kMaximumSide));
    slider_->setSingleStep(10);
    slider_->setPageStep(40);
    // Set before valueChanged is connected: a fractional stored side is rounded for the slider,
    // and that must not reach setSide() and overwrite the preference.
    slider_->setValue(int(std::lround(side_)));
    slider_->setMinimumWidth(50);
    slider_->setMaximumWidth(140);
    slider_->setAccessibleName(QStringLiteral("Thumbnail size"));
    slider_->setToolTip(QStringLiteral("Thumbnail size"));
    connect(slider_, &QSlider::valueChanged, this, &GalleryView::setSide);
    row->addWidget(small);
    row->addWidget(slider_);
    row->addWidget(large);
}

// Builds a complete snapshot, not a change, so the various triggers can share updateState(). The
// size unit is read from the preferences anew here, so a changed unit is picked up by the next
// update.
GalleryState GalleryView::currentState() const {
    GalleryState state;
    state.version = list_.version();
    state.side = side_;
    state.mediaOnly = mediaOnly_;
    state.caption = caption_;
    state.sizeUnit = ValueFormatter::sizeUnitSetting(preferences_);
    state.selection = list_.sharedSelection();
    return state;
}

void GalleryView::updateState() {
    model_->schedule(currentState());
}

void GalleryView::setMediaOnly(bool mediaOnly) {
    // Title and check mark are set before the early return, so they are right even when the value
    // does not change.
    menuButton_->setText(menuTitle(mediaOnly));
    (mediaOnly ? showMedia_ : showAll_)->setChecked(true);
    if (mediaOnly == mediaOnly_) return;
    // The member has to change before updateState(), because currentState() reads it.
    mediaOnly_ = mediaOnly;
    preferences_.set("GalleryMediaOnly", mediaOnly);
    updateState();
}

void GalleryView::setCaption(GalleryCaption caption) {
    captions_[size_t(caption)]->setChecked(true);
    if (caption == caption_) return;
    caption_ = caption;
    const std::string_view raw = galleryCaptionRawValue(caption);
    // Saves the raw value, the form that the constructor turns back into a caption with
    // galleryCaptionSetting().
    preferences_.set("GalleryCaption", std::string(raw));
    updateState();
}

// The grid is not touched here: the new side goes into the model's state and comes back through
// layoutValuesChanged to applyLayoutValues().
void GalleryView::setSide(int side) {
    if (double(side) == side_) return;
    side_ = GalleryLayout::clampedSide(side);
    preferences_.set("GalleryThumbnailSize", side_);
    updateState();
}

int GalleryView::currentBucket() const {
    // Until the window has a native handle the ratio stays empty, and thumbnailBucket() chooses
    // without it.
    std::optional<double> ratio;
    if (grid_ && grid_->window() && grid_->window()->windowHandle())
        ratio = grid_->devicePixelRatioF();
    // Uses the real cell width and not side_, since cells are laid out to fill the width of the
    // view.
    return GalleryModel::thumbnailBucket(grid_->galleryLayout().cellSize().width(), ratio);
}

// Side and caption are taken from the model and not from this view's members, because the delegate
// draws with the model's values and the cells must match them. relayout() comes last, once both
// values are set.
void GalleryView::applyLayoutValues() {
    GalleryLayout& layout = grid_->galleryLayout();
    layout.setThumbnailSide(model_->side());
    layout.setCaptionHeight(
        GalleryCaptionLines::forFont(grid_->font()).stripHeight(model_->caption()));
    grid_->relayout();
}

// Forgetting what the visible rows show makes the delegate choose their pictures anew in the
// repaint that follows.
void GalleryView::reconfigureVisible() {
    const GalleryItemRange visible = grid_->visibleItems();
    const std::vector<RowID>& ids = model_->ids();
    for (int64_t i = visible.first; i < visible.last && i < int64_t(ids.size()); ++i)
        model_->forgetShown(ids[size_t(i)]);
    grid_->viewport()->update();
}

void GalleryView::showWantedSelection() {
    const GalleryRanges& wanted = model_->wantedSelection();
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(wanted.size());
    for (const auto& [first, last] : wanted) ranges.emplace_back(int(first), int(last));
    // An unchanged selection is left alone, which spares a clear, a new selection and the repaint.
    if (grid_->selectedItemRanges() == ranges) return;
    QItemSelection selection;
    // Selects whole ranges, so a million adjacent items cost one entry and not a million.
    for (const auto& [first, last] : ranges)
        selection.select(model_->index(first), model_->index(last));
    // select() emits selectionChanged before it returns. The flag makes selectionChangedByUser()
    // ignore it; otherwise the list's own selection would be written back to it.
    applyingSelection_ = true;
    grid_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    applyingSelection_ = false;
}

// An item outside the rows, such as -1, scrolls to the top.
void GalleryView::scrollToItem(qint64 item) {
    if (item >= 0 && item < model_->rowCount())
        grid_->scrollTo(model_->index(int(item)), QAbstractItemView::PositionAtCenter);
    else
        grid_->verticalScrollBar()->setValue(0);
}

void GalleryView::showCount(qint64 count) {
    count_->setFullText(QString::fromStdString(localeGroupedNumber(count)) +
                        QStringLiteral(" shown"));
    count_->show();
    // The layout depends on the item count, so it is prepared again here.
    grid_->relayout();
}

void GalleryView::selectionChangedByUser() {
    if (applyingSelection_) return;
    PreviewWindow::followSelection(
        this, preview_, previewTargets_,
        [this](RowActions::TargetsDone done) { selectedTargets(std::move(done)); });
    GalleryRanges ranges;
    size_t total = 0;
    for (const auto& [first, last] : grid_->selectedItemRanges()) {
        ranges.emplace_back(first, last);
        // Both ends count: the range [3, 5] adds 3.
        total += size_t(last - first + 1);
    }
    // Raised for small selections too, so that a background result for an earlier big selection no
    // longer matches and cannot replace a newer one.
    const uint64_t serial = ++selectionSerial_;
    QPointer<ListViewModel> list(&list_);
    // Replaces the list's selected rows and clears its folder selection if there is one. The list
    // is checked because this may run after the background work.
    auto apply = [list](GalleryRowSet rows) {
        if (!list) return;
        list->setSelection(std::move(rows));
        if (!list->selectedFolders().empty()) list->setSelectedFolders({});
    };
    if (total <= kSelectionOnPoolAbove) {
        apply(model_->rowsOfItems(ranges));
        return;
    }
    // A big selection (select all of a million items) is turned into rows
    // on the pool, with the rows of this moment.
    auto ids = std::make_shared<const std::vector<RowID>>(model_->ids());
    QPointer<GalleryView> self(this);
    runInBackground(
        ListViewModel::backgroundPool(), this,
        [ids, ranges = std::move(ranges)] {
            // Runs on the pool and therefore touches nothing but its captured copies of the ids
            // and ranges.
            GalleryRowSet rows;
            for (const auto& [first, last] : ranges)
                for (int64_t i = std::max<int64_t>(first, 0); i <= last && i < int64_t(ids->size());
                     ++i)
                    rows.insert((*ids)[size_t(i)]);
            return rows;
        },
        [apply](BackgroundResult<GalleryRowSet> result) {
            if (result.value) apply(std::move(*result.value));
        },
        [self, serial, ids] {
            // Holds while this is still the latest selection and the items are the same; item
            // numbers mean other rows once the ids change. The serial is compared first, as
            // comparing the ids can walk the whole list.
            return self && self->selectionSerial_ == serial && self->model_->ids() == *ids;
        });
}

void GalleryView::visibleAreaChanged() {
    const GalleryItemRange visible = grid_->visibleItems();
    const std::vector<RowID>& ids = model_->ids();
    // Items that left the screen stop waiting for their pictures.
    for (int64_t i = onScreen_.first; i < onScreen_.last && i < int64_t(ids.size()); ++i) {
        // If items 0 to 19 were on screen and now 10 to 29 are, 10 to 19 are skipped here and 0 to
        // 9 are cancelled.
        if (i >= visible.first && i < visible.last) continue;
        thumbnails_->cancel(ids[size_t(i)]);
        // With its choice forgotten, an item that comes back on screen is decided again and can
        // ask for its thumbnail once more.
        model_->forgetShown(ids[size_t(i)]);
    }
    // Stored before the return for an empty area, so that thumbnailDelivered() does not go on
    // using the old range.
    onScreen_ = visible;
    if (visible.empty()) return;
    model_->pager().trim(visible.first, visible.last);
    // The next screenful is read ahead.
    std::vector<int64_t> ahead;
    // With items 100 to 139 visible, this covers 140 to 179, cut off at the end of the ids. Steps
    // of half a page name a few items instead of each one.
    for (int64_t i = visible.last; i < visible.last + visible.size() && i < int64_t(ids.size());
         i += GalleryPager::kPageSize / 2)
        ahead.push_back(i);
    model_->pager().prefetch(ahead);
}

void GalleryView::thumbnailDelivered(qint64 rowValue, int bucket) {
    const RowID row(rowValue);
    if (!model_->acceptDelivery(row, bucket)) return;
    const std::vector<RowID>& ids = model_->ids();
    // Searches just the items on screen, so a delivery costs the same however many items there
    // are; a row that has scrolled away is not redrawn.
    for (int64_t i = onScreen_.first; i < onScreen_.last && i < int64_t(ids.size()); ++i)
        if (ids[size_t(i)] == row) grid_->updateItem(int(i));
}

QMimeData* GalleryView::beginDrag(std::vector<int>& items) {
    GalleryRanges ranges;
    for (int item : items) ranges.emplace_back(item, item);
    std::vector<FileRecord> records = model_->readyRecords(ranges);
    // Without a single ready record there is nothing to drag, and no row drag is begun.
    if (records.empty()) return nullptr;
    std::vector<std::string> uris;
    std::vector<RowID> rows;
    for (const FileRecord& record : records) {
        uris.push_back(fileURI(record.url));
        // The row id is rebuilt from the list's id and the record's id. The MIME data carries the
        // files as URIs, while the row drag carries these ids.
        rows.emplace_back(list_.listID(), uint32_t(record.id));
    }
    QMimeData* mime = fileDragData(uris);
    beginRowDrag(RowDrag{list_.listID(), std::move(rows)});
    return mime;
}

void GalleryView::endDrag() {
    // Called both by the grid's hook and by the destructor, so it first checks that a drag is
    // running and that it came from this list; another list's drag is left alone.
    if (rowDragInProgress() && rowDragSourceList() == list_.listID()) endRowDrag();
}

}  // namespace kel
