// Helpers of the scan-history tests: a library in a temporary folder, lists
// written by the list writer with a chosen state, date and saved flag, and
// raw tracked-folder rows.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/types/FileStoreError.h"
#include "store/types/HistoryError.h"
#include "store/types/StoredBytes.h"
#include "store/write/ListWriter.h"
#include "testing/StoreTestSupport.h"

namespace kel::testing {

// Fields other than the name keep the defaults of ScanProfile.
inline ScanProfile profileNamed(const std::string& name) {
    ScanProfile p;
    p.name = name;
    return p;
}

// One root of a scanned list: a folder, or a file dropped on its own.
struct ListRoot {
    std::string path;
    bool isFolder = true;
};

// A list as a scan leaves it.
struct ListSpec {
    // The defaults describe a finished list with one folder root, /r, and one file in it, /r/f0.
    std::vector<ListRoot> roots{{"/r", true}};
    std::optional<ScanProfile> profile = profileNamed("Default");
    std::optional<Json> query;
    double created = 100;  // seconds since 1 January 2001
    KelvaneInfo::State state = KelvaneInfo::State::finished;
    bool saved = false;
    std::optional<TrackedFolderID> folder;
    // A root that is itself a file gets a single row whatever this says; zero leaves folder roots
    // empty.
    int64_t files = 1;  // rows under each root
};

// GoogleTest builds a new fixture for each test, so each one opens its own library in its own
// temporary folder. Tests arrange data with writeList and insertFolder, then look at the rows
// through the small query helpers, which read the tables directly.
class HistoryStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { store = FileStore::open(folder.file("Library.sqlite"), testOptions()); }

    // Takes a list through the writer in the order of a scan: structure, records, then the end
    // state. A state other than finished or cancelled calls neither closing method, so the list
    // stays as appendBatch left it.
    ListID writeList(const ListSpec& spec) {
        std::vector<FilePath> roots;
        ScanStructure structure;
        for (const ListRoot& r : spec.roots) {
            roots.push_back(FilePath(r.path));
            structure.roots.push_back({FilePath(r.path), r.isFolder});
        }
        auto writer = store->lists().makeListWriter("List", spec.profile, roots, spec.query, "test",
                                                    TimePoint::fromReferenceSeconds(spec.created));
        writer->addStructure(structure);
        std::vector<FileRecord> batch;
        // Record numbers run on across the roots, so they stay unique within the list: two folder
        // roots with two files each give 0, 1, 2 and 3.
        int64_t id = 0;
        for (const ListRoot& r : spec.roots) {
            if (!r.isFolder) {
                // A dropped file is its own root, so the same path serves as the file and as the
                // root it belongs to.
                batch.push_back(fileRecord(id++, r.path, r.path, 10));
                continue;
            }
            for (int64_t i = 0; i < spec.files; ++i)
                batch.push_back(fileRecord(id++, r.path + "/f" + std::to_string(i), r.path, 10));
        }
        writer->appendBatch(batch);
        ListID list = writer->listID();
        if (spec.state == KelvaneInfo::State::finished) writer->finish();
        if (spec.state == KelvaneInfo::State::cancelled) writer->cancel(true);
        // The row is updated after the writer's last call, so the date and saved flag of the spec
        // stand whatever the writer stored.
        store->performWrite([&](db::Connection& c) {
            c.run("UPDATE list SET created = ?, saved = ? WHERE id = ?", spec.created,
                  int64_t(spec.saved), list.rawValue);
            if (spec.folder)
                c.run("UPDATE list SET tracked_folder_id = ? WHERE id = ?", spec.folder->rawValue,
                      list.rawValue);
        });
        return list;
    }

    // A tracked-folder row as another session may have left it.
    TrackedFolderID insertFolder(const std::string& path,
                                 std::optional<std::string> volumeUUID = std::nullopt,
                                 std::optional<int64_t> fileID = std::nullopt,
                                 const ScanProfile& profile = profileNamed("Default"),
                                 double created = 0, int64_t retention = 10) {
        // The row is inserted with plain SQL, so a test can set up a volume, file number or date
        // of its choice. The new ID is read inside the same write, before another insert on the
        // connection can replace it.
        return store->performWrite([&](db::Connection& c) {
            c.run(
                "INSERT INTO tracked_folder (name, path, volume_uuid, file_id, profile, retention, "
                "created) VALUES ('F', ?, ?, ?, ?, ?, ?)",
                FilePath(path), volumeUUID, fileID, sortedJsonText(profile.toJson()), retention,
                created);
            return TrackedFolderID(c.lastInsertRowID());
        });
    }

    void execute(const std::string& sql) {
        store->performWrite([&](db::Connection& c) { c.execute(sql); });
    }
    int64_t count(const std::string& sql) {
        return store->performRead([&](db::Connection& c) { return c.fetchValue<int64_t>(sql); });
    }
    std::optional<int64_t> listState(ListID list) {
        // The number comes back as stored in the column, not as a KelvaneInfo::State.
        return store->performRead([&](db::Connection& c) {
            return c.fetchOne<int64_t>("SELECT state FROM list WHERE id = ?", list.rawValue);
        });
    }
    std::optional<int64_t> listFolder(ListID list) {
        // The column may be NULL, hence the optional inside the optional. A missing list and a
        // list without a folder both give nullopt, so this can't tell them apart.
        return store->performRead([&](db::Connection& c) {
            return c
                .fetchOne<std::optional<int64_t>>("SELECT tracked_folder_id FROM list WHERE id = ?",
                                                  list.rawValue)
                .value_or(std::nullopt);
        });
    }

    // Declared before the store so that it is destroyed after it: the library's folder outlives
    // the open store.
    TemporaryFolder folder;
    std::shared_ptr<FileStore> store;
};

// Runs `body` and returns the error of type E it throws; fails the test
// when it throws nothing or something else.
template <class E, class F>
std::optional<E> errorOf(F&& body) {
    // E can't be deduced from the argument, so callers name it, as the two wrappers below do.
    // Failures are recorded without stopping the test, so a caller must check the result before
    // using it.
    try {
        body();
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected error: " << e.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "no error";
    return std::nullopt;
}
template <class F>
std::optional<HistoryError> historyErrorOf(F&& body) {
    return errorOf<HistoryError>(std::forward<F>(body));
}
template <class F>
std::optional<FileStoreError> storeErrorOf(F&& body) {
    return errorOf<FileStoreError>(std::forward<F>(body));
}

}  // namespace kel::testing
