// A ready application model over a temporary library with scripted scan
// services, and helpers that write a list and open it, for the window's
// tests (headless, and the widget tests).
#pragma once

#include <memory>
#include <string>

#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"
#include "testing/TemporaryFolder.h"

namespace kel::testing {

struct WindowFixture {
    TemporaryFolder folder;
    FakeServices fakes;
    std::shared_ptr<FakeAccess> access = std::make_shared<FakeAccess>();
    std::shared_ptr<FakeActivity> activity = std::make_shared<FakeActivity>();
    FakeClock clock;
    std::unique_ptr<AppModel> model;

    // A model whose scans come from `scan` (the default fills 3 files).
    AppModel& make(ScriptedScan scan = {}) { return make(scan.source()); }
    // A model whose scans read the disk.
    AppModel& makeWithScanner() { return make(ScanSession::EventSource{}); }
    AppModel& make(ScanSession::EventSource source) {
        AppServices s = fakes.make(library());
        s.scans.access = access;
        s.scans.activity = activity;
        s.scans.now = clock.function();
        s.scans.eventSource = std::move(source);
        model = readyModel(std::move(s));
        return *model;
    }
    FilePath library() const { return folder.file("Library.sqlite"); }

    // A finished plain list of `files` files under /data/NAME, selected and
    // open, its first refresh done.
    ListViewModel& openList(const std::string& name = "Holiday", int files = 3,
                            double created = 800000000) {
        ListSpec spec;
        spec.roots = {ListRoot{"/data/" + name, true}};
        spec.files = files;
        spec.created = created;
        const ListID id = writeList(model->store(), spec);
        model->store()->performWrite([&](db::Connection& c) {
            c.run("UPDATE list SET name = ? WHERE id = ?", name, id.rawValue);
        });
        model->reloadLists();
        model->setSidebarSelection(SidebarItem::list(id));
        ListViewModel* list = model->openList();
        pumpUntil([list] { return list->totals().has_value() && !list->isRefreshing(); });
        return *list;
    }
};

}  // namespace kel::testing
