// The gallery layout of the open list: a bar above a grid of thumbnails
// with captions.
//
// The bar holds the menu button (what the gallery shows, photos and videos
// or all items, and the caption style), the count of items shown once it
// is known (given up first when space runs short), and the thumbnail-size
// slider between a small and a large picture. The controls write their
// preferences ("GalleryMediaOnly", "GalleryCaption",
// "GalleryThumbnailSize") as they change; "SizeFormat" is read on every
// update.
//
// Every change of the list (version, selection) or of a control hands the
// whole state to the GalleryModel, which applies the newest once per turn
// of the event loop. The view keeps the grid in step with what the model
// asks (layout values, visible items, selection, scroll), carries the
// user's selection back to the list, loads the thumbnails of the items on
// screen (cancelling those of items that leave it) and drags the items'
// files out. It holds access to the list's scan roots for its whole life.
//
// Its RowActions (setRowActions; the window's factory makes one whose
// removals go on the window's undo stack) fill the grid's hooks as the
// file table does: the keys act on the selected items, the right click
// opens the row menu of the selection, a double click activates an item
// whose record is read (an unreadable item does nothing), and Space
// toggles the preview window over the selection.
//
// Threading: main thread. The list, the preferences and the folder access
// outlive it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/layouts/GalleryModel.h"
#include "app/layouts/widgets/GalleryGridView.h"
#include "app/table/PreviewController.h"
#include "app/table/RowActions.h"
#include "thumbnail/ThumbnailProvider.h"

class QAction;
class QLabel;
class QSlider;
class QToolButton;

namespace kel {

class ElidedLabel;
class FolderAccess;
class GalleryThumbnails;
class ListViewModel;
class Preferences;
class ScopedAccess;
struct LayoutInputs;

class GalleryView : public QWidget {
    Q_OBJECT
  public:
    // Selections of more items than this become rows on the pool.
    static constexpr size_t kSelectionOnPoolAbove = 20000;

    // `reads` and `provider` replace the store's reads and the thumbnail
    // renderer (tests).
    GalleryView(ListViewModel& list, Preferences& preferences, FolderAccess* folderAccess,
                GalleryPager::Reads reads = {}, std::shared_ptr<ThumbnailProvider> provider = {},
                QWidget* parent = nullptr);
    ~GalleryView() override;

    // The window's factory of the gallery layout.
    static QWidget* make(const LayoutInputs& inputs, QWidget* parent);

    // The menu button's title for a mode.
    static QString menuTitle(bool mediaOnly);
    // The side stored under "GalleryThumbnailSize", held within 80...400.
    static double storedSide(const Preferences& preferences);

    GalleryModel& model() { return *model_; }
    GalleryGridView* grid() const { return grid_; }
    GalleryThumbnails& thumbnails() { return *thumbnails_; }
    QToolButton* menuButton() const { return menuButton_; }
    ElidedLabel* countLabel() const { return count_; }
    QSlider* slider() const { return slider_; }
    QAction* showAction(bool mediaOnly) const { return mediaOnly ? showMedia_ : showAll_; }
    QAction* captionAction(GalleryCaption caption) const;

    // Fills the grid's key, menu and activation hooks with `actions` (which
    // outlives this view or is parented to it).
    void setRowActions(RowActions* actions);
    RowActions* rowActions() const { return rowActions_; }
    // The selected items' targets in item order, read on the pool; items
    // whose rows are gone give none.
    void selectedTargets(RowActions::TargetsDone done);
    // The selected rows held slim, for the jobs over them.
    void selectedRows(RowActions::RowsDone done);
    std::vector<RowID> selectedIDs() const;
    PreviewController& previewController() { return preview_; }

    // The state of this moment, scheduled for the next apply.
    void updateState();
    GalleryState currentState() const;

  private:
    void buildBar(QWidget* bar);
    void setMediaOnly(bool mediaOnly);
    void setCaption(GalleryCaption caption);
    void setSide(int side);
    void applyLayoutValues();
    void reconfigureVisible();
    void showWantedSelection();
    void scrollToItem(qint64 item);
    void showCount(qint64 count);
    void selectionChangedByUser();
    void visibleAreaChanged();
    void thumbnailDelivered(qint64 row, int bucket);
    int currentBucket() const;
    QMimeData* beginDrag(std::vector<int>& items);
    void endDrag();
    void togglePreview();

    ListViewModel& list_;
    Preferences& preferences_;
    FolderAccess* folderAccess_;
    QPointer<RowActions> rowActions_;
    PreviewController preview_;
    RowTargets previewTargets_;
    GalleryThumbnails* thumbnails_;
    GalleryModel* model_;
    GalleryGridView* grid_;
    QToolButton* menuButton_ = nullptr;
    QAction* showMedia_ = nullptr;
    QAction* showAll_ = nullptr;
    QAction* captions_[3] = {nullptr, nullptr, nullptr};
    ElidedLabel* count_ = nullptr;
    QSlider* slider_ = nullptr;
    double side_ = 160;
    bool mediaOnly_ = true;
    GalleryCaption caption_ = GalleryCaption::details;
    std::unique_ptr<ScopedAccess> access_;
    GalleryItemRange onScreen_;
    bool applyingSelection_ = false;
    uint64_t selectionSerial_ = 0;
};

}  // namespace kel
