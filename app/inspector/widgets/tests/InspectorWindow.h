// The main window with the inspector column, for the inspector's widget
// tests: the pane the program makes (with fake prompts and desktop), lists
// written from records and opened, selection by record number, and grabs at
// the first and the minimum window size into the build folder.
#pragma once

#include <QDir>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "app/inspector/widgets/InspectorSection.h"
#include "app/inspector/widgets/InspectorView.h"
#include "app/window/tests/support/FakePrompts.h"
#include "app/window/tests/support/WindowHarness.h"
#include "app/window/widgets/ContentView.h"
#include "testing/StoreTestSupport.h"
#include "testing/qt/WindowGrabs.h"

namespace kel::testing {

// The main window with the inspector column shown, made with the pane the
// program makes (fake prompts and desktop; `work` may hold measurements).
struct InspectorWindow {
    WindowFixture fixture;
    FakePrompts prompts;
    FakeDesktop desktop;
    InspectorModel::Work work = InspectorModel::Work::standard();
    std::unique_ptr<QWidget> main;
    ContentView* content = nullptr;

    void make() {
        fixture.make();
        WindowViews views;
        views.inspector = [this](AppModel& app, ListViewModel* list, QWidget* parent) {
            return new InspectorView(app, list, prompts, desktop, work, parent);
        };
        main = std::make_unique<QWidget>();
        main->setObjectName("main");
        auto* fill = new QVBoxLayout(main.get());
        fill->setContentsMargins(0, 0, 0, 0);
        content = new ContentView(*fixture.model, prompts, desktop, std::move(views), main.get());
        fill->addWidget(content);
        content->setInspectorShown(true);
        main->resize(1240, 780);
        main->show();
        pumpFor(std::chrono::milliseconds(20));
    }
    ~InspectorWindow() {
        main.reset();
        ListViewModel::backgroundPool().waitForDone();
    }
    AppModel& app() { return *fixture.model; }
    InspectorView* view() { return qobject_cast<InspectorView*>(content->inspector()); }

    // A finished list of `records` opened in the window.
    ListViewModel& open(const std::vector<FileRecord>& records, const std::string& root,
                        bool folderSizes = false) {
        ScanProfile profile;
        profile.name = "Default";
        profile.calculateFolderSizes = folderSizes;
        auto writer = app().store()->lists().makeListWriter("Photos", profile, {FilePath(root)},
                                                            std::nullopt, "test", TimePoint::now());
        writer->appendBatch(records);
        const ListID id = writer->listID();
        writer->finish();
        app().reloadLists();
        app().setSidebarSelection(SidebarItem::list(id));
        ListViewModel* list = app().openList();
        pumpUntil([list] { return list->totals().has_value() && !list->isRefreshing(); });
        return *list;
    }
    void select(ListViewModel& list, std::vector<int64_t> records) {
        ListViewModel::RowSet rows;
        for (int64_t r : records) rows.insert(RowID(list.listID(), uint32_t(r)));
        list.setSelection(rows);
    }
    bool waitFor(InspectorView::Page page) {
        return pumpUntil([this, page] { return view()->page() == page; });
    }

    // Both sizes, as NAME-1240x780.png and NAME-900x560.png.
    void grab(const std::string& name) { grabAtBothSizes(*main, name); }
};

template <class T>
std::vector<T*> all(QWidget* root) {
    const QList<T*> found = root->findChildren<T*>();
    return std::vector<T*>(found.begin(), found.end());
}

inline QStringList sectionTitles(QWidget* root) {
    QStringList titles;
    for (InspectorSection* section : all<InspectorSection>(root)) titles << section->title();
    return titles;
}

inline FileRecord photo(int64_t id, const std::string& path, const std::string& root) {
    FileRecord r = fileRecord(id, path, root, 2'345'678, FileKind::image);
    r.setValue(ColumnID::kind, CellValue::text("JPEG image"));
    r.setValue(ColumnID::date, CellValue::date(TimePoint::fromReferenceSeconds(780000000)));
    r.setValue(ColumnID::pixelWidth, CellValue::integer(4032));
    r.setValue(ColumnID::pixelHeight, CellValue::integer(3024));
    r.setValue(ColumnID::cameraMake, CellValue::text("Kelvane Optics"));
    r.setValue(ColumnID::cameraModelName, CellValue::text("Field 7"));
    r.setValue(ColumnID::md5, CellValue::text("9e107d9d372bb6826bd81d3542a419d6"));
    return r;
}

}  // namespace kel::testing
