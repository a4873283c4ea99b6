/*
 * Frames one exchangeable layout view. The constructor makes the lasting parts (holder, indicator,
 * overlay) and then calls showLayout(), which runs again on each layoutChanged of the list. Each
 * run drops the old view and hands the factory a fresh result of inputs(), so a view starts from
 * the preferences as they are at that moment. Holder and overlay cover the same area, which is why
 * resizeEvent() places them by hand instead of a layout.
 */
#include "app/window/widgets/ListLayoutView.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/values/ValueFormatter.h"

namespace kel {

ListLayoutView::ListLayoutView(AppModel& app, ListViewModel& list, const WindowViews& views,
                               std::unique_ptr<DelayTimer> indicatorTimer, QWidget* parent)
    : QWidget(parent), app_(app), list_(list), views_(views) {
    setObjectName("listLayout");
    // What the dimmed layout fades toward.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    // The layout's view sits in a holder that the dimming applies to; the
    // overlay and the capsule lie above it.
    holder_ = new QWidget(this);
    holder_->setObjectName("layoutHolder");
    auto* fill = new QVBoxLayout(holder_);
    fill->setContentsMargins(0, 0, 0, 0);
    indicator_ = new UpdatingIndicator(list_, std::move(indicatorTimer), this);
    indicatorView_ = new UpdatingIndicatorView(holder_, *indicator_);
    // Made after holder_ and with the same parent, so it is stacked above it.
    noMatches_ = new NoMatchesView(list_, this);
    connect(&list_, &ListViewModel::layoutChanged, this, &ListLayoutView::showLayout);
    // Has to come last: it fills holder_ through its layout and refreshes noMatches_.
    showLayout();
}

LayoutInputs ListLayoutView::inputs() const {
    const Preferences& preferences = app_.preferences();
    LayoutInputs in;
    in.app = &app_;
    in.list = &list_;
    in.version = list_.version();
    in.columns = app_.columns().currentLayout();
    in.sort = list_.sort();
    in.sizeUnit = ValueFormatter::sizeUnitSetting(preferences);
    in.thumbnails = preferences.contains("ShowThumbnails") && preferences.boolean("ShowThumbnails");
    // The gallery's preferences are taken only when set; otherwise the field keeps the value
    // LayoutInputs starts with.
    if (preferences.contains("GalleryThumbnailSize"))
        in.galleryThumbnailSize = preferences.real("GalleryThumbnailSize");
    if (preferences.contains("GalleryMediaOnly"))
        in.galleryMediaOnly = preferences.boolean("GalleryMediaOnly");
    // Only these three exact words are taken; "Name", for example, leaves the caption at its
    // default.
    if (std::optional<std::string> caption = preferences.string("GalleryCaption"))
        if (*caption == "none" || *caption == "name" || *caption == "details")
            in.galleryCaption = *caption;
    return in;
}

void ListLayoutView::showLayout() {
    delete content_;
    // Without this a layout that has no factory would leave the pointer to the deleted view, and
    // the test for a missing view below would pass it on.
    content_ = nullptr;
    const WindowViews::LayoutFactory* factory = nullptr;
    switch (list_.layout()) {
        case ListViewModel::Layout::list:
            factory = &views_.table;
            break;
        case ListViewModel::Layout::tree:
            factory = &views_.tree;
            break;
        case ListViewModel::Layout::grouped:
            factory = &views_.grouped;
            break;
        case ListViewModel::Layout::gallery:
            factory = &views_.gallery;
            break;
        case ListViewModel::Layout::insights:
            factory = &views_.insights;
            break;
    }
    if (factory && *factory) content_ = (*factory)(inputs(), holder_);
    // Also reached when a factory returns null, so content_ is a widget after each call.
    if (!content_) {
        content_ = new QWidget(holder_);
        content_->setAutoFillBackground(true);
        content_->setBackgroundRole(QPalette::Base);
    }
    content_->setObjectName("layoutView");
    holder_->layout()->addWidget(content_);
    noMatches_->refresh();
}

void ListLayoutView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The holder's own layout then fits content_ to the new size.
    holder_->setGeometry(rect());
    noMatches_->setGeometry(rect());
}

}  // namespace kel
