// Binds the header of one table (a QTableView, or a QTreeView in tree mode)
// to the column layouts of the ColumnLayoutStore. The owner's model has one
// column per table section identifier (kTableSectionCount, see
// TableColumnPlan.h) and answers headerData through this controller; a
// layout change only shows, hides, moves and resizes header sections, so the
// owner's rows are never reset.
//
// Calling order: create, setOnSort, attach right after the table is made,
// apply the store's current layout and the list's sort after attaching and
// whenever the owner updates, detach when the owner is torn down.
//
// apply() runs its column pass only when the layout or the store's active
// owner changed, and its sort pass only when the sort changed; every header
// signal its own calls emit is ignored (`applying`). The user's moves and
// resizes are written into the store's current layout at once, only while
// the active owner is the one the layout was applied for. A click on a data
// section hands a one-key sort to onSort; a click on a fixed section sorts
// nothing and puts the indicator back.
//
// With setFillsLastColumn, the last shown data column is drawn wide enough
// to reach the table's trailing edge whenever the other columns leave room;
// the layout keeps the width the user gave that column, never the drawn one,
// and the column goes back to its own width once another one is last.
//
// The header's context menu is built fresh on every request (Rename, Hide,
// the column groups, Check Column, Column Sets, the owner section, Reset);
// its items hold the controller through a QPointer and act on the values of
// the moment the menu was built. Dialogs go through a ColumnPrompts (window-
// modal dialogs on the table's window unless one is set).
//
// Threading: a QObject of the main thread.
#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/list/ColumnLayoutStore.h"
#include "app/list/ColumnMenuActions.h"
#include "app/list/HeaderMenuModel.h"
#include "app/list/TableColumnPlan.h"
#include "model/FileQuery.h"

namespace kel {

class TableColumnsController : public QObject {
    Q_OBJECT

  public:
    using Mode = TableColumnsMode;
    using SortCallback = std::function<void(const std::vector<QuerySort>&)>;

    // `store` outlives the controller.
    TableColumnsController(ColumnLayoutStore& store, Mode mode, QObject* parent = nullptr);
    ~TableColumnsController() override;

    Mode mode() const { return mode_; }
    ColumnLayoutStore& store() const { return store_; }
    void setOnSort(SortCallback onSort) { onSort_ = std::move(onSort); }

    // Holds the table weakly, installs the header menu, sets the header up
    // (movable and clickable sections, the indicator shown, no stretching,
    // the view's own sorting off) and observes moves, resizes and clicks.
    void attach(QAbstractItemView* table);
    // Stops observing moves, resizes and clicks; the table and its menu stay.
    void detach();

    // Off at first.
    void setFillsLastColumn(bool fills);
    bool fillsLastColumn() const { return fills_; }

    void apply(const ColumnLayout& layout, const std::vector<QuerySort>& sort);
    // Passes the table's first sort key on to onSort (after a header click).
    void sortDescriptorsChanged();

    // The owners' models answer their horizontal header data here: the
    // title, the registry title as tool tip, the alignment and the first
    // sort direction.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const;

    QAbstractItemView* table() const { return table_; }
    QHeaderView* header() const;
    const std::optional<ColumnLayout>& appliedLayout() const { return appliedLayout_; }
    const std::optional<ColumnLayoutOwner>& appliedOwner() const { return appliedOwner_; }
    const std::vector<QuerySort>& appliedSort() const { return appliedSort_; }
    // The table's sort keys: what apply gave it, or the last click.
    const std::vector<QuerySort>& tableSort() const { return tableSort_; }
    // The section showing the sort indicator, for an owner that paints it.
    std::optional<std::string> highlightedColumn() const { return highlighted_; }
    bool applying() const { return applying_; }
    // How many changes this controller made to the header (tests).
    int headerChanges() const { return headerChanges_; }

    // The data column whose header is at `position` (header coordinates).
    std::optional<ColumnID> columnAt(const QPoint& position) const;
    // The header menu for a click over `underMouse`, built now.
    std::vector<HeaderMenuItem> headerMenuModel(std::optional<ColumnID> underMouse) const;
    QMenu* makeHeaderMenu(std::optional<ColumnID> underMouse, QWidget* parent);

    ColumnMenuActions& menuActions() { return *actions_; }
    void setPrompts(std::shared_ptr<ColumnPrompts> prompts);

  signals:
    // The owner's model announces headerDataChanged for these sections.
    void headerTitlesChanged(int firstSection, int lastSection);
    void highlightedColumnChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void columnPass(QHeaderView* header, const ColumnLayout& layout);
    void sortPass(QHeaderView* header, const std::vector<QuerySort>& sort);
    void showSortIndicator(QHeaderView* header, const std::vector<QuerySort>& sort);
    void setHighlighted(std::optional<std::string> identifier);
    void columnsChangedByUser();
    void sectionResizedByUser(int section, int newSize);
    void sortIndicatorChangedByUser(int section, Qt::SortOrder order);
    void showHeaderMenu(const QPoint& position);
    void fillMenu(QMenu* menu, const std::vector<HeaderMenuItem>& items);
    double minimumWidthOf(int section) const;
    // Draws the last shown data column out to the trailing edge, and the
    // one that filled before at its own width again.
    void fillLastColumn();
    // The width the user or the layout gave `section`.
    int ownWidth(int section) const;

    ColumnLayoutStore& store_;
    const Mode mode_;
    QPointer<QAbstractItemView> table_;
    SortCallback onSort_;
    bool applying_ = false;
    std::optional<ColumnLayout> appliedLayout_;
    std::optional<ColumnLayoutOwner> appliedOwner_;
    std::vector<QuerySort> appliedSort_;
    std::vector<QuerySort> tableSort_;
    std::optional<std::string> highlighted_;
    std::vector<QMetaObject::Connection> observers_;
    QMetaObject::Connection menuConnection_;
    std::array<QString, kTableSectionCount> titles_;
    // Sections the column pass has shown as columns; a section that is not
    // one is made anew (at its layout's or standard width) when wanted.
    std::array<bool, kTableSectionCount> made_{};
    ColumnMenuActions* actions_;
    int headerChanges_ = 0;
    bool fills_ = false;
    // The section drawn wider than its own width, and that width.
    std::optional<int> filled_;
    int filledOwnWidth_ = 0;
};

}  // namespace kel
