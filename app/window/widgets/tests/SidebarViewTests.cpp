// The sidebar as a user meets it: its rows in the main window, the
// selection both ways, the inline rename, the drop outlines, a scanning
// row, and the name sheet and rename field on their own; grabbed at the
// first and the minimum window size into the build folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/window/RowDrag.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/NameSheet.h"
#include "app/window/widgets/RenameField.h"
#include "app/window/widgets/SidebarView.h"
#include "testing/qt/WindowGrabs.h"

namespace kel {
namespace {

using namespace kel::testing;

// Writes a list with one root, such as "/data/Downloads" for "Downloads", straight into the store,
// then gives it its name. The model doesn't learn of it here; the caller reloads the lists once it
// has written them.
ListID sidebarViewList(AppModel& model, const std::string& name, double created, bool saved = false,
                       int files = 3) {
    ListSpec spec;
    spec.roots = {{"/data/" + name, true}};
    spec.created = created;
    spec.saved = saved;
    spec.files = files;
    const ListID id = writeList(model.store(), spec);
    model.store()->lists().rename(id, name);
    return id;
}

// A main window whose sidebar starts with four lists. The view refers to the model, prompts and
// desktop, so main is declared after them and is destroyed before them.
struct SidebarWindow {
    WindowFixture fixture;
    FakePrompts prompts;
    FakeDesktop desktop;
    std::unique_ptr<QWidget> main;
    ContentView* content = nullptr;

    // Call this before sidebar() or grab(). A test that needs to hold a scan passes a script with
    // a gate, since the script is handed over when the model is made. The returned model stays
    // owned by the fixture.
    AppModel& make(ScriptedScan scan = {}) {
        fixture.make(scan);
        AppModel& model = *fixture.model;
        // Tests pick lists by position, so the created values matter: Downloads has the highest
        // and is expected at lists()[0], while Tax papers has the lowest and is taken from the
        // back. The file counts give rows with none, one, a few and over a thousand files.
        sidebarViewList(model, "Holiday photos", 799990000, true, 1204);
        sidebarViewList(model, "Tax papers", 799000000, true, 1);
        sidebarViewList(model, "Downloads", 799999000);
        sidebarViewList(model, "Music and a few other things", 799998000, false, 0);
        // The lists went directly into the store, so the model has to read them before the view is
        // built on it.
        model.reloadLists();
        main = std::make_unique<QWidget>();
        auto* fill = new QVBoxLayout(main.get());
        fill->setContentsMargins(0, 0, 0, 0);
        content = new ContentView(model, prompts, desktop, WindowViews{}, main.get());
        fill->addWidget(content);
        main->resize(1240, 780);
        main->show();
        pumpFor(std::chrono::milliseconds(20));
        return model;
    }
    SidebarView& sidebar() { return *qobject_cast<SidebarView*>(content->sidebar()); }

    void grab(const std::string& name) { grabAtBothSizes(*main, "sidebar-" + name); }
};

// A click in the sidebar must reach the model, and a selection set on the model must reach the
// sidebar.
TEST(SidebarView, ListsAndTheSelectionBothWays) {
    SidebarWindow w;
    AppModel& model = w.make();
    SidebarView& sidebar = w.sidebar();
    ASSERT_NE(qobject_cast<SidebarView*>(w.content->sidebar()), nullptr);
    const QModelIndex downloads = sidebar.sidebarModel().listIndex(model.lists()[0].id);
    ASSERT_TRUE(downloads.isValid());
    EXPECT_EQ(downloads.data().toString(), "Downloads");
    // An item view receives its mouse events on the viewport, and visualRect is in viewport
    // coordinates, so the two fit together.
    QTest::mouseClick(sidebar.viewport(), Qt::LeftButton, {},
                      sidebar.visualRect(downloads).center());
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(model.lists()[0].id));

    const ListID tax = model.lists().back().id;
    model.setSidebarSelection(SidebarItem::list(tax));
    ASSERT_EQ(sidebar.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(sidebar.selectionModel()->selectedRows().front(),
              sidebar.sidebarModel().listIndex(tax));
    // A header keeps the selection where it was.
    QTest::mouseClick(sidebar.viewport(), Qt::LeftButton, {},
                      sidebar.visualRect(sidebar.sidebarModel().index(0, 0)).center());
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::list(tax));
    w.grab("lists");
}

TEST(SidebarView, InlineRenameCommitsTrimmedOnReturnAndKeepsOnEscape) {
    SidebarWindow w;
    AppModel& model = w.make();
    SidebarView& sidebar = w.sidebar();
    // A copy, because the rename changes the model's lists while the id is still needed
    // afterwards.
    const KelvaneInfo downloads = model.lists()[0];
    sidebar.controller().startRename(downloads);
    RenameField* field = sidebar.renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Downloads");
    // Selecting the old name first makes the typed text replace it instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, "  Old downloads ");
    // Taken while the field is open. The field has to survive the resizing, because Return is sent
    // to the same one.
    w.grab("rename");
    QTest::keyClick(field, Qt::Key_Return);
    // Lets the commit and the removal of the field finish before both are checked.
    pumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(model.listInfo(downloads.id)->name, "Old downloads");
    EXPECT_FALSE(sidebar.controller().renaming());
    EXPECT_EQ(sidebar.renameField(), nullptr);

    // Starts from the model's current record, since downloads still holds the old name.
    sidebar.controller().startRename(*model.listInfo(downloads.id));
    field = sidebar.renameField();
    ASSERT_NE(field, nullptr);
    // A wrongly committed Escape would show up as "zzz" in the name.
    QTest::keyClicks(field, "zzz");
    QTest::keyClick(field, Qt::Key_Escape);
    pumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(model.listInfo(downloads.id)->name, "Old downloads");
    EXPECT_EQ(sidebar.renameField(), nullptr);
}

// Turns on each of the two outlines for its own grab, and off again before the next one so that
// they don't appear together.
TEST(SidebarView, DropOutlines) {
    SidebarWindow w;
    AppModel& model = w.make();
    SidebarView& sidebar = w.sidebar();
    sidebar.controller().setDropTargeted(true);
    w.grab("drop");
    sidebar.controller().setDropTargeted(false);
    const ListID source = model.lists()[0].id;
    const ListID target = model.lists()[1].id;
    // The row drag is state outside the window, so it has to be closed with endRowDrag or it would
    // still be set for later tests. It carries one row of the first list, and the second list is
    // the target.
    beginRowDrag({source, {RowID(source.firstMemberRawValue())}});
    sidebar.controller().setRowDropTargeted(target, true);
    w.grab("row-drop");
    sidebar.controller().setRowDropTargeted(target, false);
    endRowDrag();
}

TEST(SidebarView, AScanningRowShowsTheSpinnerAndItsProgress) {
    // The gate is shared between the test and the scripted scan. The scan sets reached when it
    // gets there and goes on after release(), which keeps it running for as long as the checks
    // need.
    auto gate = std::make_shared<Gate>();
    ScriptedScan scan;
    scan.gate = gate;
    SidebarWindow w;
    AppModel& model = w.make(scan);
    SidebarView& sidebar = w.sidebar();
    model.startScan({FilePath("/data/a"), FilePath("/data/b")});
    ASSERT_TRUE(model.activeScan());
    const QModelIndex row = sidebar.sidebarModel().listIndex(scanningList(model));
    ASSERT_TRUE(row.isValid());
    EXPECT_TRUE(row.data(SidebarModel::SpinnerRole).toBool());
    // Just the start is compared, because progress text follows it.
    EXPECT_TRUE(row.data(SidebarModel::DetailRole).toString().startsWith("Scanning\u2026"));
    // Waiting until the scan stands at the gate means the grab shows a scan in progress.
    ASSERT_TRUE(pumpUntil([&] { return gate->reached.load(); }));
    w.grab("scanning");
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !model.activeScan(); }));
    // With no scan active, the row is found through lists() instead of scanningList().
    const QModelIndex done = sidebar.sidebarModel().listIndex(model.lists()[0].id);
    EXPECT_FALSE(done.data(SidebarModel::SpinnerRole).toBool());
}

// Runs the field through each way of ending and compares the full sequence of reports. True
// commits and false drops the edit, so a second report would give two entries, such as {true,
// true}, and fail.
TEST(RenameField, ReportsExactlyOnce) {
    struct Row {
        const char* name;
        QString text;
        int key;  // 0: focus leaves
        std::vector<bool> reports;
    };
    const std::vector<Row> rows = {
        {"Return with a name", "Trip", Qt::Key_Return, {true}},
        {"Return when blank", "  ", Qt::Key_Return, {false}},
        {"Escape", "Trip", Qt::Key_Escape, {false}},
        {"clicking elsewhere", "Trip", 0, {true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        std::vector<bool> reports;
        auto* field = new RenameField(
            row.text, [&](bool commit) { reports.push_back(commit); }, &window);
        auto* other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        window.activateWindow();
        field->setFocus();
        pumpFor(std::chrono::milliseconds(10));
        // With key 0 nothing is pressed, and the one report has to come from the focus leaving
        // below.
        if (row.key) QTest::keyClick(field, Qt::Key(row.key));
        // Then the focus leaves as the field goes: no second report.
        other->setFocus();
        field->clearFocus();
        // Sent directly so that the field sees a focus loss even if the window never became
        // active. sendEvent delivers at once, so the reports are complete when compared.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(field, &out);
        EXPECT_EQ(reports, row.reports);
    }
}

TEST(NameSheet, BlankNamesCannotBeConfirmedAndNamesGoOutUntrimmed) {
    // A value is a confirmed name; an empty optional means the sheet was cancelled.
    std::vector<std::optional<std::string>> answers;
    NameRequest request{"Rename Folder", "Name", "Photos", "Rename"};
    auto* sheet = new NameSheet(nullptr, request,
                                [&](std::optional<std::string> name) { answers.push_back(name); });
    // The sheet has no parent to delete it, so closing it does.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    EXPECT_EQ(sheet->field()->text(), "Photos");
    EXPECT_EQ(sheet->field()->width(), 260);
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    // Empty, spaces and line breaks all count as blank: the button is disabled and Return gives no
    // answer either.
    for (const char* blank : {"", "   ", "\n\n"}) {
        sheet->field()->setText(QString::fromUtf8(blank));
        EXPECT_FALSE(sheet->confirmButton()->isEnabled()) << blank;
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        EXPECT_TRUE(answers.empty());
    }
    // Saving an image fails if its folder doesn't exist, so the folder is made first.
    QDir().mkpath(KEL_GRAB_DIR);
    sheet->field()->setText(" Photos 2 ");
    EXPECT_TRUE(sheet->grab().save(QString("%1/sidebar-name-sheet.png").arg(KEL_GRAB_DIR)));
    // Closing may delete the sheet, and QPointer turns null when that happens, so the last check
    // can't touch a dead object.
    QPointer<NameSheet> alive(sheet);
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    ASSERT_EQ(answers.size(), 1u);
    // The outer spaces are kept here, unlike in the inline rename, which trims them.
    EXPECT_EQ(answers[0], " Photos 2 ");
    pumpFor(std::chrono::milliseconds(10));
    EXPECT_TRUE(!alive || !alive->isVisible());

    // Cleared so that the count below is that of the second sheet alone.
    answers.clear();
    auto* second = new NameSheet(nullptr, request,
                                 [&](std::optional<std::string> name) { answers.push_back(name); });
    second->setAttribute(Qt::WA_DeleteOnClose);
    second->show();
    QTest::keyClick(second->field(), Qt::Key_Escape);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0]);
}

}  // namespace
}  // namespace kel
