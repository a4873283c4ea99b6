// Reloads on the model's pool: what waits for one runs once a read at least
// as new is taken, in the order asked, on a later turn of the event loop;
// and a scan's start and end read the lists there, never on the main
// thread, where thousands of lists would hold up the window.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <string>
#include <vector>

#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"
#include "testing/TempTree.h"

namespace kel {
namespace {

using namespace kel::testing;
using namespace std::chrono_literals;

struct ReloadFixture {
    TemporaryFolder folder;
    FakeServices fakes;
    std::shared_ptr<std::atomic<int>> mainThreadReads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> poolReads = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<AppModel> model;

    AppModel& make() {
        AppServices s = fakes.make(folder.file("Library.sqlite"));
        s.scans.access = std::make_shared<FakeAccess>();
        s.scans.activity = std::make_shared<FakeActivity>();
        QThread* mainThread = QCoreApplication::instance()->thread();
        s.readLists = [main = mainThreadReads, pool = poolReads, mainThread](FileStore& store) {
            ++*(QThread::currentThread() == mainThread ? main : pool);
            return store.lists();
        };
        model = readyModel(std::move(s));
        *mainThreadReads = 0;
        *poolReads = 0;
        return *model;
    }
    void writeOne(double created) {
        ListSpec spec;
        spec.roots = {{"/data/lists", true}};
        spec.created = created;
        writeList(model->store(), spec);
    }
};

TEST(BackgroundReload, WhatWaitsRunsInOrderOnceANewerReadIsTaken) {
    ReloadFixture f;
    AppModel& model = f.make();
    std::vector<std::string> ran;
    auto note = [&](const std::string& name) {
        return [&ran, &model, name] {
            ran.push_back(name + " saw " + std::to_string(model.lists().size()));
        };
    };
    f.writeOne(100);
    model.reloadListsInBackground(note("first"));
    f.writeOne(200);
    // The first read gives way to the second, begun after the second list.
    model.reloadListsInBackground(note("second"));
    ASSERT_TRUE(pumpUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first saw 2", "second saw 2"}));

    // A reload on the main thread is newer still: it takes the lists, and
    // what waited runs on a later turn, never inside the reload's caller.
    model.reloadListsInBackground(note("third"));
    f.writeOne(300);
    model.reloadLists();
    EXPECT_EQ(ran.size(), 2u);
    ASSERT_TRUE(pumpUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran.back(), "third saw 3");
    model.jobs().waitForDone();
    pumpFor(20ms);
    EXPECT_EQ(model.lists().size(), 3u);
    EXPECT_EQ(ran.size(), 3u) << "each runs once";
    EXPECT_EQ(*f.poolReads, 3);
    EXPECT_EQ(*f.mainThreadReads, 1);
}

TEST(BackgroundReload, NothingWaitingRunsOnceTheModelIsGone) {
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken);
        ReloadFixture f;
        f.make();
        bool ran = false;
        f.model->reloadListsInBackground([&] { ran = true; });
        // Taken: released to a later turn that comes after the model.
        if (taken) f.model->reloadLists();
        f.model.reset();
        pumpFor(50ms);
        EXPECT_FALSE(ran);
    }
}

TEST(BackgroundReload, AScanReadsTheListsOffTheMainThread) {
    TempTree tree;
    tree.dir("a");
    tree.file("a/one.txt", "1");
    tree.dir("b");
    tree.file("b/two.txt", "22");
    const std::vector<std::vector<FilePath>> starts = {{tree.path("a"), tree.path("b")},
                                                       {tree.path("a")}};
    for (const std::vector<FilePath>& roots : starts) {
        SCOPED_TRACE(roots.size());
        ReloadFixture f;
        AppModel& model = f.make();
        for (double created : {100.0, 200.0, 300.0}) f.writeOne(created);
        model.reloadListsInBackground();
        ASSERT_TRUE(pumpUntil([&] { return model.lists().size() == 3; }));

        model.startScan(roots);
        ASSERT_TRUE(model.activeScan());
        std::optional<KelvaneInfo> whenMade;
        std::optional<SidebarItem> selectedWhenMade;
        model.whenScanListMade([&](ListID list) {
            whenMade = model.listInfo(list);
            selectedWhenMade = model.sidebarSelection();
        });
        const ListID list = scanningList(model);
        ASSERT_NE(list, ListID(0));
        ASSERT_TRUE(whenMade) << "in the lists when the calls waiting for it run";
        const std::optional<TrackedFolderID> folder = whenMade->trackedFolderID;
        EXPECT_EQ(folder.has_value(), roots.size() == 1);
        EXPECT_EQ(selectedWhenMade,
                  folder ? SidebarItem::folder(*folder) : SidebarItem::list(list));

        ASSERT_TRUE(pumpUntil([&] { return !model.activeScan(); }));
        ASSERT_TRUE(model.listInfo(list));
        EXPECT_EQ(model.listInfo(list)->state, KelvaneInfo::State::finished)
            << "read again before the scan ends";
        EXPECT_EQ(model.lists().size(), 4u);
        EXPECT_FALSE(model.runningScan());
        EXPECT_EQ(*f.mainThreadReads, 0);
        EXPECT_GE(*f.poolReads, 2) << "the start's and the end's";
    }
}

}  // namespace
}  // namespace kel
