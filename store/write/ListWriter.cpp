#include "store/write/ListWriter.h"
#include "store/types/FileStoreError.h"

#include <algorithm>

#include "model/Text.h"
#include "store/folders/Folders.h"
#include "store/format/StorePath.h"
#include "store/library/Library.h"
#include "store/types/ListStates.h"

namespace kel {

namespace {

const char* kInsertListSQL =
    "INSERT INTO list (name, roots, profile, query, generator, created, state, saved,\n"
    "                  name_key_kind, name_key_version, name_key_locale, column_types)\n"
    "VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?)";

}  // namespace

std::unique_ptr<ListWriter> ListWriter::make(std::shared_ptr<Library> library, Removal removal,
                                             const std::string& name,
                                             const std::optional<ScanProfile>& profile,
                                             const std::vector<FilePath>& roots,
                                             const std::optional<Json>& query,
                                             const std::optional<std::string>& generator,
                                             TimePoint created) {
    std::unique_ptr<ListWriter> w(new ListWriter(library, std::move(removal)));
    w->keyKind_ = NameSortKey::effectiveKind(library->options().nameKey);
    w->scanPackages_ = profile ? profile->scanPackages : false;
    std::optional<std::string> profileText, queryText;
    if (profile) profileText = sortedJsonText(profile->toJson());
    if (query) queryText = sortedJsonText(*query);
    for (const FilePath& root : roots) {
        if (w->rootIndex_.emplace(root.bytes(), int64_t(w->roots_.size())).second)
            w->roots_.push_back(root);
    }
    std::string rootsText = encodeRoots(w->roots_);
    db::Bytes zeroTypes(kColumnCount, 0);
    std::string kindText(NameSortKey::rawValue(w->keyKind_));
    std::string version = NameSortKey::version(w->keyKind_);
    std::string locale = NameSortKey::localeIdentifier();
    auto [id, trigram] = library->performWrite([&](db::Connection& c) {
        c.run(kInsertListSQL, name, rootsText, profileText, queryText, generator,
              created.referenceSeconds(), kindText, version, locale, db::Blob(zeroTypes));
        return std::make_pair(c.lastInsertRowID(), c.tableExists("file_tri"));
    });
    w->listID_ = ListID(id);
    w->hasTrigram_ = trigram;
    library->rootsCache().setRoots(w->listID_, w->roots_);
    return w;
}

// A writer whose batch failed is as good as closed: its folder map and
// counters no longer match the database.
void ListWriter::refuseWhenClosed() const {
    if (closed_ || failed_) throw FileStoreError::writerClosed();
}

void ListWriter::writeChangingMemory(const std::function<void(db::Connection&)>& body) {
    // The write is rolled back when it fails, but what it added to the
    // writer's maps and counters is not: from then on the writer refuses
    // everything but cancel. A write that never began changed nothing.
    bool began = false;
    try {
        // Between the writer's own checkpoints (after batches, and after
        // finishing) the log only grows.
        library_->pool().writeWithoutCheckpoint([&](db::Connection& c) {
            began = true;
            // A list deleted while it is being written must not get rows
            // that its purge has already passed: they would outlive it.
            static const std::string live =
                "SELECT 1 FROM list WHERE id = ? AND state <> " + std::to_string(kListStateDeleted);
            if (!c.fetchOne<int64_t>(live, listID_.rawValue))
                throw FileStoreError::listNotFound(listID_);
            body(c);
        });
    } catch (...) {
        if (began) failed_ = true;
        throw;
    }
}

// Both are asked once a row: a known root or volume is only looked up.
int64_t ListWriter::indexOfRoot(const FilePath& url) {
    if (auto it = rootIndex_.find(url.bytes()); it != rootIndex_.end()) return it->second;
    const int64_t index = int64_t(roots_.size());
    rootIndex_.emplace(url.bytes(), index);
    roots_.push_back(url);
    rootsChanged_ = true;
    return index;
}

int64_t ListWriter::indexOfVolume(const std::optional<std::string>& uuid, bool local) {
    if (!volumes_.empty() && volumes_.back().uuid == uuid && volumes_.back().local == local)
        return int64_t(volumes_.size()) - 1;
    StoredVolume volume{uuid, local};
    auto [it, inserted] = volumeIndex_.emplace(volume, int64_t(volumes_.size()));
    if (inserted) {
        volumes_.push_back(std::move(volume));
        volumesChanged_ = true;
    }
    return it->second;
}

void ListWriter::saveListState(db::Connection& c) {
    if (rootsChanged_) {
        c.run("UPDATE list SET roots = ? WHERE id = ?", encodeRoots(roots_), listID_.rawValue);
        library_->rootsCache().setRoots(listID_, roots_);
        rootsChanged_ = false;
    }
    if (volumesChanged_) {
        c.run("UPDATE list SET volumes = ? WHERE id = ?", StoredVolume::encodeArray(volumes_),
              listID_.rawValue);
        library_->rootsCache().setVolumes(listID_, volumes_);
        volumesChanged_ = false;
    }
    c.run(
        "UPDATE list SET file_count = ?, folder_row_count = ?, folder_count = ?, total_bytes = ?, "
        "column_types = ?\nWHERE id = ?",
        rowCount_, folderRowCount_, int64_t(folders_.size()), totalBytes_,
        db::Blob(std::span<const uint8_t>(columnTypes_.data(), columnTypes_.size())),
        listID_.rawValue);
}

void ListWriter::writeUnreadable(db::Connection& c, const std::vector<std::string>& paths) {
    std::optional<std::string> value;
    if (!paths.empty()) {
        Json array = Json::array();
        for (const std::string& p : paths)
            array.push_back(lossyUtf8(storepath::stripTrailingSlashes(p)));
        try {
            value = array.dump();
        } catch (const std::exception&) {
            value = "[]";
        }
    }
    c.run("UPDATE list SET unreadable = ? WHERE id = ?", value, listID_.rawValue);
}

void ListWriter::makeStructureRoots(db::Connection& c,
                                    const std::vector<ScanStructure::Root>& roots) {
    structureRoots_.clear();
    for (size_t i = 0; i < roots.size(); ++i) {
        const ScanStructure::Root& root = roots[i];
        int64_t index = indexOfRoot(root.url);
        std::string path = storepath::stripTrailingSlashes(root.url.bytes());
        if (root.isDirectory) {
            insertFolder(c, path, index, 2);
            structureRoots_[int64_t(i)] = {path, index};
        } else {
            insertFolder(c, storepath::parentPath(path), index, 4);
        }
    }
}

void ListWriter::makeStructureFolders(db::Connection& c, std::span<const ScannedFolder> folders) {
    for (const ScannedFolder& folder : folders) {
        auto it = structureRoots_.find(folder.rootIndex);
        if (it == structureRoots_.end()) continue;
        ensureFolder(c, storepath::stripTrailingSlashes(folder.path.bytes()), it->second.first,
                     it->second.second, folder.isPackage);
    }
}

void ListWriter::addStructure(const ScanStructure& structure) {
    std::lock_guard call(callMutex_);
    refuseWhenClosed();
    writeChangingMemory([&](db::Connection& c) {
        if (!rootsMadeAhead_) makeStructureRoots(c, structure.roots);
        const size_t ahead = std::min(foldersMadeAhead_, structure.folders.size());
        makeStructureFolders(c, std::span<const ScannedFolder>(structure.folders).subspan(ahead));
        writeUnreadable(c, structure.unreadableFolders);
        saveListState(c);
    });
    structureAdded_ = true;
}

void ListWriter::keepStateBeforeAhead() {
    if (beforeAhead_) return;
    beforeAhead_ = BeforeAhead{roots_, rootIndex_, rootsChanged_, nextFolderOrd_};
}

void ListWriter::addRootsAhead(const std::vector<ScanStructure::Root>& roots) {
    std::lock_guard call(callMutex_);
    refuseWhenClosed();
    if (rootsMadeAhead_ || structureAdded_) return;
    keepStateBeforeAhead();
    // The list's own row changes with the structure, as without this.
    writeChangingMemory([&](db::Connection& c) { makeStructureRoots(c, roots); });
    rootsMadeAhead_ = true;
}

void ListWriter::addFoldersAhead(std::span<const ScannedFolder> folders) {
    std::lock_guard call(callMutex_);
    refuseWhenClosed();
    if (!rootsMadeAhead_ || structureAdded_ || folders.empty()) return;
    writeChangingMemory([&](db::Connection& c) { makeStructureFolders(c, folders); });
    foldersMadeAhead_ += folders.size();
}

// A list kept without its structure has no folders: those made ahead go,
// and the roots are those it had before.
void ListWriter::forgetFoldersAhead(db::Connection& c) {
    if (structureAdded_ || !beforeAhead_) return;
    c.run("DELETE FROM folder WHERE list_id = ? AND id >= ?", listID_.rawValue,
          FolderID(listID_, uint32_t(beforeAhead_->nextFolderOrd)).rawValue);
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (FolderID(it->second.id).number() >= uint64_t(beforeAhead_->nextFolderOrd))
            it = folders_.erase(it);
        else
            ++it;
    }
    nextFolderOrd_ = beforeAhead_->nextFolderOrd;
    roots_ = beforeAhead_->roots;
    rootIndex_ = beforeAhead_->rootIndex;
    rootsChanged_ = beforeAhead_->rootsChanged;
    structureRoots_.clear();
    beforeAhead_.reset();
}

void ListWriter::setUnreadableFolders(const std::vector<std::string>& paths) {
    std::lock_guard call(callMutex_);
    refuseWhenClosed();
    library_->performWrite([&](db::Connection& c) { writeUnreadable(c, paths); });
}

void ListWriter::appendBatch(const std::vector<FileRecord>& records) {
    appendBatches({std::span<const FileRecord>(records)});
}

void ListWriter::appendAll(const std::vector<FileRecord>& records, int64_t batchSize) {
    const size_t slice = size_t(std::max<int64_t>(batchSize, 1));
    const std::span<const FileRecord> all(records);
    try {
        for (size_t start = 0; start < all.size(); start += slice)
            appendBatches({all.subspan(start, std::min(slice, all.size() - start))});
        finish();
    } catch (...) {
        try {
            cancel(false);
        } catch (const std::exception&) {
            // The first error is the one worth reporting.
        }
        throw;
    }
}

void ListWriter::appendBatches(const std::vector<std::span<const FileRecord>>& batches) {
    std::vector<std::vector<EncodedRow>> encoded;
    encoded.reserve(batches.size());
    for (std::span<const FileRecord> batch : batches) encoded.push_back(encode(batch));
    appendEncoded(std::vector<std::span<const EncodedRow>>(encoded.begin(), encoded.end()));
}

void ListWriter::appendEncoded(const std::vector<std::span<const EncodedRow>>& slices) {
    std::lock_guard call(callMutex_);
    refuseWhenClosed();
    int64_t rows = 0;
    for (std::span<const EncodedRow> slice : slices) rows += int64_t(slice.size());
    if (rows == 0) return;
    writeChangingMemory([&](db::Connection& c) {
        BatchStatements statements = prepareBatch(c);
        for (std::span<const EncodedRow> slice : slices)
            for (const EncodedRow& row : slice) insertRow(row, statements, c);
        saveListState(c);
    });
    checkpointAfterBatch(rows);
}

void ListWriter::drainCheckpoints() {
    library_->pool().waitForCheckpoints();
}

void ListWriter::checkpointAfterBatch(int64_t appended) {
    appendedSinceCheckpoint_ += appended;
    if (appendedSinceCheckpoint_ < kCheckpointInterval) return;
    appendedSinceCheckpoint_ = 0;
    ++checkpointsRun_;
    // The copy runs beside the next batches rather than before them; a
    // checkpoint that can't run now runs after a later batch.
    library_->pool().requestCheckpoint();
}

void ListWriter::updateAggregates() {
    std::lock_guard call(callMutex_);
    refuseWhenClosed();
    library_->performWrite(
        [&](db::Connection& c) { Folders::computeFolderAggregates(c, listID_); });
}

KelvaneInfo ListWriter::finish() {
    std::lock_guard call(callMutex_);
    refuseWhenClosed();
    closed_ = true;
    int64_t threshold = library_->options().indexThreshold;
    KelvaneInfo info;
    try {
        info = library_->performWrite([&](db::Connection& c) { return finishList(c, threshold); });
    } catch (...) {
        // A list that could not be finished (a full disk at commit) is not
        // whole: it goes, or stays scanning for the next writer's clean-up
        // when even the delete fails.
        try {
            library_->performWrite([&](db::Connection& c) { cancelList(c, false); });
            library_->rootsCache().remove(listID_);
        } catch (...) {
        }
        throw;
    }
    // A scan's log is about as large as its rows: emptied beside whatever
    // follows the finish, it is not copied and removed by the close.
    library_->pool().requestCheckpointEmptyingLog();
    return info;
}

void ListWriter::cancel(bool keepRows) {
    std::lock_guard call(callMutex_);
    if (closed_) return;
    closed_ = true;
    try {
        library_->performWrite([&](db::Connection& c) { cancelList(c, keepRows); });
    } catch (const db::DatabaseError&) {
        if (keepRows) throw;
        // Deleting the rows takes room in the log for every page they fill,
        // which a full disk doesn't have: the list is marked deleted
        // instead, one row's change, so it is gone at once, and its rows go
        // with the background purge once they can.
        removal_.later(listID_);
    }
    if (!keepRows) library_->rootsCache().remove(listID_);
}

}  // namespace kel
