// The open list in its current layout, with the empty-result overlay and
// the updating indicator over it. Each layout's view comes from its
// factory with the inputs it needs (the current column layout of the
// list's owner, the sort, the size unit of "SizeFormat", "ShowThumbnails"
// and the gallery's preferences); a layout without a factory shows blank.
// A change of layout makes the new layout's view at once; another list
// means another ListLayoutView, so a table is never reused across lists.
//
// Threading: main thread. The model and the list must outlive it.
#pragma once

#include <QWidget>

#include <memory>

#include "app/window/UpdatingIndicator.h"
#include "app/window/widgets/NoMatchesView.h"
#include "app/window/widgets/UpdatingIndicatorView.h"
#include "app/window/widgets/WindowViews.h"

namespace kel {

class ListLayoutView : public QWidget {
    Q_OBJECT

  public:
    ListLayoutView(AppModel& app, ListViewModel& list, const WindowViews& views,
                   std::unique_ptr<DelayTimer> indicatorTimer = DelayTimer::make(),
                   QWidget* parent = nullptr);

    // The inputs of the current layout, read now.
    LayoutInputs inputs() const;

    QWidget* layoutWidget() const { return content_; }
    NoMatchesView* noMatches() const { return noMatches_; }
    UpdatingIndicator& indicator() { return *indicator_; }
    UpdatingIndicatorView* indicatorView() const { return indicatorView_; }
    // Makes the current layout's view anew with the inputs read now (a
    // preference only read when a view is made changed).
    void showLayout();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    AppModel& app_;
    ListViewModel& list_;
    const WindowViews& views_;
    QWidget* holder_;
    QWidget* content_ = nullptr;
    NoMatchesView* noMatches_;
    UpdatingIndicator* indicator_;
    UpdatingIndicatorView* indicatorView_;
};

}  // namespace kel
