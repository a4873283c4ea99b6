/*
 * Assembles the window's columns and swaps their contents as the model changes. Three model
 * signals lead to showDetail(), which replaces the detail screen only when its kind or its subject
 * differs. The inspector is created and deleted by setInspectorShown(), which also stores the
 * preference. Work that needs the real top-level window, such as alerts and sheets, waits for the
 * first show event. Factories in `views_` supply screens, with built-in or blank widgets where one
 * is empty.
 */
#include "app/window/widgets/ContentView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QVBoxLayout>

#include <algorithm>

#include "app/values/ValueFormatter.h"
#include "app/window/ChooseFoldersToScan.h"
#include "app/window/DetailChoice.h"
#include "app/window/ListSelectionKeeper.h"
#include "app/window/WindowDrop.h"
#include "app/window/widgets/LibraryHoldBanner.h"
#include "app/window/widgets/ListScreen.h"
#include "app/window/widgets/SidebarView.h"
#include "app/window/widgets/WelcomeView.h"

namespace kel {

namespace {

// The inspector's column: at least kInspectorMin wide, wider where the
// inspector's content needs it (its buttons in a larger font), up to
// kInspectorMax.
class InspectorColumn : public QWidget {
  public:
    using QWidget::QWidget;

    // The splitter respects this hint, so it is what keeps the column from being dragged too
    // narrow. A content hint of 200 gives 240, 310 stays 310, and 500 gives 460.
    QSize minimumSizeHint() const override {
        QSize size = QWidget::minimumSizeHint();
        size.setWidth(
            std::clamp(size.width(), ContentView::kInspectorMin, ContentView::kInspectorMax));
        return size;
    }
};

QWidget* blank(QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::Base);
    return widget;
}

}  // namespace

ContentView::ContentView(AppModel& app, Prompts& prompts, Desktop& desktop, WindowViews views,
                         QWidget* parent)
    : QWidget(parent), app_(app), prompts_(prompts), desktop_(desktop), views_(std::move(views)) {
    setObjectName("content");
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Made before the inspector and detail column are set up, because setInspectorShown() and
    // showDetail() both call into it.
    toolbar_ = new WindowToolbar(app_, prompts_, views_, this);
    column->addWidget(toolbar_);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);
    holdBanner_ = new LibraryHoldBanner(app_, this);
    column->addWidget(holdBanner_);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("split");
    splitter_->setChildrenCollapsible(false);
    column->addWidget(splitter_, 1);

    sidebar_ = views_.sidebar ? views_.sidebar(app_, splitter_)
                              : new SidebarView(app_, prompts_, views_.sidebarHooks, splitter_);
    sidebar_->setObjectName("sidebar");
    sidebar_->setMinimumWidth(kSidebarMin);
    sidebar_->setMaximumWidth(kSidebarMax);
    splitter_->addWidget(sidebar_);

    detailColumn_ = new QWidget(splitter_);
    detailColumn_->setObjectName("detailColumn");
    detailColumn_->setMinimumWidth(0);
    auto* detailFill = new QVBoxLayout(detailColumn_);
    detailFill->setContentsMargins(0, 0, 0, 0);
    splitter_->addWidget(detailColumn_);

    inspectorColumn_ = new InspectorColumn(splitter_);
    inspectorColumn_->setObjectName("inspector");
    inspectorColumn_->setMaximumWidth(kInspectorMax);
    auto* inspectorFill = new QVBoxLayout(inspectorColumn_);
    inspectorFill->setContentsMargins(0, 0, 0, 0);
    splitter_->addWidget(inspectorColumn_);
    // Extra width goes to the detail column; the sidebar and the inspector keep theirs when the
    // window is resized.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    // The sidebar's first width shows the default smart filters' names
    // whole, in a larger font too.
    splitter_->setSizes({std::clamp(SidebarView::idealWidth(font()), kSidebarIdeal, kSidebarMax),
                         800, kInspectorIdeal});

    connect(toolbar_, &WindowToolbar::inspectorToggled, this, &ContentView::setInspectorShown);
    connect(toolbar_, &WindowToolbar::titleChanged, this, &ContentView::updateWindowTitle);
    const Preferences& preferences = app_.preferences();
    // A preference never stored counts as hidden. The call writes the value back, so the key
    // exists from then on.
    setInspectorShown(preferences.contains("ShowInspector") &&
                      preferences.boolean("ShowInspector"));

    // The list's own selection comes back when the changes or duplicates
    // screen is left.
    new ListSelectionKeeper(app_, this);
    // One change may raise several of these; showDetail() compares before it rebuilds, so repeated
    // calls are cheap. The braced list needs signals of one and the same type.
    for (auto signal : {&AppModel::openListChanged, &AppModel::comparisonChanged,
                        &AppModel::sidebarSelectionChanged})
        connect(&app_, signal, this, &ContentView::showDetail);
    showDetail();

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) app_.reloadListsInBackground();
            });
}

// Comes again whenever the window is shown again. The title is set each time, as window() may not
// have been the final top-level widget at construction; the rest runs once.
void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateWindowTitle();
    if (sheetsInstalled_) return;
    sheetsInstalled_ = true;
    // Errors show as alerts on the window once it is on screen: an alert
    // opened on a window not yet shown (the launch's own error, or a launch
    // at login) would never be seen, and one opened during the window's
    // show event would go on screen before the window and below it.
    QMetaObject::invokeMethod(
        this, [this] { errors_ = new ErrorAlertPresenter(app_, prompts_, this); },
        Qt::QueuedConnection);
    if (views_.installExportSheets) views_.installExportSheets(app_, window());
    if (views_.installHistorySheets) views_.installHistorySheets(app_, window());
    if (views_.installFilterSheets) views_.installFilterSheets(app_, prompts_, window());
}

// Asks whether the column would show if this view did. isVisible() would be false until the window
// itself is on screen.
bool ContentView::isInspectorShown() const {
    return inspectorColumn_->isVisibleTo(const_cast<ContentView*>(this));
}

void ContentView::setInspectorShown(bool shown) {
    app_.preferences().set("ShowInspector", PreferenceValue(shown));
    toolbar_->setInspectorShown(shown);
    if (shown && !inspector_) {
        // Made when first shown, with the list open then; it lives while it
        // stays on screen.
        inspector_ =
            views_.inspector ? views_.inspector(app_, app_.openList(), inspectorColumn_) : nullptr;
        // Keeps inspector_ set, so a repeated call with `shown` true doesn't run the factory
        // again.
        if (!inspector_) inspector_ = blank(inspectorColumn_);
        inspectorColumn_->layout()->addWidget(inspector_);
    } else if (!shown && inspector_) {
        // Deleting the widget also takes it out of the layout. The next showing builds a new one
        // for the list open at that time.
        delete inspector_;
        inspector_ = nullptr;
    }
    inspectorColumn_->setVisible(shown);
}

// Null while another screen, or the blank one, fills the column.
ListScreen* ContentView::listScreen() const {
    return qobject_cast<ListScreen*>(detail_);
}

void ContentView::showDetail() {
    const DetailScreen screen = detailScreen(app_);
    // Used only as an identity to compare, never dereferenced; it stays null for the welcome
    // screen.
    const void* subject = nullptr;
    switch (screen) {
        case DetailScreen::changes:
            subject = app_.comparison();
            break;
        case DetailScreen::duplicates:
        case DetailScreen::list:
            subject = app_.openList();
            break;
        case DetailScreen::welcome:
            break;
    }
    // Both parts matter: going from a list to its duplicates keeps the subject but changes the
    // kind, and opening another list does the reverse.
    if (detail_ && int(screen) == detailKind_ && subject == detailSubject_) return;
    delete detail_;
    detail_ = nullptr;
    detailKind_ = int(screen);
    detailSubject_ = subject;
    // The dereferences below rely on detailScreen() choosing changes only with a comparison
    // present, and duplicates or list only with a list open.
    switch (screen) {
        case DetailScreen::changes:
            if (views_.changes)
                detail_ = views_.changes(app_, *app_.comparison(),
                                         ValueFormatter::sizeUnitSetting(app_.preferences()),
                                         detailColumn_);
            break;
        case DetailScreen::duplicates:
            if (views_.duplicates)
                detail_ = views_.duplicates(app_, *app_.openList(), detailColumn_);
            break;
        case DetailScreen::list:
            detail_ = new ListScreen(app_, *app_.openList(), views_, detailColumn_);
            break;
        case DetailScreen::welcome:
            detail_ = views_.welcome
                          ? views_.welcome(app_, detailColumn_)
                          : new WelcomeView(app_, prompts_, views_.openSettings, detailColumn_);
            break;
    }
    // A missing factory for changes or duplicates, or one that returned null, ends here. With
    // detail_ set, the early return above works for the blank screen too.
    if (!detail_) detail_ = blank(detailColumn_);
    detailColumn_->layout()->addWidget(detail_);
    toolbar_->refresh();
}

QString ContentView::windowTitleText() const {
    const QString title = toolbar_->title();
    return title.isEmpty() ? QStringLiteral("Kelvane") : title;
}

void ContentView::updateWindowTitle() {
    // With no parent, window() returns this view itself, and its title is then left alone.
    if (QWidget* top = window(); top && top != this) top->setWindowTitle(windowTitleText());
}

void ContentView::requestChooseFolder() {
    // The queued call is tied to this view, so it is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { chooseFoldersToScan(app_, prompts_); }, Qt::QueuedConnection);
}

void ContentView::dragEnterEvent(QDragEnterEvent* event) {
    if (windowAcceptsDrop(droppedLocalPaths(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Qt asks again while the drag moves, so this repeats the test made on entry to keep the answer
// the same.
void ContentView::dragMoveEvent(QDragMoveEvent* event) {
    if (windowAcceptsDrop(droppedLocalPaths(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContentView::dropEvent(QDropEvent* event) {
    // Here the call does the work as well as the test, and its result decides what the drag's
    // source is told.
    if (acceptWindowDrop(app_, droppedLocalPaths(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

}  // namespace kel
