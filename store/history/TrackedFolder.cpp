/*
 * Turns rows of the tracked folder table into values and hashes those values and their summaries.
 * Reading a row first maps column names to positions, then takes the required columns, where a
 * wrong storage class throws, and the optional ones, which stay unset when missing or NULL. A
 * stored profile is treated more leniently than the rest: if it fails to parse, the default
 * profile is used and the row still loads. The hashes cover the same fields that equality
 * compares, so a new field belongs in both.
 */
#include "store/history/TrackedFolder.h"

#include <array>
#include <string_view>

#include "model/Hasher.h"
#include "model/Json.h"
#include "store/types/StoredBytes.h"

namespace kel {

namespace {

// Column positions of a row, looked up by name.
class ColumnIndex {
  public:
    // Keeps a reference to the row, so it must not outlive it. Columns with names outside kNames
    // are ignored, so extra columns in a SELECT * do no harm.
    explicit ColumnIndex(const db::Row& row) : row_(row) {
        for (int i = 0; i < row.columnCount(); ++i) {
            const char* name = sqlite3_column_name(row.handle(), i);
            if (!name) continue;
            for (size_t k = 0; k < kNames.size(); ++k)
                if (kNames[k] == name) positions_[k] = i;
        }
    }

    // The position of a column that must hold a value of `expected` class.
    int required(std::string_view name, db::StorageClass expected) const {
        // A missing column is treated as NULL, so both fail the same check.
        int at = position(name);
        db::StorageClass found = at < 0 ? db::StorageClass::null : row_.storageClass(at);
        // Besides the exact class, a real column may hold an integer (a whole number of seconds)
        // and a text column may hold a blob.
        bool ok = found == expected ||
                  (expected == db::StorageClass::real && found == db::StorageClass::integer) ||
                  (expected == db::StorageClass::text && found == db::StorageClass::blob);
        if (!ok)
            throw db::DatabaseError::sqlite(
                SQLITE_MISMATCH,
                "tracked folder row with an unreadable " + std::string(name) + " column");
        return at;
    }
    // The position of a column that may be missing or NULL; -1 for either.
    int optional(std::string_view name) const {
        int at = position(name);
        return at >= 0 && !row_.isNull(at) ? at : -1;
    }

  private:
    static constexpr std::array<std::string_view, 9> kNames{"id",       "name",        "path",
                                                            "bookmark", "volume_uuid", "file_id",
                                                            "profile",  "retention",   "created"};
    // A name absent from kNames gives -1 even if the row has such a column, so a new column must
    // be added there before it can be read.
    int position(std::string_view name) const {
        for (size_t k = 0; k < kNames.size(); ++k)
            if (kNames[k] == name) return positions_[k];
        return -1;
    }
    const db::Row& row_;
    // One -1 per name. If the array grows, the list must grow with it: elements left out would
    // start at 0, which is a valid column.
    std::array<int, 9> positions_{-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace

FilePath TrackedFolder::url() const {
    const std::string& bytes = path.bytes();
    // "/" stays as it is, while "/a" becomes "/a/".
    if (!bytes.empty() && bytes.back() == '/') return path;
    return FilePath(bytes + "/");
}

ScanProfile TrackedFolder::defaultProfile() {
    // A profile's own defaults: subfolders on, the other switches off, any
    // kind, every column.
    ScanProfile p;
    p.name = "Default";
    return p;
}

TrackedFolder TrackedFolder::fromRow(const db::Row& row) {
    using SC = db::StorageClass;
    ColumnIndex columns(row);
    TrackedFolder f;
    f.id = TrackedFolderID(row.int64(columns.required("id", SC::integer)));
    f.name = row.text(columns.required("name", SC::text));
    f.path = readFilePath(row, columns.required("path", SC::text));
    f.retention = row.int64(columns.required("retention", SC::integer));
    f.created = TimePoint::fromReferenceSeconds(row.real(columns.required("created", SC::real)));
    if (int at = columns.optional("bookmark"); at >= 0) f.bookmark = row.blob(at);
    if (int at = columns.optional("volume_uuid"); at >= 0) f.volumeUUID = row.text(at);
    // SQLite integers are signed, so an inode above the signed range is stored as a negative
    // number; the cast restores it, -1 becoming 18446744073709551615.
    if (int at = columns.optional("file_id"); at >= 0)
        f.rootFileID = static_cast<uint64_t>(row.int64(at));
    // Set before the attempt below, so a missing profile and one that throws while parsing both
    // leave the default in place.
    f.profile = defaultProfile();
    if (int at = columns.optional("profile"); at >= 0) {
        try {
            f.profile = ScanProfile::fromJson(parseJson(row.textView(at)));
        } catch (const std::exception&) {
            // A profile another build wrote: the default stands in.
        }
    }
    return f;
}

uint64_t TrackedFolder::hash() const {
    Hasher h;
    h.feed(id.rawValue);
    h.feed(std::string_view(name));
    h.feed(std::string_view(path.bytes()));
    // The presence flag goes in first, so that an absent bookmark and an empty one feed different
    // input.
    h.feed(bookmark.has_value());
    if (bookmark)
        h.feed(std::string_view(reinterpret_cast<const char*>(bookmark->data()), bookmark->size()));
    h.feed(volumeUUID.has_value());
    if (volumeUUID) h.feed(std::string_view(*volumeUUID));
    h.feed(rootFileID.has_value());
    if (rootFileID) h.feed(*rootFileID);
    h.feed(profile.hash());
    h.feed(retention);
    h.feed(created.unixSeconds());
    return h.value();
}

uint64_t TrackedFolderSummary::hash() const {
    Hasher h;
    h.feed(folder.hash());
    h.feed(snapshotCount);
    for (const std::optional<KelvaneInfo>& info : {latest, latestFinished}) {
        h.feed(info.has_value());
        if (info) h.feed(info->hash());
    }
    h.feed(rowCount);
    h.feed(storageBytes);
    return h.value();
}

}  // namespace kel
