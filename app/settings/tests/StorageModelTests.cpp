/*
 * Drives StorageModel over a library file in a temporary folder: the rows, their measured sizes,
 * deletion and compaction. Measuring, deleting and compacting finish later, through the event
 * loop, so the tests start an action and then pump until the state they need appears. The last two
 * tests cover what holds compaction back, a running export and a running scan.
 */
#include <gtest/gtest.h>

#include "app/model/tests/support/AppHarness.h"
#include "app/model/tests/support/ScanFakes.h"
#include "app/settings/StorageModel.h"
#include "store/FileStore.h"
#include "testing/TemporaryFolder.h"

namespace kel {
namespace {

using namespace kel::testing;

// A library of two tracked folders (two scans and one scan) and a plain
// list, each with many rows so a delete frees pages.
struct StorageFixture {
    // Declared before the model and so destroyed after it: the folder still exists while the model
    // shuts down.
    TemporaryFolder library{"kelsettings"};
    FakeServices fakes;
    std::unique_ptr<AppModel> model;
    TrackedFolderID photos, music;
    ListID photosOld, photosNew, musicScan, plain;

    StorageFixture() {
        model = readyModel(fakes.make(library.file("Library.sqlite")));
        const std::shared_ptr<FileStore>& store = model->store();
        photos = insertFolder(store, "/srv/photos", "Photos");
        music = insertFolder(store, "/srv/music", "Music");
        // Writes straight to the store, past the model, which is why reloadLists() has to follow.
        // Without a folder the result is a plain list.
        auto write = [&](double created, std::optional<TrackedFolderID> folder, int64_t files,
                         const std::string& root) {
            ListSpec spec;
            spec.roots = {{root, true}};
            spec.created = created;
            spec.folder = folder;
            spec.files = files;
            return writeList(store, spec);
        };
        // The row counts make the order by size (Photos 6000, Music 2000, plain list 500) the
        // reverse of the order by name, so a test can tell which one is in force.
        photosOld = write(10, photos, 3000, "/srv/photos");
        photosNew = write(20, photos, 3000, "/srv/photos");
        musicScan = write(30, music, 2000, "/srv/music");
        plain = write(40, std::nullopt, 500, "/srv/plain");
        model->reloadLists();
        // Waits for lists and folders together, since the storage rows are built from both.
        pumpUntil([&] { return model->lists().size() == 4 && model->folders().size() == 2; });
    }
};

std::vector<std::string> ids(const std::vector<StorageRow>& rows) {
    std::vector<std::string> out;
    for (const StorageRow& row : rows) out.push_back(row.id);
    return out;
}

TEST(StorageModel, RowsFollowTheModelAndTheMeasurement) {
    StorageFixture f;
    StorageModel storage(*f.model, [](TimePoint) { return std::string("scan"); });
    // Before a measurement every size is zero: name order ("List", "Music",
    // "Photos").
    EXPECT_EQ(ids(storage.rows()),
              (std::vector<std::string>{"list." + std::to_string(f.plain.rawValue),
                                        "folder." + std::to_string(f.music.rawValue),
                                        "folder." + std::to_string(f.photos.rawValue)}));
    storage.loadInfo();
    ASSERT_TRUE(pumpUntil([&] { return storage.info().has_value(); }));
    // A price per row above zero is what turns the order from names to sizes: Photos moves from
    // last to first with its 3000 + 3000 rows.
    EXPECT_GT(storage.bytesPerRow(), 0);
    EXPECT_EQ(storage.rows().front().id, "folder." + std::to_string(f.photos.rawValue));
    EXPECT_EQ(storage.rows().front().rows, 6000);
    EXPECT_TRUE(storage.canCompact());
    EXPECT_FALSE(storage.canDelete());
}

TEST(StorageModel, DeletingAFolderAndOneOfItsScansThenCompacting) {
    StorageFixture f;
    StorageModel storage(*f.model);
    storage.loadInfo();
    ASSERT_TRUE(pumpUntil([&] { return storage.info().has_value(); }));
    // Counts the write-ahead log too, because SQLite may still hold recent writes there and the
    // main file alone would not show all the space in use.
    const int64_t before = storage.info()->fileBytes + storage.info()->walBytes;

    // The second id is a scan inside the first one's folder. The folder already covers it, so the
    // title names Photos alone and does not speak of two items.
    storage.setSelection({"folder." + std::to_string(f.photos.rawValue),
                          "list." + std::to_string(f.photosNew.rawValue)});
    EXPECT_TRUE(storage.canDelete());
    // rfind() with position 0 tests for a prefix. The amount after it is an estimate that depends
    // on the file, so it is left open.
    EXPECT_EQ(storage.deleteTitle().rfind("Delete \u201CPhotos\u201D and free about ", 0), 0u)
        << storage.deleteTitle();
    storage.deleteSelected();
    EXPECT_TRUE(storage.selection().empty());
    // The selection is cleared at once, but the work may start later. Waiting for it to begin
    // keeps the checks of the busy state from running too early.
    ASSERT_TRUE(pumpUntil([&] { return storage.working().has_value(); }));
    EXPECT_EQ(storage.statusText(), kStorageWorking);
    EXPECT_FALSE(storage.canCompact());
    ASSERT_TRUE(pumpUntil([&] { return !storage.working() && storage.message(); }));

    // Four lists less the two Photos scans leave two, and one of the two folders remains.
    EXPECT_EQ(f.model->lists().size(), 2u);
    EXPECT_EQ(f.model->folders().size(), 1u);
    for (const StorageRow& row : storage.rows())
        EXPECT_NE(row.id, "folder." + std::to_string(f.photos.rawValue));
    const int64_t after = storage.info()->fileBytes + storage.info()->walBytes;
    // The files shrink through deleteSelected() alone, with no call to compact() before this
    // point.
    EXPECT_LT(after, before);
    EXPECT_EQ(storage.message()->rfind("Freed ", 0), 0u) << *storage.message();

    // A second compaction finds nothing more.
    storage.compact();
    ASSERT_TRUE(pumpUntil([&] { return !storage.working() && storage.message(); }));
    EXPECT_EQ(*storage.message(), "Nothing more to free.");
}

TEST(StorageModel, CompactionWaitsForNoExportButStillMeasures) {
    StorageFixture f;
    StorageModel storage(*f.model);
    f.model->setExportRunning(true);
    EXPECT_FALSE(storage.canCompact());
    // Called although canCompact() is false: the call still ends in a fresh measurement, and only
    // that is waited for.
    storage.compact();
    // No measurement before and none given: no message at the end.
    ASSERT_TRUE(pumpUntil([&] { return !storage.working() && storage.info(); }));
    EXPECT_FALSE(storage.message());
    EXPECT_EQ(storage.statusText(), kStorageHint);
    f.model->setExportRunning(false);
}

TEST(StorageModel, TheRunningScanIsLeftOutAndCompactionWaits) {
    TemporaryFolder library{"kelsettingsscan"};
    FakeServices fakes;
    ScriptedScan script;
    // The scan cannot finish before the gate is released, which gives the test time to look at the
    // running state.
    script.gate = std::make_shared<Gate>();
    AppServices services = fakes.make(library.file("Library.sqlite"));
    // Has to be replaced before the model is made from these services.
    services.scans.eventSource = script.source();
    std::unique_ptr<AppModel> model = readyModel(services);
    StorageModel storage(*model);
    EXPECT_TRUE(storage.canCompact());

    model->startScan({FilePath("/x"), FilePath("/y")});
    // Kept for the end of the test, when the finished scan must appear under this same id. Zero
    // means that no list is being scanned.
    const ListID running = scanningList(*model);
    ASSERT_NE(running, ListID(0));
    model->reloadLists();
    // The model must know the list first. Otherwise the empty rows below could just mean that it
    // was not loaded yet.
    ASSERT_TRUE(pumpUntil([&] { return !model->lists().empty(); }));
    EXPECT_TRUE(storage.rows().empty());
    EXPECT_FALSE(storage.canCompact());

    script.gate->release();
    ASSERT_TRUE(pumpUntil([&] { return !model->activeScan(); }));
    // Waited for separately, so the test does not depend on the row appearing in the same turn in
    // which the scan ends.
    ASSERT_TRUE(pumpUntil([&] { return storage.rows().size() == 1; }));
    EXPECT_EQ(storage.rows()[0].id, "list." + std::to_string(running.rawValue));
    EXPECT_TRUE(storage.canCompact());
}

}  // namespace
}  // namespace kel
