/*
 * Drives a controller bound to a real, shown Qt view and checks the header, the layout store and
 * the sort callback. A test hands a layout and a sort to apply() and reads the header back, or
 * changes the header itself, which counts as the user's doing while no apply runs, and then reads
 * the store or the recorded sorts. The store takes such a change at once but saves it to the
 * preferences in a later turn of the event loop, so a test on saving processes events before it
 * counts. Bench owns one such table with its counters, which a test sets back to zero after its
 * own preparations. The last tests cover menus, dialogs and, on request, pictures of the header. A
 * QApplication must exist before any Bench is made.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <cstdlib>

#include "app/list/tests/ScriptedColumnPrompts.h"
#include "app/list/widgets/DialogColumnPrompts.h"
#include "app/list/widgets/TableColumnsController.h"
#include "app/list/widgets/tests/StubColumnsModel.h"

namespace kel {
namespace {

using C = ColumnID;
using Mode = TableColumnsMode;
using Ids = std::vector<std::string>;
using Owner = ColumnLayoutOwner;

// The lookup's result is dereferenced unchecked, so `identifier` must be one that has a section.
int sectionOf(std::string_view identifier) {
    return *sectionOfIdentifier(identifier);
}

// One bound table: the store, a controller, a view over the stub model.
template <typename View>
struct Bench {
    // The model is set before attach, so the header already has its sections when the controller
    // takes it over. The view is shown and events are processed so that positions and the viewport
    // width are real before a test clicks or measures. layoutWrites is connected last and
    // therefore counts nothing of this set-up. The lambdas hold `this`, so a Bench has to stay
    // where it was made.
    explicit Bench(Mode mode) : controller(store, mode), model(&controller) {
        controller.setPrompts(prompts);
        controller.setOnSort([this](const std::vector<QuerySort>& sort) { sorts.push_back(sort); });
        view.setModel(&model);
        controller.attach(&view);
        view.resize(1400, 200);
        view.show();
        QApplication::processEvents();
        QObject::connect(&store, &ColumnLayoutStore::currentLayoutChanged,
                         [this] { ++layoutWrites; });
    }

    QHeaderView* header() const { return controller.header(); }

    // The identifiers of the shown sections, in visual order.
    Ids shown() const {
        Ids ids;
        // A hidden section keeps its visual position, so the walk covers the whole header and
        // leaves the hidden ones out.
        for (int visual = 0; visual < header()->count(); ++visual) {
            const int section = header()->logicalIndex(visual);
            if (!header()->isSectionHidden(section)) ids.emplace_back(identifierOfSection(section));
        }
        return ids;
    }
    int width(std::string_view identifier) const {
        // Qt reports 0 for a hidden section, so expecting a width above 0 also proves that the
        // column is shown.
        return header()->sectionSize(sectionOf(identifier));
    }
    // Asks the model, as the view does, so the way from the model to the controller is tested too.
    QString title(std::string_view identifier) const {
        return model.headerData(sectionOf(identifier), Qt::Horizontal, Qt::DisplayRole).toString();
    }
    void click(std::string_view identifier) {
        const int section = sectionOf(identifier);
        // The point lies 5 pixels inside the section: a press too near an edge takes hold of the
        // resize handle and would not count as a click.
        const QPoint at(header()->sectionViewportPosition(section) + 5, header()->height() / 2);
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, at);
    }

    // The order of the members matters. The store is built from prefs, the controller from the
    // store and the model from the controller; destruction runs backwards, so the view goes before
    // its model and the controller before the store it refers to.
    std::shared_ptr<Preferences> prefs = Preferences::inMemory();
    ColumnLayoutStore store{prefs};
    std::shared_ptr<ScriptedColumnPrompts> prompts = std::make_shared<ScriptedColumnPrompts>();
    TableColumnsController controller;
    StubColumnsModel model;
    View view;
    std::vector<std::vector<QuerySort>> sorts;
    // Counts currentLayoutChanged signals, including those from a test's own setCurrentLayout,
    // hence the resets to 0 in the tests.
    int layoutWrites = 0;
};

// Without `check` the layout's checkColumn stays unset, which is not the same value as false; the
// tests below see no check column for it.
ColumnLayout layoutOf(std::vector<ColumnLayout::Column> columns,
                      std::optional<bool> check = std::nullopt) {
    ColumnLayout layout;
    layout.columns = std::move(columns);
    layout.checkColumn = check;
    return layout;
}

// Counts every signal of the header and the controller.
struct HeaderSignals {
    // One total serves for all the signals because its test expects none of them. The lambdas hold
    // `this`, so the counter must not be copied or moved.
    HeaderSignals(QHeaderView* header, TableColumnsController* controller) {
        QObject::connect(header, &QHeaderView::sectionMoved, [this] { ++n; });
        QObject::connect(header, &QHeaderView::sectionResized, [this] { ++n; });
        QObject::connect(header, &QHeaderView::sortIndicatorChanged, [this] { ++n; });
        QObject::connect(header, &QHeaderView::sectionCountChanged, [this] { ++n; });
        QObject::connect(controller, &TableColumnsController::headerTitlesChanged, [this] { ++n; });
        QObject::connect(controller, &TableColumnsController::highlightedColumnChanged,
                         [this] { ++n; });
    }
    int n = 0;
};

TEST(TableColumnsController, ListModeShowsTheLayout) {
    Bench<QTableView> b(Mode::list);
    ColumnLayout layout = layoutOf({{C::size, 90}, {C::name, 240}}, true);
    layout.titles["size"] = "Bytes";
    b.controller.apply(layout, {{C::name, true}});
    // The layout names only size and name. The check column and the artwork column are fixed ones
    // that the controller puts in front, the first because checkColumn is true.
    EXPECT_EQ(b.shown(), (Ids{"checked", "artwork", "size", "name"}));
    EXPECT_EQ(b.width("size"), 90);
    EXPECT_EQ(b.width("name"), 240);
    EXPECT_EQ(b.width("checked"), 20);
    EXPECT_EQ(b.width("artwork"), 20);
    EXPECT_EQ(b.header()->sectionResizeMode(sectionOf("checked")), QHeaderView::Fixed);
    EXPECT_EQ(b.header()->sectionResizeMode(sectionOf("size")), QHeaderView::Interactive);
    // Qt has a single minimum for the whole header, so it must not be above the 20 pixels of the
    // fixed columns. Larger minimums, such as 30 for size, are held column by column.
    EXPECT_LE(b.header()->minimumSectionSize(), 20);
    EXPECT_FALSE(b.header()->stretchLastSection());
    // With the view's own sorting on, a header click would also call the model's sort(), beside
    // the controller's callback.
    EXPECT_FALSE(b.view.isSortingEnabled());
    EXPECT_EQ(b.title("size"), "Bytes");
    EXPECT_EQ(b.title("checked"), "\u2713");
    const auto tip = [&](const char* id) {
        return b.model.headerData(sectionOf(id), Qt::Horizontal, Qt::ToolTipRole).toString();
    };
    // The layout's title "Bytes" replaces only the shown title; the tool tip still tells which
    // column it is.
    EXPECT_EQ(tip("size"), "Size");
    EXPECT_EQ(tip("artwork"), "Icon");
    const auto role = [&](const char* id, int r) {
        return b.model.headerData(sectionOf(id), Qt::Horizontal, r);
    };
    EXPECT_EQ(role("size", Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(role("checked", Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignHCenter | Qt::AlignVCenter));
    EXPECT_EQ(role("size", Qt::InitialSortOrderRole).toInt(), int(Qt::DescendingOrder));
    EXPECT_EQ(role("name", Qt::InitialSortOrderRole).toInt(), int(Qt::AscendingOrder));
    // kindMix cannot be sorted by, so the role gives an invalid value and not some default
    // direction.
    EXPECT_FALSE(role("kindMix", Qt::InitialSortOrderRole).isValid());
    EXPECT_EQ(b.header()->sortIndicatorSection(), sectionOf("name"));
    EXPECT_EQ(b.controller.highlightedColumn(), "name");
    EXPECT_EQ(b.layoutWrites, 0) << "applying writes nothing";

    // Another layout hides, shows and moves sections; the model is never reset.
    int resets = 0;
    QObject::connect(&b.model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // From checked, artwork, size, name to artwork, name, kind: the unset checkColumn takes the
    // check column away, size is hidden and kind shown, while artwork stays although no layout
    // names it.
    b.controller.apply(layoutOf({{C::name, 240}, {C::kind, 100}}), {{C::name, true}});
    EXPECT_EQ(b.shown(), (Ids{"artwork", "name", "kind"}));
    EXPECT_EQ(b.title("size"), "Size") << "the override left with the layout";
    EXPECT_EQ(resets, 0);
}

TEST(TableColumnsController, ASecondEqualApplyTouchesNothing) {
    Bench<QTableView> b(Mode::list);
    const ColumnLayout layout = layoutOf({{C::name, 200}, {C::size, 80}}, false);
    b.controller.apply(layout, {{C::size, false}});
    const int changes = b.controller.headerChanges();
    // Made after the first apply, so it sees only the second. It checks independently of
    // headerChanges(), which is the controller's own count.
    HeaderSignals seen(b.header(), &b.controller);
    b.controller.apply(layout, {{C::size, false}});
    EXPECT_EQ(b.controller.headerChanges(), changes);
    EXPECT_EQ(seen.n, 0);
    EXPECT_EQ(b.layoutWrites, 0);
}

TEST(TableColumnsController, AnotherOwnerRunsTheColumnPassAgain) {
    Bench<QTableView> b(Mode::list);
    const ColumnLayout layout = layoutOf({{C::name, 200}, {C::size, 80}});
    b.store.setActiveOwner(Owner::list(ListID(1)));
    b.controller.apply(layout, {});
    b.controller.detach();  // so the change below is not the user's
    // Puts the header at odds with the layout as a probe: a column pass would set size back to 80,
    // so a width of 150 after an apply proves that no pass ran. apply still works here because
    // detach keeps the table.
    b.header()->resizeSection(sectionOf("size"), 150);
    b.controller.apply(layout, {});
    EXPECT_EQ(b.width("size"), 150) << "same layout and owner: no column pass";
    b.store.setActiveOwner(Owner::list(ListID(2)));
    b.controller.apply(layout, {});
    // Only the active owner differs from the call before, and that alone brings the pass and the
    // 80 back.
    EXPECT_EQ(b.width("size"), 80);
    EXPECT_EQ(b.controller.appliedOwner(), Owner::list(ListID(2)));
}

TEST(TableColumnsController, WidthsWithinHalfAPointStay) {
    Bench<QTableView> b(Mode::list);
    b.controller.apply(layoutOf({{C::name, 200}, {C::size, 80}}), {});
    const int changes = b.controller.headerChanges();
    // Both widths are exactly 0.5 away from the drawn 200 and 80, which still counts as equal, so
    // the header is not touched.
    b.controller.apply(layoutOf({{C::name, 200.5}, {C::size, 79.5}}), {});
    EXPECT_EQ(b.width("name"), 200);
    EXPECT_EQ(b.width("size"), 80);
    EXPECT_EQ(b.controller.headerChanges(), changes);
    // 200.6 is 0.6 away from 200 and is rounded to 201. 1e300 does not fit an int, so the width
    // has to be limited, here to 10000, before it is converted.
    b.controller.apply(layoutOf({{C::name, 200.6}, {C::size, 1e300}}), {});
    EXPECT_EQ(b.width("name"), 201);
    EXPECT_EQ(b.width("size"), 10000);
    // Widths below the column's minimum, negative ones too, are raised to it: 3 becomes 80 for
    // name and -1 becomes 30 for size.
    b.controller.apply(layoutOf({{C::name, 3}, {C::size, -1}}), {});
    EXPECT_EQ(b.width("name"), 80);
    EXPECT_EQ(b.width("size"), 30);
}

TEST(TableColumnsController, AUserMoveAndResizeAreWrittenOnce) {
    Bench<QTableView> b(Mode::list);
    b.store.setCurrentLayout(layoutOf({{C::name, 200}, {C::size, 80}, {C::kind, 110}}, true));
    // Lets the save caused by setCurrentLayout happen now, so that `writes` is a settled base for
    // the counts below.
    QApplication::processEvents();
    const int64_t writes = b.prefs->writeCount();
    b.layoutWrites = 0;
    b.controller.apply(b.store.currentLayout(), {});

    // Drag "kind" to the front of the data columns.
    b.header()->moveSection(b.header()->visualIndex(sectionOf("kind")),
                            b.header()->visualIndex(sectionOf("name")));
    // One drag gives one write, at once: name, size, kind has become kind, name, size.
    EXPECT_EQ(b.layoutWrites, 1);
    EXPECT_EQ(b.store.currentLayout().columnIDs(),
              (std::vector<ColumnID>{C::kind, C::name, C::size}));
    EXPECT_EQ(b.store.currentLayout().checkColumn, true);
    EXPECT_EQ(b.prefs->writeCount(), writes) << "saved after this turn of the event loop";
    QApplication::processEvents();
    EXPECT_EQ(b.prefs->writeCount(), writes + 1);

    b.header()->resizeSection(sectionOf("size"), 150);
    EXPECT_EQ(b.layoutWrites, 2);
    // Index 2 is size by now, since the drag above moved kind to the front.
    EXPECT_EQ(b.store.currentLayout().columns[2], (ColumnLayout::Column{C::size, 150}));
    QApplication::processEvents();
    EXPECT_EQ(b.prefs->writeCount(), writes + 2);

    // Narrower than its minimum: held at the minimum.
    b.header()->resizeSection(sectionOf("size"), 21);
    // 21 is above the header's own minimum of at most 20, so Qt accepts it; it is the controller
    // that draws the column at 30 and writes 30, not 21, into the layout.
    EXPECT_EQ(b.width("size"), 30);
    EXPECT_EQ(b.store.currentLayout().columns[2], (ColumnLayout::Column{C::size, 30}));

    // Moving a fixed section writes no fixed column.
    b.header()->moveSection(b.header()->visualIndex(sectionOf("checked")), 4);
    // The check column now stands among the data columns, yet a layout lists data columns only;
    // whether the check column is shown is kept in checkColumn.
    for (ColumnID id : b.store.currentLayout().columnIDs()) EXPECT_NE(rawValue(id), "checked");

    // An apply after the write-back changes nothing in the header.
    const int changes = b.controller.headerChanges();
    b.controller.apply(b.store.currentLayout(), {});
    EXPECT_EQ(b.controller.headerChanges(), changes);
}

TEST(TableColumnsController, TheLastColumnFillsTheWidthAndKeepsItsOwn) {
    Bench<QTableView> b(Mode::list);
    b.controller.setFillsLastColumn(true);
    b.store.setCurrentLayout(layoutOf({{C::name, 200}, {C::size, 80}, {C::kind, 110}}));
    b.controller.apply(b.store.currentLayout(), {});
    const auto reachesTheEdge = [&] {
        return b.header()->length() == b.header()->viewport()->width();
    };
    EXPECT_TRUE(reachesTheEdge());
    // At a window width of 1400, artwork, name and size take 20 + 200 + 80 = 300, and kind gets
    // the rest of the viewport.
    EXPECT_GT(b.width("kind"), 110);
    const ColumnLayout saved = b.store.currentLayout();
    b.layoutWrites = 0;

    // The window grows and shrinks: the drawn width follows, the layout stays.
    for (int width : {1800, 700, 300, 1400}) {
        SCOPED_TRACE(width);
        b.view.resize(width, 200);
        QApplication::processEvents();
        // 410 is what the columns need at their own widths. The windows of 1800, 700 and 1400
        // leave room to fill; at 300 there is none, so kind falls back to 110. The viewport is
        // measured because the vertical header takes part of the window's width.
        if (b.header()->viewport()->width() > 20 + 200 + 80 + 110)
            EXPECT_TRUE(reachesTheEdge());
        else
            EXPECT_EQ(b.width("kind"), 110) << "no room: its own width";
    }
    EXPECT_EQ(b.layoutWrites, 0);
    EXPECT_EQ(b.store.currentLayout(), saved);

    // Another column resized by the user: written with the last one's own
    // width, and the last one fills what is left.
    b.header()->resizeSection(sectionOf("size"), 150);
    EXPECT_EQ(b.store.currentLayout().columns[1], (ColumnLayout::Column{C::size, 150}));
    // kind is drawn far wider than this at the moment; writing the drawn width would make the
    // window's size part of the layout.
    EXPECT_EQ(b.store.currentLayout().columns[2], (ColumnLayout::Column{C::kind, 110}));
    EXPECT_TRUE(reachesTheEdge());

    // Moved away from the end, it is drawn at its own width again.
    b.header()->moveSection(b.header()->visualIndex(sectionOf("kind")),
                            b.header()->visualIndex(sectionOf("name")));
    // size is last now and takes over the filling, so two widths change with one move: kind
    // returns to 110 and size grows past its 150. The layout below still gets 150.
    EXPECT_EQ(b.width("kind"), 110);
    EXPECT_GT(b.width("size"), 150);
    EXPECT_TRUE(reachesTheEdge());
    EXPECT_EQ(b.store.currentLayout().columns,
              (std::vector<ColumnLayout::Column>{{C::kind, 110}, {C::name, 200}, {C::size, 150}}));

    // Widened by the user past the edge: that is its own width.
    b.header()->resizeSection(sectionOf("size"), 2000);
    // artwork, kind and name take 20 + 110 + 200 = 330, which with 2000 is more than the viewport
    // holds, so nothing is left to fill and the drawn width equals the column's own.
    EXPECT_EQ(b.width("size"), 2000);
    EXPECT_EQ(b.store.currentLayout().columns[2], (ColumnLayout::Column{C::size, 2000}));

    // A new layout: the last column fills from the layout's width.
    b.controller.apply(layoutOf({{C::size, 90}, {C::name, 240}}), {});
    // Neither the 2000 nor the filling of size survives the new layout: size is at 90 and name,
    // now last, fills from 240.
    EXPECT_EQ(b.width("size"), 90);
    EXPECT_TRUE(reachesTheEdge());

    // Off: every column at its own width.
    b.controller.setFillsLastColumn(false);
    // The switch takes effect by itself; no apply is needed to bring name back to 240.
    EXPECT_EQ(b.width("name"), 240);
}

TEST(TableColumnsController, NothingIsWrittenBeforeAnApplyOrForAnotherOwner) {
    Bench<QTableView> b(Mode::list);
    const ColumnLayout before = b.store.currentLayout();
    // No layout has been applied yet, so the header still has Qt's own arrangement, and writing
    // that back would overwrite the user's columns in the store.
    b.header()->moveSection(3, 1);
    b.header()->resizeSection(sectionOf("size"), 170);
    EXPECT_EQ(b.layoutWrites, 0);
    EXPECT_EQ(b.store.currentLayout(), before);

    b.store.setActiveOwner(Owner::list(ListID(1)));
    b.controller.apply(b.store.currentLayout(), {});
    b.layoutWrites = 0;
    // The header still shows what was applied for the list, while the store already works for the
    // folder. A write in this gap would give the folder the list's columns, so the controller
    // compares the owners first.
    b.store.setActiveOwner(Owner::folder(TrackedFolderID(1)));
    b.layoutWrites = 0;
    b.header()->resizeSection(sectionOf("name"), 333);
    b.header()->moveSection(b.header()->visualIndex(sectionOf("size")), 1);
    EXPECT_EQ(b.layoutWrites, 0);
    EXPECT_EQ(b.store.currentLayout(), before);
}

TEST(TableColumnsController, HeaderClicksSort) {
    Bench<QTableView> b(Mode::list);
    b.controller.apply(layoutOf({{C::name, 200}, {C::size, 80}, {C::kind, 110}}),
                       {{C::name, true}});
    // size starts descending by its initial sort order, although the sort before it, on name, was
    // ascending.
    b.click("size");
    ASSERT_EQ(b.sorts.size(), 1u);
    EXPECT_EQ(b.sorts[0], (std::vector<QuerySort>{{C::size, false}})) << "bytes: descending first";
    // A click forgets the applied sort. If the owner does not follow the click and applies name
    // ascending again, that differs from the empty sort, so the sort pass runs and is not skipped
    // as unchanged.
    EXPECT_TRUE(b.controller.appliedSort().empty());
    // As long as the store's layout has columns, this hands back the layout already applied, so
    // only the sort differs and no column pass is due.
    b.controller.apply(
        b.store.currentLayout().columns.empty() ? ColumnLayout{} : *b.controller.appliedLayout(),
        b.sorts.back());
    b.click("size");
    ASSERT_EQ(b.sorts.size(), 2u);
    // A second click on the same section turns its direction round, from descending to ascending.
    EXPECT_EQ(b.sorts[1], (std::vector<QuerySort>{{C::size, true}}));
    b.controller.apply(*b.controller.appliedLayout(), b.sorts.back());
    b.click("kind");
    EXPECT_EQ(b.sorts.back(), (std::vector<QuerySort>{{C::kind, true}})) << "text: ascending first";
    b.controller.apply(*b.controller.appliedLayout(), b.sorts.back());
    EXPECT_EQ(b.header()->sortIndicatorSection(), sectionOf("kind"));
    EXPECT_EQ(b.controller.highlightedColumn(), "kind");

    // A fixed section sorts nothing and the indicator goes back.
    b.click("artwork");
    // Still the three sorts from before: size descending, size ascending, kind ascending. Qt has
    // already moved the indicator to artwork when the controller hears of the click, so it must be
    // put back, with its direction.
    EXPECT_EQ(b.sorts.size(), 3u);
    EXPECT_EQ(b.header()->sortIndicatorSection(), sectionOf("kind"));
    EXPECT_EQ(b.header()->sortIndicatorOrder(), Qt::AscendingOrder);

    // While applying, the table's callbacks do nothing.
    b.controller.apply(*b.controller.appliedLayout(), {{C::name, false}});
    // Moving the indicator to name makes the header emit sortIndicatorChanged. Were that taken for
    // a click, apply would call the owner back with a fourth sort.
    EXPECT_EQ(b.sorts.size(), 3u);
}

TEST(TableColumnsController, ASortOnAColumnNotShownShowsNoIndicator) {
    Bench<QTableView> b(Mode::list);
    const ColumnLayout layout = layoutOf({{C::name, 200}, {C::size, 80}});
    b.controller.apply(layout, {{C::size, true}});
    EXPECT_EQ(b.header()->sortIndicatorSection(), sectionOf("size"));
    // Only the first key decides. size is shown and is the second key, but it gets no indicator,
    // as that would pass it off as the main sort; both keys are still kept in tableSort().
    b.controller.apply(layout, {{C::path, true}, {C::size, false}});
    EXPECT_EQ(b.header()->sortIndicatorSection(), -1);
    EXPECT_FALSE(b.controller.highlightedColumn());
    EXPECT_EQ(b.controller.tableSort(),
              (std::vector<QuerySort>{{C::path, true}, {C::size, false}}));
    b.controller.apply(layout, {{C::size, true}});
    b.controller.apply(layout, {});
    EXPECT_EQ(b.header()->sortIndicatorSection(), -1);
    EXPECT_FALSE(b.controller.highlightedColumn());
}

TEST(TableColumnsController, TreeMode) {
    Bench<QTreeView> b(Mode::tree);
    b.controller.apply(layoutOf({{C::size, 80}, {C::kind, 110}, {C::name, 250}}, true), {});
    // In a tree, name comes first among the data columns wherever the layout has it, here last.
    // The tree's own three columns follow, then size and kind in the layout's order.
    EXPECT_EQ(b.shown(),
              (Ids{"checked", "name", "treeFiles", "shareOfParent", "kindMix", "size", "kind"}));
    // Qt draws the branches and expand arrows in this column; name's logical index must be set for
    // it, because being moved to the front is a visual change only.
    EXPECT_EQ(b.view.treePosition(), sectionOf("name"));
    EXPECT_EQ(b.width("treeFiles"), 70);
    EXPECT_EQ(b.width("name"), 250);
    // A QTreeView's header stretches its last section from the start, so attach has to turn that
    // off.
    EXPECT_FALSE(b.header()->stretchLastSection());

    // Dragging keeps name's index in the layout; resizing name writes its width.
    b.header()->moveSection(b.header()->visualIndex(sectionOf("kind")),
                            b.header()->visualIndex(sectionOf("size")));
    // The header shows name in front, but the layout keeps it at index 2; only kind and size
    // change places. Taking the visual order as it is would move name to the front in list mode as
    // well.
    EXPECT_EQ(b.store.currentLayout().columns,
              (std::vector<ColumnLayout::Column>{{C::kind, 110}, {C::size, 80}, {C::name, 250}}));
    b.header()->resizeSection(sectionOf("name"), 300);
    EXPECT_EQ(b.store.currentLayout().columns[2], (ColumnLayout::Column{C::name, 300}));

    b.controller.apply(layoutOf({{C::folderFilesCount, 80}, {C::name, 250}}), {});
    // With folderFilesCount in the layout the tree leaves its own treeFiles column out.
    EXPECT_EQ(b.shown(), (Ids{"name", "shareOfParent", "kindMix", "folderFilesCount"}));
}

TEST(TableColumnsController, AttachingAnotherTableAppliesAgain) {
    Bench<QTableView> b(Mode::list);
    const ColumnLayout layout = layoutOf({{C::name, 200}, {C::size, 80}});
    b.controller.apply(layout, {{C::size, true}});
    QTableView other;
    other.setModel(&b.model);
    b.controller.attach(&other);
    // The new table's header has had no pass yet. Were the old layout kept as applied, the equal
    // apply below would be skipped and the table would show all its sections.
    EXPECT_FALSE(b.controller.appliedLayout());
    b.controller.apply(layout, {{C::size, true}});
    EXPECT_TRUE(other.horizontalHeader()->isSectionHidden(sectionOf("path")));
    EXPECT_EQ(other.horizontalHeader()->sectionSize(sectionOf("size")), 80);
    EXPECT_EQ(other.horizontalHeader()->sortIndicatorSection(), sectionOf("size"));
}

TEST(TableColumnsController, ARepeatedColumnIsShownOnce) {
    Bench<QTableView> b(Mode::list);
    b.controller.apply(layoutOf({{C::size, 80}, {C::name, 200}, {C::size, 120}}), {});
    EXPECT_EQ(b.shown(), (Ids{"artwork", "size", "name"}));
    // The first mention of a column counts, for its place and its width; the later 120 is dropped.
    EXPECT_EQ(b.width("size"), 80);
}

TEST(TableColumnsController, HeaderMenu) {
    Bench<QTableView> b(Mode::list);
    b.store.setCurrentLayout(layoutOf({{C::name, 200}, {C::size, 80}}));
    b.controller.apply(b.store.currentLayout(), {});
    const auto at = [&](std::string_view identifier) {
        const int section = sectionOf(identifier);
        return QPoint(b.header()->sectionViewportPosition(section) + 4, 4);
    };
    EXPECT_EQ(b.controller.columnAt(at("size")), C::size);
    // A fixed section has no ColumnID, so it gives the same answer as the empty space at 1390, to
    // the right of the columns, which end at 20 + 200 + 80 = 300.
    EXPECT_EQ(b.controller.columnAt(at("artwork")), std::nullopt);
    EXPECT_EQ(b.controller.columnAt(QPoint(1390, 4)), std::nullopt);

    // A controller without a table: the menu needs only the store and the prompts. It is on the
    // heap so that it can be deleted below while a menu of its own still exists.
    auto* controller = new TableColumnsController(b.store, Mode::list);
    controller->setPrompts(b.prompts);
    std::unique_ptr<QMenu> menu(controller->makeHeaderMenu(C::size, nullptr));
    EXPECT_TRUE(menu->toolTipsVisible());
    const auto actions = menu->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Rename \u201CSize\u201D\u2026");
    EXPECT_EQ(actions[1]->text(), "Hide \u201CSize\u201D");
    EXPECT_TRUE(actions[2]->isSeparator());
    QMenu* general = actions[3]->menu();
    ASSERT_TRUE(general);
    EXPECT_EQ(general->title(), "General");
    QAction* path = nullptr;
    for (QAction* action : general->actions())
        if (action->text() == "Path") path = action;
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->isCheckable());
    // A column's item is checked when the layout has the column; triggering it adds path at the
    // end.
    EXPECT_FALSE(path->isChecked());
    path->trigger();
    EXPECT_EQ(b.store.currentLayout().columnIDs(),
              (std::vector<ColumnID>{C::name, C::size, C::path}));
    // The menu was built before path was added and still acts on size, the column it was opened
    // over. The store changes at once, without an apply to any header.
    actions[1]->trigger();
    EXPECT_EQ(b.store.currentLayout().columnIDs(), (std::vector<ColumnID>{C::name, C::path}));

    QMenu* sets = nullptr;
    for (QAction* action : actions)
        if (action->text() == "Column Sets") sets = action->menu();
    ASSERT_TRUE(sets);
    EXPECT_EQ(sets->actions().last()->text(), "Delete Column Set");
    EXPECT_FALSE(sets->actions().last()->isEnabled()) << "no set saved";
    EXPECT_TRUE(sets->toolTipsVisible());

    // A menu outliving its controller acts no more.
    std::unique_ptr<QMenu> stale(controller->makeHeaderMenu(C::name, nullptr));
    delete controller;
    // The second action is Hide for name. It finds its controller gone through the QPointer and
    // does nothing; otherwise only path would be left.
    stale->actions()[1]->trigger();
    EXPECT_EQ(b.store.currentLayout().columnIDs(), (std::vector<ColumnID>{C::name, C::path}));

    // A disabled item has no handler: triggering it does nothing.
    b.store.setCurrentLayout(layoutOf({{C::name, 200}}));
    std::unique_ptr<QMenu> single(b.controller.makeHeaderMenu(C::name, nullptr));
    // name is the only column, and hiding it would leave the layout without any, so the item is
    // disabled.
    EXPECT_FALSE(single->actions()[1]->isEnabled());
    single->actions()[1]->trigger();
    EXPECT_EQ(b.store.currentLayout().columnIDs(), (std::vector<ColumnID>{C::name}));

    // The rename dialog through the menu, answered by script.
    b.prompts->answers.push_back({ColumnAlertAnswer::kFirstButton, "Title"});
    single->actions()[0]->trigger();
    EXPECT_EQ(b.store.currentLayout().columnTitle(C::name), "Title");
    // The rename changed the store alone; the header takes the new title from the next applied
    // layout.
    b.controller.apply(b.store.currentLayout(), {});
    EXPECT_EQ(b.title("name"), "Title");
}

TEST(TableColumnsController, TheContextMenuIsBuiltOnEveryRequest) {
    Bench<QTableView> b(Mode::list);
    b.store.setCurrentLayout(layoutOf({{C::name, 200}, {C::size, 80}}));
    b.controller.apply(b.store.currentLayout(), {});
    const auto request = [&](std::string_view identifier) -> QMenu* {
        const QPoint at(b.header()->sectionViewportPosition(sectionOf(identifier)) + 4, 4);
        // Emits the signal a right click would cause. The call has to return with the menu still
        // open, since a menu running its own event loop would stop the test here.
        emit b.header()->customContextMenuRequested(at);
        const auto menus = b.header()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
        return menus.isEmpty() ? nullptr : menus.last();
    };
    QMenu* first = request("size");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->actions()[0]->text(), "Rename \u201CSize\u201D\u2026");
    first->close();
    // A closed menu is deleted later, not at once. Deferred deletions are sent by hand because
    // they otherwise wait for control to return to an event loop. Without that deletion, each
    // request would leave one more menu on the header.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.header()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).isEmpty());
    // Not applied, so the header still has the old columns when the second menu is asked for.
    b.store.setCurrentLayout(layoutOf({{C::size, 80}, {C::name, 200}, {C::kind, 90}}));
    QMenu* second = request("artwork");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->actions()[0]->text(), "General") << "no Rename over a fixed column";
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TableColumnsController, DialogsAreModalOnTheTablesWindow) {
    QTableView table;
    table.show();
    DialogColumnPrompts prompts(&table);
    std::optional<ColumnAlertAnswer> answer;
    ColumnAlert alert;
    alert.message = "Rename Column";
    alert.informativeText = "Leave the name empty to use \u201CSize\u201D.";
    alert.buttons = {"Rename", "Cancel"};
    alert.field = ColumnAlert::NameField{"Bytes", "Size"};
    // ask() only opens the dialog and returns; the answer comes through the callback, after a
    // button is pressed.
    prompts.ask(alert, [&](ColumnAlertAnswer a) { answer = a; });
    QDialog* dialog = prompts.openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(answer) << "no nested event loop";
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), table.window());
    auto* field = dialog->findChild<QLineEdit*>("nameField");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->size(), QSize(240, 22));
    EXPECT_EQ(field->text(), "Bytes");
    EXPECT_EQ(field->placeholderText(), "Size");
    QApplication::processEvents();
    // focusWidget() names the child that has the focus within the dialog, so the check does not
    // depend on the dialog being the active window.
    EXPECT_EQ(dialog->focusWidget(), field);
    field->setText("Weight");
    // Buttons are named from 1 in the order of `buttons`: button1 is Rename and stands for
    // kFirstButton.
    dialog->findChild<QPushButton*>("button1")->click();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->button, ColumnAlertAnswer::kFirstButton);
    EXPECT_EQ(answer->fieldText, "Weight");

    // Three buttons; closing answers as the last; no window: application-modal.
    DialogColumnPrompts loose(nullptr);
    ColumnAlert question;
    question.message = "Use the \u201CMusic\u201D columns for this list only, or for all lists?";
    question.buttons = {"This List", "All Lists", "Cancel"};
    std::vector<int> answers;
    loose.ask(question, [&](ColumnAlertAnswer a) { answers.push_back(a.button); });
    ASSERT_TRUE(loose.openDialog());
    // Without a parent there is no window to block, so the dialog blocks the whole application.
    EXPECT_EQ(loose.openDialog()->windowModality(), Qt::ApplicationModal);
    loose.openDialog()->findChild<QPushButton*>("button2")->click();
    // Asked again right after an answer, when the first dialog may still be waiting for its
    // deletion; openDialog() has to give the new one, or the reject below would miss it.
    loose.ask(question, [&](ColumnAlertAnswer a) { answers.push_back(a.button); });
    // reject() is also what Escape leads to. It answers as the last button, here the third,
    // Cancel, so a dismissed question changes nothing.
    loose.openDialog()->reject();
    EXPECT_EQ(answers, (std::vector<int>{ColumnAlertAnswer::kSecondButton,
                                         ColumnAlertAnswer::kThirdButton}));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(loose.openDialog()) << "a dialog is gone once answered";
}

// With KEL_HEADER_GRABS set to a folder, writes pictures of a list-mode and
// a tree-mode header there.
TEST(TableColumnsController, HeaderPictures) {
    const char* folder = std::getenv("KEL_HEADER_GRABS");
    // Skipped unless asked for: the pictures are for looking at and are compared with nothing.
    if (!folder) GTEST_SKIP() << "KEL_HEADER_GRABS not set";
    Bench<QTableView> list(Mode::list);
    ColumnLayout layout = ColumnLayout::defaultLayout();
    layout.checkColumn = true;
    list.view.resize(1000, 120);
    list.controller.apply(layout, {{C::size, false}});
    QApplication::processEvents();
    // save() returns false when the folder does not exist, and nothing here creates it, so the
    // variable must name an existing one.
    EXPECT_TRUE(list.view.grab().save(QDir(folder).filePath("list-header.png")));
    // The same layout in both modes, so the two pictures show what tree mode adds and moves.
    Bench<QTreeView> tree(Mode::tree);
    tree.view.resize(1000, 120);
    tree.controller.apply(layout, {{C::name, true}});
    QApplication::processEvents();
    EXPECT_TRUE(tree.view.grab().save(QDir(folder).filePath("tree-header.png")));
}

}  // namespace
}  // namespace kel
