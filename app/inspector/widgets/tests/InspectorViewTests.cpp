// The inspector pane in the main window as a user meets it: the empty
// states, a file with its copies and metadata, a folder with its three
// "On disk" states, a multiple selection (its count first while a slow
// count runs); the actions Open (on a file gone
// since the scan), a copy's click and "Show in List". Grabbed at the first
// and the minimum window size into the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSemaphore>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <map>
#include <set>

#include "app/inspector/InspectorLoads.h"
#include "app/inspector/widgets/ClampedLabel.h"
#include "app/inspector/widgets/CopyButton.h"
#include "app/inspector/widgets/FileInspector.h"
#include "app/inspector/widgets/FolderInspector.h"
#include "app/inspector/widgets/InspectorSection.h"
#include "app/inspector/widgets/InspectorView.h"
#include "app/inspector/widgets/MultipleInspector.h"
#include "app/inspector/widgets/tests/InspectorWindow.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/ContentView.h"
#include "app/window/widgets/tests/support/DarkPalette.h"
#include "testing/StoreTestSupport.h"
#include "testing/TempTree.h"
#include "testing/qt/FontSizes.h"

namespace kel {
namespace {

using namespace kel::testing;
using Window = InspectorWindow;

// A name or path is shown in the lines it is laid out in, the last cut with
// "…", and the label stands as tall as those lines drawn in the fonts they
// use: a line with CJK in it is set in a fallback font, and sized by the
// label's own font its underscores would fall below the label's edge.
TEST(ClampedLabel, ShowsItsLaidOutLinesAndStandsAsTallAsTheyAreDrawn) {
    const QString cjk = QStringLiteral("IMG_0001 (2) \u5199\u771f_\u6771\u4eac.jpg");
    ClampedLabel name(3);
    name.setFullText(cjk);
    name.resize(300, name.heightForWidth(300));
    name.show();
    QApplication::processEvents();
    QTextLayout layout(cjk, name.font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(300);
    layout.endLayout();
    EXPECT_GE(name.heightForWidth(300), int(std::ceil(line.height())));
    EXPECT_EQ(name.text(), cjk);
    EXPECT_FALSE(name.isClamped());

    // A long path: three lines, each within the width, the last ending in
    // "…" and the whole path in the tool tip.
    const QString path = QStringLiteral(
        "/tmp/kel-look-oOouEB/Photos/libstdc++_compiled_archive_version_12_and_more_of_it/"
        "libstdc++_compiled_archive_version_12.a");
    ClampedLabel value(3);
    value.setFullText(path);
    value.resize(170, 100);
    value.show();
    QApplication::processEvents();
    const QStringList lines = value.text().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 3);
    const QFontMetrics metrics(value.font());
    for (const QString& shown : lines)
        EXPECT_LE(metrics.horizontalAdvance(shown), value.contentsRect().width())
            << shown.toStdString();
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    EXPECT_TRUE(value.isClamped());
    EXPECT_EQ(value.toolTip(), path);
}

TEST(InspectorView, EmptyStatesSayWhetherAListIsOpen) {
    Window w;
    w.make();
    ASSERT_NE(w.view(), nullptr);
    EXPECT_EQ(w.view()->page(), InspectorView::Page::empty);
    EXPECT_EQ(w.view()->emptyDescription()->text(), "Scan a folder to see its files here.");
    w.grab("inspector-empty-no-list");
    w.open({fileRecord(0, "/data/a.txt", "/data", 10)}, "/data");
    EXPECT_EQ(w.view()->page(), InspectorView::Page::empty);
    EXPECT_EQ(w.view()->emptyDescription()->text(), "Select a file or folder to see its details.");
    w.grab("inspector-empty");
}

TEST(InspectorView, AFileShowsItsDetailsCopiesAndOpensOnlyWhatExists) {
    TempTree tree;
    const std::string root = tree.root().bytes();
    tree.dir("Trips");
    tree.dir("Trips/Paris");
    tree.dir("Backup");
    tree.file("Trips/Paris/tower.jpg", "jpeg");
    tree.file("Backup/tower.jpg", "jpeg");
    FileRecord issues = photo(4, root + "/Gone/late.mov", root);
    issues.issues = RecordIssues{RecordIssues::kMediaTimedOut | RecordIssues::kMetadataTimedOut};
    Window w;
    w.make();
    ListViewModel& list = w.open({photo(1, root + "/Trips/Paris/tower.jpg", root),
                                  photo(2, root + "/Backup/tower.jpg", root),
                                  photo(3, root + "/Old/tower copy.jpg", root), issues},
                                 root);
    std::map<RowID, std::optional<int64_t>> groups;
    for (int64_t r : {1, 2, 3}) groups[RowID(list.listID(), uint32_t(r))] = 7;
    w.app().store()->views().storeDuplicateGroups(groups);

    w.select(list, {1});
    ASSERT_TRUE(w.waitFor(InspectorView::Page::file));
    FileInspector* file = w.view()->fileInspector();
    // The copies are read after the file and filled in.
    ASSERT_TRUE(pumpUntil([&] { return !file->details()->copiesPending; }));
    EXPECT_EQ(file->findChild<ClampedLabel*>("name")->fullText(), "tower.jpg");
    EXPECT_TRUE(file->findChild<QLabel*>("subtitle")->text().startsWith("JPEG image, "));
    EXPECT_EQ(file->findChild<QLabel*>("copiesText")->text(),
              "2 other copies with the same contents.");
    const QStringList titles = sectionTitles(file);
    EXPECT_TRUE(titles.contains("Duplicates"));
    EXPECT_TRUE(titles.contains("General"));
    EXPECT_TRUE(titles.contains("Camera"));
    EXPECT_TRUE(titles.contains("Checksums"));
    EXPECT_FALSE(titles.contains("History"));
    std::vector<CopyButton*> copies = all<CopyButton>(file);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->place(), "Backup/tower.jpg");
    EXPECT_EQ(copies[1]->place(), "Old/tower copy.jpg");
    w.grab("inspector-file");

    // Open and Reveal reach the desktop for a file that is there.
    QTest::mouseClick(file->findChild<QPushButton*>("open"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !w.desktop.calls.empty(); }));
    EXPECT_EQ(w.desktop.calls[0], "open " + root + "/Trips/Paris/tower.jpg");

    // Clicking a copy selects it alone, and the inspector follows.
    QTest::mouseClick(copies[0], Qt::LeftButton);
    EXPECT_EQ(list.selection(), (ListViewModel::RowSet{RowID(list.listID(), 2)}));
    ASSERT_TRUE(pumpUntil([&] {
        const auto* details = std::get_if<FileDetails>(&w.view()->model().content());
        return details && details->rowID == RowID(list.listID(), 2);
    }));

    // A file gone since the scan: one alert, no desktop call.
    w.select(list, {3});
    ASSERT_TRUE(pumpUntil([&] {
        const auto* details = std::get_if<FileDetails>(&w.view()->model().content());
        return details && details->rowID == RowID(list.listID(), 3);
    }));
    w.desktop.calls.clear();
    QTest::mouseClick(w.view()->fileInspector()->findChild<QPushButton*>("open"), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !w.prompts.alerts.empty(); }));
    EXPECT_EQ(w.prompts.alerts[0].message, "\u201ctower copy.jpg\u201d can\u2019t be found.");
    EXPECT_TRUE(w.desktop.calls.empty());

    // Both skipped-detail notes in one label.
    w.select(list, {4});
    ASSERT_TRUE(pumpUntil(
        [&] { return w.view()->fileInspector()->findChild<QLabel*>("issuesText") != nullptr; }));
    EXPECT_EQ(w.view()->fileInspector()->findChild<QLabel*>("issuesText")->text().toStdString(),
              RecordIssues{3}.explanation());
    w.grab("inspector-file-issues");
}

TEST(InspectorView, AFolderInItsThreeOnDiskStates) {
    TempTree tree;
    const std::string root = tree.root().bytes();
    tree.dir("Album");
    tree.file("Album/one.jpg", std::string(2000, 'a'));
    tree.file("Album/two.png", std::string(500, 'b'));
    tree.file("Album/notes.txt", "n");
    std::vector<FileRecord> records{folderRecord(0, root + "/Album", root)};
    records[0].setValue(ColumnID::size, CellValue::integer(2501));
    records[0].setValue(ColumnID::folderFilesCount, CellValue::integer(3));
    records.push_back(photo(1, root + "/Album/one.jpg", root));
    records.push_back(fileRecord(2, root + "/Album/two.png", root, 500, FileKind::image));
    records.push_back(fileRecord(3, root + "/Album/notes.txt", root, 1, FileKind::text));
    records.push_back(fileRecord(4, root + "/Album/Sub/deep.pdf", root, 1234567, FileKind::pdf));

    // Known: the scan calculated folder sizes.
    {
        Window w;
        w.make();
        ListViewModel& list = w.open(records, root, true);
        w.select(list, {0});
        ASSERT_TRUE(w.waitFor(InspectorView::Page::folder));
        FolderInspector* folder = w.view()->folderInspector();
        const QStringList titles = sectionTitles(folder);
        EXPECT_EQ(titles, (QStringList{"Listed", "On disk", "Kinds", "Largest items", "Modified"}));
        EXPECT_EQ(folder->findChild<QPushButton*>("calculate"), nullptr);
        EXPECT_EQ(folder->findChild<QPushButton*>("showInList")->toolTip(),
                  "Show only the files in this folder");
        w.grab("inspector-folder-known");
        // "Show in List" scopes the list in the list layout.
        list.setLayout(ListViewModel::Layout::gallery);
        QTest::mouseClick(folder->findChild<QPushButton*>("showInList"), Qt::LeftButton);
        EXPECT_EQ(list.scope(), w.view()->folderInspector()->details()->folder.id);
        EXPECT_EQ(list.layout(), ListViewModel::Layout::list);
    }
    // Unmeasured, then measuring (held), then measured.
    QSemaphore release(0);
    Window w;
    w.work.measure = [&release](const FilePath& path, const CancellationToken& stop) {
        while (!release.tryAcquire(1, 5))
            if (stop.isCancelled()) throw CancellationError();
        return measureFolderOnDisk(path, stop);
    };
    w.make();
    ListViewModel& list = w.open(records, root, false);
    w.select(list, {0});
    ASSERT_TRUE(w.waitFor(InspectorView::Page::folder));
    QPushButton* calculate = w.view()->folderInspector()->findChild<QPushButton*>("calculate");
    ASSERT_NE(calculate, nullptr);
    w.grab("inspector-folder-unmeasured");
    QTest::mouseClick(calculate, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil(
        [&] { return w.view()->folderInspector()->findChild<QProgressBar*>("measuring"); }));
    w.grab("inspector-folder-measuring");
    release.release();
    ASSERT_TRUE(pumpUntil([&] { return !w.view()->model().calculatingSize(); }));
    ASSERT_TRUE(pumpUntil([&] {
        const auto* details = std::get_if<FolderDetails>(&w.view()->model().content());
        return details && details->onDisk;
    }));
    EXPECT_EQ(std::get<FolderDetails>(w.view()->model().content()).onDisk->files, 3);
    EXPECT_EQ(w.view()->folderInspector()->findChild<QPushButton*>("calculate"), nullptr);
}

// The left edges of the values of every titled group shown under `pane`
// (in its coordinates), and the right edges of their titles.
struct GridEdges {
    std::set<int> values;
    std::set<int> titlesRight;
    int groups = 0;
};
GridEdges inspectorGridEdges(QWidget* pane) {
    GridEdges edges;
    for (QWidget* grid : pane->findChildren<QWidget*>("grid")) {
        if (!grid->isVisibleTo(pane)) continue;
        ++edges.groups;
        for (QWidget* value : grid->findChildren<QWidget*>("value", Qt::FindDirectChildrenOnly))
            edges.values.insert(value->mapTo(pane, QPoint(0, 0)).x());
        for (QLabel* title : grid->findChildren<QLabel*>("title", Qt::FindDirectChildrenOnly))
            edges.titlesRight.insert(title->mapTo(pane, QPoint(title->width(), 0)).x());
    }
    return edges;
}

// A file's groups (General, Image, Camera, Checksums) and a folder's
// (Listed, On disk, Modified) each share one title column: every value
// starts at one edge and every title ends at one, with the desktop's font
// and a 12-pt one, light and dark.
TEST(InspectorView, AllGroupsShareOneTitleColumn) {
    TempTree tree;
    const std::string root = tree.root().bytes();
    tree.dir("Album");
    tree.file("Album/one.jpg", std::string(2000, 'a'));
    std::vector<FileRecord> records{folderRecord(0, root + "/Album", root)};
    records[0].setValue(ColumnID::size, CellValue::integer(2000));
    records[0].setValue(ColumnID::folderFilesCount, CellValue::integer(1));
    records.push_back(photo(1, root + "/Album/one.jpg", root));
    const QPalette light = QApplication::palette();
    const QFont desktopFont = QApplication::font();
    QFont larger = desktopFont;
    larger.setPointSize(12);
    for (const auto& [fontName, font] : {std::pair{"", desktopFont}, std::pair{"-12pt", larger}})
        for (const auto& [tone, palette] :
             {std::pair{"light", light}, std::pair{"dark", darkTestPalette()}}) {
            QApplication::setFont(font);
            QApplication::setPalette(palette);
            const std::string where = std::string(tone) + fontName;
            Window w;
            w.make();
            ListViewModel& list = w.open(records, root, true);
            w.select(list, {1});
            ASSERT_TRUE(w.waitFor(InspectorView::Page::file)) << where;
            FileInspector* file = w.view()->fileInspector();
            pumpFor(std::chrono::milliseconds(30));
            const GridEdges fileEdges = inspectorGridEdges(file);
            EXPECT_GE(fileEdges.groups, 3) << where;
            EXPECT_EQ(fileEdges.values.size(), 1u) << where;
            EXPECT_EQ(fileEdges.titlesRight.size(), 1u) << where;
            w.grab("inspector-one-column-file-" + where);
            w.select(list, {0});
            ASSERT_TRUE(w.waitFor(InspectorView::Page::folder)) << where;
            FolderInspector* folder = w.view()->folderInspector();
            pumpFor(std::chrono::milliseconds(30));
            const GridEdges folderEdges = inspectorGridEdges(folder);
            EXPECT_GE(folderEdges.groups, 3) << where;
            EXPECT_EQ(folderEdges.values.size(), 1u) << where;
            EXPECT_EQ(folderEdges.titlesRight.size(), 1u) << where;
            w.grab("inspector-one-column-folder-" + where);
        }
    QApplication::setFont(desktopFont);
    QApplication::setPalette(light);
}

// A file with a long name in a 900-wide window, in the desktop's and a
// 12-point font: the pane is as wide as its content needs (the buttons, the
// name under the icon), so nothing of it runs past the pane's edge.
TEST(InspectorView, ALargerFontWidensThePaneInsteadOfCuttingIt) {
    TempTree tree;
    const std::string root = tree.root().bytes();
    const std::string name = "libstdc++_compiled_archive_version_12.a";
    tree.file(name, std::string(4096, 'x'));
    FileRecord record = photo(1, root + "/" + name, root);
    for (double points : testing::fontSizesToCheck()) {
        SCOPED_TRACE(points);
        testing::ApplicationFontSize fontSize(points);
        Window w;
        w.make();
        ListViewModel& list = w.open({record}, root);
        w.select(list, {1});
        ASSERT_TRUE(w.waitFor(InspectorView::Page::file));
        w.main->resize(900, 560);
        pumpFor(std::chrono::milliseconds(100));
        FileInspector* file = w.view()->fileInspector();
        auto* scroll = qobject_cast<QScrollArea*>(file->parentWidget()->parentWidget());
        ASSERT_NE(scroll, nullptr);
        EXPECT_LE(file->width(), scroll->viewport()->width());
        for (QPushButton* button : file->findChildren<QPushButton*>()) {
            if (!button->isVisible()) continue;
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_GE(button->width(), button->sizeHint().width());
            EXPECT_LE(button->mapTo(scroll->viewport(), QPoint(button->width(), 0)).x(),
                      scroll->viewport()->width());
        }
        QWidget* column = w.content->inspector()->parentWidget();
        EXPECT_GE(column->width(), column->minimumSizeHint().width());
        EXPECT_GE(column->width(), ContentView::kInspectorMin);
        QDir().mkpath(KEL_GRAB_DIR);
        w.main->grab().save(
            QString("%1/inspector-long-name-%2pt-900x560.png").arg(KEL_GRAB_DIR).arg(points));
    }
}

TEST(InspectorView, SeveralItemsShowTheirSums) {
    Window w;
    w.make();
    ListViewModel& list = w.open(
        {folderRecord(0, "/data/Docs", "/data"), fileRecord(1, "/data/Docs/a.txt", "/data", 1500),
         fileRecord(2, "/data/b.txt", "/data", 2500)},
        "/data");
    w.select(list, {1, 2});
    ASSERT_TRUE(w.waitFor(InspectorView::Page::multiple));
    MultipleInspector* multiple = w.view()->multipleInspector();
    // The count shows at once, the totals when they are counted.
    ASSERT_TRUE(pumpUntil([&] { return !multiple->summaryLabel()->text().isEmpty(); }));
    EXPECT_EQ(multiple->countLabel()->text(), "2 items selected");
    EXPECT_EQ(multiple->summaryLabel()->text(), "2 files");
    w.grab("inspector-multiple");
    w.select(list, {0, 2});
    ASSERT_TRUE(pumpUntil([&] { return multiple->summaryLabel()->text() == "1 file, 1 folder"; }));
    // Closing the inspector and opening it again starts from the list.
    w.content->setInspectorShown(false);
    w.content->setInspectorShown(true);
    ASSERT_TRUE(w.waitFor(InspectorView::Page::multiple));
}

TEST(InspectorView, ASlowCountShowsTheNumberOfItemsFirst) {
    QSemaphore release;
    Window w;
    w.work.totals = [&release](FileStore& store, const InspectorKey& key,
                               const CancellationToken& stop) {
        while (!release.tryAcquire(1, 5)) stop.throwIfCancelled();
        return loadMultipleTotals(store, key, stop);
    };
    w.make();
    ListViewModel& list = w.open(
        {folderRecord(0, "/data/Docs", "/data"), fileRecord(1, "/data/Docs/a.txt", "/data", 1500),
         fileRecord(2, "/data/b.txt", "/data", 2500)},
        "/data");
    w.select(list, {0, 1, 2});
    ASSERT_TRUE(w.waitFor(InspectorView::Page::multiple));
    MultipleInspector* multiple = w.view()->multipleInspector();
    EXPECT_EQ(multiple->countLabel()->text(), "3 items selected");
    EXPECT_EQ(multiple->summaryLabel()->text(), "");
    EXPECT_EQ(multiple->bytesLabel()->text(), "");
    w.grab("inspector-multiple-counting");
    const int countTop = multiple->countLabel()->y();
    release.release();
    ASSERT_TRUE(pumpUntil([&] { return !multiple->summaryLabel()->text().isEmpty(); }));
    EXPECT_EQ(multiple->countLabel()->text(), "3 items selected");
    EXPECT_EQ(multiple->summaryLabel()->text(), "2 files, 1 folder");
    EXPECT_FALSE(multiple->bytesLabel()->text().isEmpty());
    // The count stays where it was when the totals come.
    testing::pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(multiple->countLabel()->y(), countTop);
}

}  // namespace
}  // namespace kel
