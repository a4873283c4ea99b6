// Reading list rows: the one SELECT of a whole list record and its
// decoding, shared by every read of list records.
#include "store/library/ListRows.h"

#include <string>

#include "model/Json.h"
#include "model/TimePoint.h"
#include "store/format/ListRoots.h"
#include "store/types/FileStoreError.h"
#include "store/types/ListStates.h"

namespace kel {

namespace {

// Positions matter: decodeListRow reads by number, from 0 for id to 18 for tracked_folder_id, so a
// column added in the middle shifts all the later ones. The text stops after the table name so
// that callers can append their own WHERE.
const std::string kListColumns =
    "SELECT id, name, roots, profile, query, generator, created, finished, state, saved, "
    "file_count,\n"
    "       folder_row_count, folder_count, total_bytes, name_key_kind, name_key_version, "
    "name_key_locale,\n"
    "       indexed, tracked_folder_id FROM list";

const std::string kDeletedState = std::to_string(kListStateDeleted);

// A required column that is NULL or of another type makes the row unreadable:
// the schema's constraints keep such rows out of a library written here.
void requireColumn(const db::Row& row, int column, db::StorageClass expected, const char* name) {
    db::StorageClass found = row.storageClass(column);
    // An integer passes where a real is expected, so a created value of 5 reads as 5.0. The
    // reverse fails: a real in a count column throws, as does NULL in any checked column.
    bool ok = found == expected ||
              (expected == db::StorageClass::real && found == db::StorageClass::integer);
    if (!ok)
        throw db::DatabaseError::sqlite(
            SQLITE_MISMATCH, std::string("list row with an unreadable ") + name + " column");
}

// NULL, text that does not parse and JSON the decoder rejects with a std::exception all give
// nullopt, so a damaged optional column costs its own value and not the whole record.
template <class T>
std::optional<T> decodeOptionalJson(const std::optional<std::string>& text,
                                    T (*decode)(const Json&)) {
    if (!text) return std::nullopt;
    try {
        return decode(parseJson(*text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ScanProfile decodeProfile(const Json& value) {
    return ScanProfile::fromJson(value);
}

}  // namespace

const std::string& ListRows::listColumnsSelect() {
    return kListColumns;
}

KelvaneInfo ListRows::decodeListRow(const db::Row& row) {
    using SC = db::StorageClass;
    // All checks come before any decoding. Columns 3, 4, 5, 7 and 18 are not checked because they
    // may be NULL; they are read through the optional accessors below.
    requireColumn(row, 0, SC::integer, "id");
    requireColumn(row, 1, SC::text, "name");
    requireColumn(row, 2, SC::text, "roots");
    requireColumn(row, 6, SC::real, "created");
    requireColumn(row, 8, SC::integer, "state");
    requireColumn(row, 9, SC::integer, "saved");
    for (int column : {10, 11, 12, 13}) requireColumn(row, column, SC::integer, "count");
    for (int column : {14, 15, 16}) requireColumn(row, column, SC::text, "name key");
    requireColumn(row, 17, SC::integer, "indexed");

    KelvaneInfo info;
    info.id = ListID(row.int64(0));
    info.name = row.text(1);
    info.roots = decodeRoots(row.textView(2));
    info.profile = decodeOptionalJson<ScanProfile>(row.optionalText(3), decodeProfile);
    // Text that does not parse leaves the query unset, as NULL does, and the rest of the row still
    // loads.
    if (std::optional<std::string> query = row.optionalText(4)) {
        try {
            info.query = parseJson(*query);
        } catch (const std::exception&) {
        }
    }
    info.generator = row.optionalText(5);
    info.created = TimePoint::fromReferenceSeconds(row.real(6));
    if (std::optional<double> finished = row.optionalReal(7))
        info.finished = TimePoint::fromReferenceSeconds(*finished);
    int64_t state = row.int64(8);
    // Any state but cancelled and finished reads as scanning, a deleted one included, so a caller
    // that must not show deleted lists has to filter them in its SQL, as listInfo does.
    info.state = state == kListStateCancelled  ? KelvaneInfo::State::cancelled
                 : state == kListStateFinished ? KelvaneInfo::State::finished
                                               : KelvaneInfo::State::scanning;
    info.isSaved = row.int64(9) != 0;
    info.rowCount = row.int64(10);
    info.folderRowCount = row.int64(11);
    info.folderCount = row.int64(12);
    info.totalBytes = row.int64(13);
    // Only the exact text "icu" selects that kind; any other text becomes v2.
    info.nameKeyKind = row.textView(14) == "icu" ? NameSortKey::Kind::icu : NameSortKey::Kind::v2;
    info.nameKeyVersion = row.text(15);
    info.nameKeyLocale = row.text(16);
    info.isIndexed = row.int64(17) != 0;
    if (std::optional<int64_t> tracked = row.optionalInt64(18))
        info.trackedFolderID = TrackedFolderID(*tracked);
    return info;
}

KelvaneInfo ListRows::listInfo(db::Connection& c, ListID list) {
    // With the state tested in the query, a list marked for deletion gives no row, just like an
    // unknown id.
    static const std::string sql = kListColumns + " WHERE id = ? AND state <> " + kDeletedState;
    db::StatementLease s = c.query(sql, list.rawValue);
    if (!s.step()) throw FileStoreError::listNotFound(list);
    return decodeListRow(s.row());
}

}  // namespace kel
