// A library for the inspector's tests: lists written from records with the
// list writer (the folder hierarchy and its totals follow from the paths),
// duplicate groups, and scans of a tracked folder.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/FileStore.h"
#include "store/write/ListWriter.h"
#include "testing/HistoryTestSupport.h"
#include "testing/StoreTestSupport.h"
#include "testing/TemporaryFolder.h"

namespace kel::testing {

class InspectorStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { store = FileStore::open(folder.file("Library.sqlite"), testOptions()); }

    // A finished list of `records` under `root`; `folderSizes` marks its
    // profile as having calculated folder sizes.
    ListID write(const std::vector<FileRecord>& records, const std::string& root = "/r",
                 bool folderSizes = false, double created = 100) {
        ScanProfile profile = profileNamed("Default");
        profile.calculateFolderSizes = folderSizes;
        auto writer =
            store->lists().makeListWriter("List", profile, {FilePath(root)}, std::nullopt, "test",
                                          TimePoint::fromReferenceSeconds(created));
        writer->appendBatch(records);
        const ListID list = writer->listID();
        writer->finish();
        return list;
    }

    // Puts the rows into one duplicate group.
    void group(ListID list, const std::vector<int64_t>& records, int64_t number) {
        std::map<RowID, std::optional<int64_t>> groups;
        for (int64_t record : records) groups[RowID(list, uint32_t(record))] = number;
        store->views().storeDuplicateGroups(groups);
    }

    TrackedFolderID trackedFolder(const std::string& path) {
        return store->performWrite([&](db::Connection& c) {
            c.run(
                "INSERT INTO tracked_folder (name, path, volume_uuid, file_id, profile, "
                "retention, created) VALUES ('F', ?, NULL, NULL, ?, 10, 0)",
                FilePath(path), sortedJsonText(profileNamed("Default").toJson()));
            return TrackedFolderID(c.lastInsertRowID());
        });
    }
    void attach(ListID list, TrackedFolderID tracked) {
        store->performWrite([&](db::Connection& c) {
            c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", tracked.rawValue,
                  list.rawValue);
        });
    }

    RowID row(ListID list, int64_t record) const { return RowID(list, uint32_t(record)); }
    FolderID folderAt(ListID list, const std::string& path) {
        return store->folders().folderAtPath(list, FilePath(path)).value().id;
    }

    TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

}  // namespace kel::testing
