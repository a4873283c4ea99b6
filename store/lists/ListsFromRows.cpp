// New lists made from rows the library already holds: the chosen rows of
// one list saved as a list of their own, and chosen rows added to another
// plain list. Whole records are copied through a list writer; nothing on
// disk is touched. A chosen folder can bring everything below it along.
//
// Adding never changes the target in place. A new list with the target's
// rows and the added ones is written, finished and saved first, and only
// then is the old target deleted, so at every moment at least one complete
// list holds the target's rows. Callers switch to the returned identifier.
#include <algorithm>
#include <set>
#include <unordered_set>

#include "store/folders/Folders.h"
#include "store/lists/Lists.h"
#include "store/types/FileStoreError.h"
#include "store/views/ViewSpec.h"
#include "store/views/Views.h"
#include "store/write/ListWriter.h"

namespace kel {

namespace {

// Records travel from the library in chunks of this many identifiers.
constexpr size_t kRecordChunk = 1000;

// A record's path as lists compare them: one trailing separator dropped.
std::string comparablePath(const FilePath& url) {
    std::string path = url.bytes();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The query a made list stores: the caller's, else the empty query.
Json storedQuery(const std::optional<Json>& query) {
    return query ? *query : FileQuery().toJson();
}

}  // namespace

std::vector<FileRecord> Lists::recordsForRows(ListID list, std::span<const RowID> rows,
                                              bool includeFolderContents) {
    std::set<RowID> chosen;
    for (RowID row : rows)
        if (row.list() == list) chosen.insert(row);

    if (includeFolderContents && !chosen.empty()) {
        const std::vector<RowID> picked(chosen.begin(), chosen.end());
        for (const FileRecord& record : Views(library_).records(picked)) {
            // A package is one item, whatever lies inside it.
            if (!record.isDirectory || record.isPackage) continue;
            const std::optional<FolderNode> folder =
                Folders(library_).folderAtPath(list, record.url);
            if (!folder) continue;
            ViewSpec contents;
            contents.list = list;
            contents.scope = folder->id;
            for (RowID row : Views(library_).viewIDs(contents)) chosen.insert(row);
        }
    }

    const std::vector<RowID> ids(chosen.begin(), chosen.end());
    std::vector<FileRecord> out;
    out.reserve(ids.size());
    for (size_t start = 0; start < ids.size(); start += kRecordChunk) {
        const size_t end = std::min(ids.size(), start + kRecordChunk);
        std::vector<FileRecord> chunk = library_.performRead([&](db::Connection& c) {
            return Views::fetchRecords(
                c, std::vector<RowID>(ids.begin() + long(start), ids.begin() + long(end)),
                library_.rootsCache());
        });
        std::move(chunk.begin(), chunk.end(), std::back_inserter(out));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const FileRecord& a, const FileRecord& b) { return a.id < b.id; });
    return out;
}

std::vector<FilePath> Lists::rootsHolding(const std::vector<FileRecord>& records,
                                          const std::vector<FilePath>& roots) {
    std::unordered_set<std::string> used;
    for (const FileRecord& record : records) used.insert(comparablePath(record.scanRoot));
    std::vector<FilePath> out;
    for (const FilePath& root : roots)
        if (used.count(comparablePath(root))) out.push_back(root);
    return out;
}

ListID Lists::makeList(const std::string& name, ListID list, std::span<const RowID> rows,
                       const std::optional<FileQuery>& query, bool includeFolderContents,
                       int64_t batchSize) {
    const KelvaneInfo source = info(list);
    const std::vector<FileRecord> chosen = recordsForRows(list, rows, includeFolderContents);
    std::unique_ptr<ListWriter> writer =
        makeListWriter(name, source.profile, rootsHolding(chosen, source.roots),
                       storedQuery(query ? std::optional<Json>(query->toJson()) : std::nullopt),
                       source.generator, TimePoint::now());
    writer->appendAll(chosen, batchSize);
    setSaved(writer->listID(), true);
    return writer->listID();
}

ListID Lists::addRecords(std::span<const RowID> rows, ListID source, ListID target,
                         bool includeFolderContents, int64_t batchSize) {
    const KelvaneInfo targetInfo = info(target);
    if (targetInfo.trackedFolderID || targetInfo.state != KelvaneInfo::State::finished)
        throw FileStoreError::notAPlainList(target);
    // Read before the candidates, so that a source that is gone or being
    // deleted fails instead of contributing whatever rows it still has.
    const KelvaneInfo sourceInfo = info(source);

    std::vector<FileRecord> all = Views(library_).allRecords(target);
    std::unordered_set<std::string> paths;
    int64_t lastNumber = 0;
    for (const FileRecord& record : all) {
        paths.insert(comparablePath(record.url));
        lastNumber = std::max(lastNumber, record.id);
    }

    std::vector<FileRecord> added;
    for (FileRecord& candidate : recordsForRows(source, rows, includeFolderContents)) {
        if (!paths.insert(comparablePath(candidate.url)).second) continue;
        candidate.id = ++lastNumber;
        // Duplicate groups are numbered within one list; the target's own
        // rows keep theirs.
        candidate.values.erase(ColumnID::duplicateGroup);
        added.push_back(std::move(candidate));
    }
    if (added.empty()) return target;

    std::vector<FilePath> roots = targetInfo.roots;
    for (const FilePath& root : rootsHolding(added, sourceInfo.roots)) {
        const std::string path = comparablePath(root);
        const bool present = std::any_of(roots.begin(), roots.end(), [&](const FilePath& r) {
            return comparablePath(r) == path;
        });
        if (!present) roots.push_back(root);
    }
    std::move(added.begin(), added.end(), std::back_inserter(all));

    std::unique_ptr<ListWriter> writer =
        makeListWriter(targetInfo.name, targetInfo.profile, roots, storedQuery(targetInfo.query),
                       targetInfo.generator, targetInfo.created);
    writer->appendAll(all, batchSize);
    const ListID replacement = writer->listID();
    if (targetInfo.isSaved) setSaved(replacement, true);
    deleteList(target);
    return replacement;
}

}  // namespace kel
