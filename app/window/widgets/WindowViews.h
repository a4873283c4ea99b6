// The views of the screens above the main window (table, layouts, changes,
// duplicates, inspector, filter bar, banners, export and history pieces,
// settings), which this target may not link: the program fills this table
// of factories as each screen lands. An empty factory leaves its item out;
// a layout or screen without one shows blank.
//
// Each factory makes a new widget owned by `parent`. Threading: main
// thread.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/model/AppModel.h"
#include "app/window/CheckedSummaryModel.h"
#include "app/window/Prompts.h"
#include "app/window/SidebarHooks.h"
#include "app/window/StatusBarContent.h"
#include "export/ExportFormat.h"

namespace kel {

// What a layout of the open list is made with. The table and the tree are
// made anew for each list (the list's id is their identity); `version` and
// the column layout change on the made view through its own observation.
struct LayoutInputs {
    AppModel* app = nullptr;
    ListViewModel* list = nullptr;
    int64_t version = 0;
    ColumnLayout columns;
    std::vector<QuerySort> sort;
    SizeUnit sizeUnit = SizeUnit::automatic;
    bool thumbnails = false;
    // The gallery's preferences.
    double galleryThumbnailSize = 160;
    bool galleryMediaOnly = true;
    std::string galleryCaption = "details";
};

struct WindowViews {
    using LayoutFactory = std::function<QWidget*(const LayoutInputs&, QWidget* parent)>;
    using ListFactory = std::function<QWidget*(AppModel&, ListViewModel&, QWidget* parent)>;
    using AppFactory = std::function<QWidget*(AppModel&, QWidget* parent)>;

    // The five layouts, in the order of ListViewModel::Layout.
    LayoutFactory table;
    LayoutFactory tree;
    LayoutFactory grouped;
    LayoutFactory gallery;
    LayoutFactory insights;

    // The detail column's other screens and the columns beside it.
    std::function<QWidget*(AppModel&, ComparisonModel&, SizeUnit, QWidget* parent)> changes;
    // The changes screen's export menu, which the toolbar shows while that
    // screen does.
    std::function<QWidget*(AppModel&, ComparisonModel&, QWidget* parent)> changesExportMenu;
    ListFactory duplicates;
    // The list may be null (the inspector shows with no list open).
    std::function<QWidget*(AppModel&, ListViewModel*, QWidget* parent)> inspector;
    // The sidebar; empty: the window's own SidebarView, with these hooks.
    AppFactory sidebar;
    SidebarHooks sidebarHooks;
    // Empty: the window's own welcome screen.
    AppFactory welcome;

    // The list screen's rows and toolbar items.
    ListFactory olderScanBar;
    std::function<QWidget*(AppModel&, const ChangeNotice&, QWidget* parent)> changeNoticeBar;
    // Empty: the window's own BreadcrumbBar.
    ListFactory breadcrumb;
    ListFactory filterBar;
    std::function<QWidget*(const std::string& title, const std::string& subtitle, ListViewModel&,
                           std::vector<KelvaneInfo> snapshots, QWidget* parent)>
        snapshotTitle;
    ListFactory exportMenu;
    // Empty: the window's own CheckedSummaryView, its "More" items acting
    // through checkedRowActions.
    ListFactory checkedSummary;
    CheckedRowHooks checkedRowActions;
    AppFactory exportProgress;
    std::function<QWidget*(const CoverageInputs&, QWidget* parent)> coverageButton;

    // Presenters installed once on the main window: the export and copy
    // sheets, then the history sheets (compare pickers, unreadable folders).
    std::function<void(AppModel&, QWidget* window)> installExportSheets;
    std::function<void(AppModel&, QWidget* window)> installHistorySheets;
    // The rule builder, shown while the model holds a rule builder target.
    std::function<void(AppModel&, Prompts&, QWidget* window)> installFilterSheets;
    // Opens the settings window (on the tab "SettingsTab" names).
    std::function<void()> openSettings;
};

}  // namespace kel
