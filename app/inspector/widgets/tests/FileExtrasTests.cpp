// The file inspector's preview, location and history: a photo taken at the
// Eiffel Tower in a folder scanned three times, and a text file; "Preview"
// hands over to the list's preview panel. Grabbed at the first and the
// minimum window size into the build folder.
#include <gtest/gtest.h>

#include <QImageWriter>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "app/inspector/PreviewAccess.h"
#include "app/inspector/widgets/FileHistoryView.h"
#include "app/inspector/widgets/FileInspector.h"
#include "app/inspector/widgets/LocationMap.h"
#include "app/inspector/widgets/tests/InspectorWindow.h"
#include "app/table/widgets/FilePreview.h"
#include "app/table/widgets/PreviewPanel.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;

// A scan of `root` as the tracked folder's next scan.
ListID writeScan(AppModel& app, TrackedFolderID tracked, const std::string& root,
                 const std::vector<FileRecord>& records, double created) {
    auto writer = app.store()->lists().makeListWriter("Trip", profileNamed("Default"),
                                                      {FilePath(root)}, std::nullopt, "test",
                                                      TimePoint::fromReferenceSeconds(created));
    writer->appendBatch(records);
    const ListID list = writer->listID();
    writer->finish();
    app.store()->performWrite([&](db::Connection& c) {
        c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", tracked.rawValue,
              list.rawValue);
    });
    return list;
}

TEST(FileExtras, APhotoWithItsPlaceHistoryAndPreview) {
    TempTree tree;
    const std::string root = tree.root().bytes();
    // Wider than the preview area: it fills the width, its proportions kept.
    QImage picture(1200, 600, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    {
        QPainter painter(&picture);
        painter.setBrush(QColor(250, 200, 60));
        painter.drawEllipse(QPoint(600, 300), 200, 200);
    }
    ASSERT_TRUE(QImageWriter(QString::fromStdString(root + "/tower.jpg"), "jpeg").write(picture));
    tree.file("notes.txt", "Day one: the tower.\n");

    InspectorWindow w;
    w.make();
    AppModel& app = w.app();
    const TrackedFolderID tracked = insertFolder(app.store(), root, "Trip");
    auto tower = [&](int64_t size) {
        FileRecord r = photo(1, root + "/tower.jpg", root);
        r.setValue(ColumnID::size, CellValue::integer(size));
        r.setValue(ColumnID::latitude, CellValue::real(48.858370));
        r.setValue(ColumnID::longitude, CellValue::real(2.294481));
        return r;
    };
    const FileRecord notes = fileRecord(2, root + "/notes.txt", root, 20, FileKind::text);
    const ListID first = writeScan(app, tracked, root, {folderRecord(0, root, root), notes}, 100);
    const ListID second =
        writeScan(app, tracked, root, {folderRecord(0, root, root), tower(2000), notes}, 200);
    const ListID third =
        writeScan(app, tracked, root, {folderRecord(0, root, root), tower(3000), notes}, 300);
    (void)first;
    app.reloadLists();
    app.setSidebarSelection(SidebarItem::folder(tracked));
    ListViewModel* list = app.openList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->listID(), third);
    w.select(*list, {1});
    ASSERT_TRUE(w.waitFor(InspectorView::Page::file));
    FileInspector* file = w.view()->fileInspector();
    ASSERT_TRUE(pumpUntil([&] { return file->findChild<FileHistoryView*>() != nullptr; }));

    // History: newest first, the first scan without the file disabled.
    const std::vector<HistoryRow*>& rows = file->findChild<FileHistoryView*>()->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->symbol(), "pencil.circle");
    EXPECT_TRUE(rows[0]->isCurrent());
    EXPECT_TRUE(rows[0]->detail().contains("(+"));
    EXPECT_TRUE(rows[0]->detail().endsWith("modified"));
    EXPECT_EQ(rows[1]->symbol(), "plus.circle");
    EXPECT_TRUE(rows[1]->detail().endsWith("added"));
    EXPECT_EQ(rows[2]->detail(), "Not in this scan");
    EXPECT_FALSE(rows[2]->isEnabled());
    EXPECT_EQ(rows[2]->toolTip(), "Not in this scan");
    EXPECT_EQ(rows[1]->toolTip(), "Show the file in this scan");

    // Location, without any map service.
    LocationMap* map = file->findChild<LocationMap*>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mapArea()->accessibleName(), "Map of 48.85837, 2.29448");
    EXPECT_EQ(map->findChild<QLabel*>("coordinates")->text(), "48.85837, 2.29448");
    QTest::mouseClick(map->openButton(), Qt::LeftButton);
    EXPECT_EQ(
        w.desktop.calls.back(),
        "open link https://www.openstreetmap.org/?mlat=48.85837&mlon=2.294481#map=16/48.85837/"
        "2.294481");

    // The preview shows the photo and holds access while it is shown.
    EXPECT_EQ(file->preview()->accessibleName(), "Preview of tower.jpg");
    ASSERT_TRUE(pumpUntil([&] { return !file->preview()->isLoading(); }));
    EXPECT_EQ(file->preview()->content().kind, PreviewContent::Kind::image);
    EXPECT_EQ(file->previewAccess().shown(), FilePath(root + "/tower.jpg"));
    w.grab("inspector-photo");

    // The text file previews as text.
    w.select(*list, {2});
    ASSERT_TRUE(pumpUntil([&] {
        return file->preview()->file() == FilePath(root + "/notes.txt") &&
               !file->preview()->isLoading();
    }));
    EXPECT_EQ(file->preview()->content().kind, PreviewContent::Kind::text);
    EXPECT_EQ(file->previewAccess().shown(), FilePath(root + "/notes.txt"));
    w.grab("inspector-text");

    // Back to the photo; clicking the middle row opens that scan with the
    // photo the only selected row.
    w.select(*list, {1});
    ASSERT_TRUE(pumpUntil([&] {
        const auto* details = std::get_if<FileDetails>(&w.view()->model().content());
        auto* history = w.view()->fileInspector()->findChild<FileHistoryView*>();
        return details && details->rowID == RowID(third, 1) && history &&
               history->rows().size() == 3 && history->rows()[0]->symbol() == "pencil.circle";
    }));
    QTest::mouseClick(w.view()->fileInspector()->findChild<FileHistoryView*>()->rows()[1],
                      Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return app.openList() && app.openList()->listID() == second; }));
    EXPECT_EQ(app.sidebarSelection(), SidebarItem::list(second));
    EXPECT_EQ(app.openList()->selection(), (ListViewModel::RowSet{RowID(second, 1)}));

    // Something other than a file stops the preview's access.
    app.openList()->setSelection({});
    ASSERT_TRUE(w.waitFor(InspectorView::Page::empty));
    EXPECT_FALSE(w.view()->fileInspector()->previewAccess().shown().has_value());
}

TEST(FileExtras, PreviewFocusesTheLiveViewAndTogglesThePanel) {
    TempTree tree;
    InspectorWindow w;
    w.make();
    ListViewModel& list =
        w.open({fileRecord(0, tree.root().bytes() + "/a.txt", tree.root().bytes(), 1)},
               tree.root().bytes());
    w.select(list, {0});
    ASSERT_TRUE(w.waitFor(InspectorView::Page::file));
    QPushButton* preview = w.view()->fileInspector()->findChild<QPushButton*>("preview");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->toolTip(), "Preview the selection (Space)");
    PreviewPanelHooks& hooks = PreviewPanelHooks::shared();
    int toggles = 0;
    auto* gallery = new QLineEdit(w.main.get());
    gallery->show();
    hooks.gallery = {gallery, [&toggles] { ++toggles; }};
    // The gallery alone: its toggle, the focus stays.
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_NE(w.main->focusWidget(), gallery);
    // The table takes the focus first, and its toggle runs.
    auto* table = new QLineEdit(w.main.get());
    table->show();
    int tableToggles = 0;
    hooks.table = {table, [&tableToggles] { ++tableToggles; }};
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(tableToggles, 1);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(w.main->focusWidget(), table);
    // A view that went away takes its toggle with it.
    delete table;
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_EQ(tableToggles, 1);
    EXPECT_EQ(toggles, 2);
    hooks = PreviewPanelHooks();
}

}  // namespace
}  // namespace kel
