// A folder whose scans the library keeps as a history (a row of the
// `tracked_folder` table), and the per-folder summary the sidebar shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/FilePath.h"
#include "model/ScanProfile.h"
#include "model/TimePoint.h"
#include "store/db/Statement.h"
#include "store/types/StoreIdentifiers.h"
#include "store/types/StoreTypes.h"

namespace kel {

struct TrackedFolder {
    TrackedFolderID id;
    std::string name;  // display name
    FilePath path;     // canonical path of the folder
    // The folder's bookmark as the application handed it in.
    std::optional<db::Bytes> bookmark;
    std::optional<std::string> volumeUUID;
    // The folder's inode on that volume.
    std::optional<uint64_t> rootFileID;
    ScanProfile profile;
    // How many scans to keep; at least 2 wherever this store writes it.
    int64_t retention = 10;
    TimePoint created;

    // The folder's path as a directory URL (ending in "/").
    FilePath url() const;

    // The profile that stands in for a stored profile that no longer
    // decodes: "Default", subfolders on, every other switch off.
    static ScanProfile defaultProfile();

    // A row of "SELECT * FROM tracked_folder", columns found by name. A
    // missing or NULL required column (id, name, path, retention, created)
    // is an error of the read.
    static TrackedFolder fromRow(const db::Row& row);

    bool operator==(const TrackedFolder&) const = default;
    uint64_t hash() const;
};

struct TrackedFolderSummary {
    TrackedFolder folder;
    // The folder's scans that are not being deleted.
    int64_t snapshotCount = 0;
    // The newest of them, whatever its state, and the newest finished one.
    std::optional<KelvaneInfo> latest;
    std::optional<KelvaneInfo> latestFinished;
    // The sum of their rows.
    int64_t rowCount = 0;
    // The folder's estimated share of the library file's used bytes.
    int64_t storageBytes = 0;

    TrackedFolderID id() const { return folder.id; }

    bool operator==(const TrackedFolderSummary&) const = default;
    uint64_t hash() const;
};

}  // namespace kel
