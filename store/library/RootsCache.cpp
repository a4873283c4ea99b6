/*
 * Answers root and volume lookups from two maps keyed by list number, reading the list's row on a
 * miss and keeping the decoded array for the next call. Each map has its own mutex, held for map
 * access but not during a query. No method holds both at once, so they need no locking order.
 */
#include "store/library/RootsCache.h"
#include "store/types/FileStoreError.h"

namespace kel {

std::vector<FilePath> RootsCache::fetchRoots(db::Connection& c, ListID list) {
    // The outer optional is empty when there is no row, the inner one when the column is NULL.
    std::optional<std::optional<std::string>> text = c.fetchOne<std::optional<std::string>>(
        "SELECT roots FROM list WHERE id = ?", list.rawValue);
    if (!text || !*text) throw FileStoreError::listNotFound(list);
    return decodeRoots(**text);
}

FilePath RootsCache::root(ListID list, int64_t rootIndex, db::Connection& c) {
    {
        std::lock_guard lock(rootsMutex_);
        auto it = roots_.find(list.rawValue);
        // An index past the cached array counts as a miss: with two roots cached, index 2 reads
        // the row again and may find a third.
        if (it != roots_.end() && rootIndex >= 0 && size_t(rootIndex) < it->second.size())
            return it->second[size_t(rootIndex)];
    }
    std::vector<FilePath> loaded = fetchRoots(c, list);
    // Taken before loaded is moved into the map below. A negative index also ends here, after a
    // reload.
    FilePath answer = rootIndex >= 0 && size_t(rootIndex) < loaded.size()
                          ? loaded[size_t(rootIndex)]
                          : FilePath("/");
    std::lock_guard lock(rootsMutex_);
    // Two threads can miss together and both load; the later assignment wins, and a shorter array
    // left behind costs just another reload.
    roots_[list.rawValue] = std::move(loaded);
    return answer;
}

FileIdentity RootsCache::volume(ListID list, uint64_t fileNumber, int64_t volumeIndex,
                                db::Connection& c) {
    auto identityOf = [&](const StoredVolume& v) {
        return FileIdentity{fileNumber, v.uuid, v.local};
    };
    {
        std::lock_guard lock(volumesMutex_);
        auto it = volumes_.find(list.rawValue);
        if (it != volumes_.end() && volumeIndex >= 0 && size_t(volumeIndex) < it->second.size())
            return identityOf(it->second[size_t(volumeIndex)]);
    }
    std::optional<std::optional<std::string>> text = c.fetchOne<std::optional<std::string>>(
        "SELECT volumes FROM list WHERE id = ?", list.rawValue);
    // Unlike in fetchRoots, a missing row is no error here: it is passed on as nullopt, the same
    // as a NULL column.
    std::vector<StoredVolume> loaded = StoredVolume::decodeArray(text ? *text : std::nullopt);
    FileIdentity answer = volumeIndex >= 0 && size_t(volumeIndex) < loaded.size()
                              ? identityOf(loaded[size_t(volumeIndex)])
                              : FileIdentity{fileNumber, std::nullopt, false};
    std::lock_guard lock(volumesMutex_);
    volumes_[list.rawValue] = std::move(loaded);
    return answer;
}

void RootsCache::setRoots(ListID list, std::vector<FilePath> roots) {
    std::lock_guard lock(rootsMutex_);
    roots_[list.rawValue] = std::move(roots);
}

void RootsCache::setVolumes(ListID list, std::vector<StoredVolume> volumes) {
    std::lock_guard lock(volumesMutex_);
    volumes_[list.rawValue] = std::move(volumes);
}

void RootsCache::remove(ListID list) {
    {
        std::lock_guard lock(rootsMutex_);
        roots_.erase(list.rawValue);
    }
    std::lock_guard lock(volumesMutex_);
    volumes_.erase(list.rawValue);
}

std::optional<std::vector<FilePath>> RootsCache::cachedRoots(ListID list) const {
    std::lock_guard lock(rootsMutex_);
    auto it = roots_.find(list.rawValue);
    if (it == roots_.end()) return std::nullopt;
    // Copied while the lock is held, so later changes to the cache do not reach the caller.
    return it->second;
}

std::optional<std::vector<StoredVolume>> RootsCache::cachedVolumes(ListID list) const {
    std::lock_guard lock(volumesMutex_);
    auto it = volumes_.find(list.rawValue);
    if (it == volumes_.end()) return std::nullopt;
    return it->second;
}

}  // namespace kel
