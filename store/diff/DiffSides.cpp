// Reading one side of a comparison: its volumes numbered across both
// sides, its unreadable folders as keys, and its rows as compact items.
#include <mutex>

#include "store/diff/DiffEngine.h"
#include "store/format/ListRoots.h"
#include "store/format/RowFlags.h"
#include "store/format/StorePath.h"

namespace kel {

const std::string& DiffEngine::sideQuery() {
    static std::once_flag once;
    static std::string sql;
    std::call_once(once, [] {
        // Sizes stored as REAL are rounded to whole bytes and anything else
        // becomes NULL; dates of another type become NULL. `url` holds the
        // exact bytes of a path that c_path (text) can't give back.
        sql = std::string("SELECT id, flags, kind, c_path, ") +
              "(CASE typeof(c_size) WHEN 'integer' THEN c_size WHEN 'real' THEN "
              "CAST(round(c_size) AS INTEGER) END)" +
              ", " + "(CASE typeof(c_date) WHEN 'real' THEN c_date END)" +
              ",\n       CASE typeof(c_dateCreated) WHEN 'real' THEN c_dateCreated END, "
              "c_sha256, inode, vol, url\nFROM file WHERE id BETWEEN ? AND ?";
    });
    return sql;
}

std::vector<std::optional<int32_t>> DiffEngine::volumeNumbers(
    ListID list, std::unordered_map<std::string, int32_t>& numbering) {
    std::optional<std::optional<std::string>> text = db_.fetchOne<std::optional<std::string>>(
        "SELECT volumes FROM list WHERE id = ?", list.rawValue);
    std::vector<StoredVolume> stored =
        StoredVolume::decodeArray(text ? *text : std::optional<std::string>());
    std::vector<std::optional<int32_t>> numbers;
    numbers.reserve(stored.size());
    for (const StoredVolume& volume : stored) {
        // Identities mean something only on a local volume that has a UUID.
        if (!volume.uuid || !volume.local) {
            numbers.push_back(std::nullopt);
            continue;
        }
        auto [it, added] = numbering.emplace(*volume.uuid, static_cast<int32_t>(numbering.size()));
        numbers.push_back(it->second);
    }
    return numbers;
}

std::vector<std::string> DiffEngine::unreadableKeys(const std::vector<std::string>& paths,
                                                    std::string_view root) {
    std::vector<std::string> keys;
    for (const std::string& path : paths) {
        std::string relative = relativePath(storepath::stripTrailingSlashes(path), root);
        if (relative.empty()) continue;
        keys.push_back(comparisonKey(relative));
    }
    return keys;
}

void DiffEngine::forEachItem(const Side& side, bool includeFolders, ByteBlocks& blocks,
                             const std::function<void(Item&&)>& body) {
    db::StatementLease s = db_.query(sideQuery(), side.info.id.firstMemberRawValue(),
                                     side.info.id.lastMemberRawValue());
    while (s.step()) {
        const db::Row row = s.row();
        const bool isFolder = row.int64(1) & row_flag::folderRow;
        if (isFolder && !includeFolders) continue;
        if (row.storageClass(3) != db::StorageClass::text) continue;

        // The path: the exact bytes from `url` when the text could not hold
        // them, else the text of c_path.
        std::string relative;
        std::optional<FilePath> exact;
        if (!row.isNull(10)) exact = storepath::pathFromFileURL(row.textView(10));
        if (exact)
            relative = relativePath(storepath::stripTrailingSlashes(exact->bytes()), side.root);
        else
            relative = relativePath(row.textView(3), side.root);
        if (relative.empty()) continue;

        Item item;
        item.row = row.int64(0);
        item.isFolder = isFolder;
        if (!row.isNull(8)) {
            const int64_t vol = row.isNull(9) ? 0 : row.int64(9);
            if (vol >= 0 && vol < static_cast<int64_t>(side.volumes.size()) &&
                side.volumes[static_cast<size_t>(vol)])
                item.setIdent(Ident{*side.volumes[static_cast<size_t>(vol)],
                                    static_cast<uint64_t>(row.int64(8))});
        }
        if (!isFolder && !row.isNull(4)) item.setSize(row.int64(4));
        if (row.storageClass(5) == db::StorageClass::real) item.setModified(row.real(5));
        if (row.storageClass(6) == db::StorageClass::real) item.setCreated(row.real(6));
        std::optional<Digest> digest;
        if (!isFolder && row.storageClass(7) == db::StorageClass::text)
            digest = parseDigest(row.textView(7));
        item.place(relative, digest, blocks);
        item.kind = fileKindFromRawValue(row.int64(2)).value_or(FileKind::other);
        body(std::move(item));
    }
}

}  // namespace kel
