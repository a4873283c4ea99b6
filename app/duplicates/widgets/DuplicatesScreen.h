// The duplicates screen: what the main window's detail column shows while
// the sidebar selection is the open list's duplicates. It takes the list's
// cached model (so results, marks and focus survive leaving it) and never
// starts a search by itself; the window's toolbar gives it its title
// ("Duplicates" over the list's name) and "Done" (Esc).
//
// DuplicatesContent, top to bottom: a header (the toolbar row, the results
// header while there are sets, the notice line), a divider, and the body:
// the start state while there is no report, "No Duplicates" for a report
// without sets, else the sets area (the set list and the set detail's
// place, sharing the width a third to two thirds by a splitter, or the list
// above the detail where the area is narrow) over the
// mark bar's place, which the set detail (DuplicateSetDetail) and the
// mark bar (MarkBar) take (setDetail, setMarkBar). "Move to Trash…" opens
// the Trash confirmation sheet over the window (confirmMove).
//
// Ctrl+Shift+R starts a search (Find Duplicates / Find Again) wherever the
// focus is in the window.
//
// Threading: main thread. The application model and the list must outlive
// the screen; the model may go first (the cache drops it with its list).
#pragma once

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QWidget>

#include "app/duplicates/DuplicatesModel.h"
#include "app/duplicates/widgets/CopyThumbnail.h"
#include "app/duplicates/widgets/DuplicateSetDetail.h"
#include "app/duplicates/widgets/DuplicateSetViews.h"
#include "app/duplicates/widgets/DuplicatesPanels.h"
#include "app/duplicates/widgets/DuplicatesToolbarRow.h"
#include "app/duplicates/widgets/MarkBar.h"
#include "app/window/widgets/DialogPrompts.h"

#include <memory>

namespace kel {

class DuplicatesContent : public QWidget {
    Q_OBJECT

  public:
    enum class Body { start, noDuplicates, sets };

    DuplicatesContent(AppModel& app, DuplicatesModel& model, QWidget* parent = nullptr);

    DuplicatesModel& model() const { return model_; }
    DuplicatesToolbarRow* toolbarRow() const { return toolbar_; }
    ResultsHeader* resultsHeader() const { return header_; }
    QLabel* noticeLabel() const { return notice_; }
    Body body() const;
    DuplicatesStartState* startState() const { return start_; }
    EmptyContentPanel* noDuplicatesPanel() const { return noDuplicates_; }
    DuplicateSetList* setList() const { return setList_; }
    CopyThumbnailImages& thumbnails() const { return *thumbnails_; }

    // The set detail's place beside the list: `detail` takes it (owned).
    QWidget* detailPlace() const { return detailPlace_; }
    void setDetail(QWidget* detail);
    // The mark bar's place below the sets: `bar` takes it (owned), and the
    // place shows from then on.
    QWidget* markBarPlace() const { return markBarPlace_; }
    void setMarkBar(QWidget* bar);

    // The mark bar below the sets, and the Trash confirmation it opened
    // (null when none is open).
    MarkBar* markBar() const { return markBar_; }
    DuplicateSetDetail* detail() const { return detail_; }
    QDialog* confirmSheet() const { return confirmSheet_.data(); }
    // Opens the confirmation sheet for `plan` over the window.
    void confirmMove(KeepPlan plan);

    // The splitter between the set list and the set detail's place.
    QSplitter* setsArea() const { return setsArea_; }
    // The narrowest the set list gets in `font`.
    static int setListMinimumWidth(const QFont& font);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void fitToFont();
    // The set list's share of the sets area: beside the detail its share
    // (at least its minimum, the detail's at least its own), above it a
    // third of the height.
    void shareSetsArea();
    void follow();
    void followNotice();
    void restyle();

    AppModel& app_;
    DuplicatesModel& model_;
    CopyThumbnailImages* thumbnails_;
    DuplicatesToolbarRow* toolbar_;
    ResultsHeader* header_;
    QLabel* notice_;
    QStackedWidget* body_;
    DuplicatesStartState* start_;
    EmptyContentPanel* noDuplicates_;
    QWidget* sets_;
    QSplitter* setsArea_;
    QBoxLayout* detailRow_;
    QFrame* setsDivider_;
    // A third of the width beside the detail, of the height above it, until
    // the divider is moved.
    double setListShare_ = 1.0 / 3;
    double setListHeightShare_ = 1.0 / 3;
    DuplicateSetList* setList_;
    QWidget* detailPlace_;
    QWidget* markBarDivider_;
    QWidget* markBarPlace_;
    std::unique_ptr<DialogPrompts> prompts_;
    std::unique_ptr<Desktop> desktop_;
    DuplicateSetDetail* detail_;
    MarkBar* markBar_;
    QPointer<QDialog> confirmSheet_;
};

class DuplicatesScreen : public QWidget {
    Q_OBJECT

  public:
    DuplicatesScreen(AppModel& app, ListViewModel& list, QWidget* parent = nullptr);

    // The window's factory (WindowViews::duplicates).
    static QWidget* make(AppModel& app, ListViewModel& list, QWidget* parent);

    // Null once the cache dropped the model (its list left the library).
    DuplicatesModel* model() const { return model_.data(); }
    DuplicatesContent* content() const { return content_.data(); }
    QShortcut* findShortcut() const { return find_; }

  private:
    QPointer<DuplicatesModel> model_;
    QPointer<DuplicatesContent> content_;
    QShortcut* find_;
};

}  // namespace kel
