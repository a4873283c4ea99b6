// The store's cache of each list's roots and volumes, through which stored
// rows get their scan root and file identity back. The list writer only
// appends roots and volumes, so a cached entry is always a prefix of the
// stored array: a miss on an index is answered by reloading, and nothing
// needs invalidating while a list is written.
#pragma once

#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/FilePath.h"
#include "model/FileRecord.h"
#include "store/db/Connection.h"
#include "store/format/ListRoots.h"
#include "store/types/FileStoreError.h"
#include "store/types/StoreTypes.h"

namespace kel {

class RootsCache {
  public:
    // The root at `rootIndex` of the list; "/" when the index is beyond the
    // stored roots. listNotFound when the list has no row.
    FilePath root(ListID list, int64_t rootIndex, db::Connection& c);
    // The identity of a stored row: its file number with the UUID and local
    // flag of the list's volume at `volumeIndex` (none and not local when
    // the index is beyond the stored volumes).
    FileIdentity volume(ListID list, uint64_t fileNumber, int64_t volumeIndex, db::Connection& c);

    void setRoots(ListID list, std::vector<FilePath> roots);
    void setVolumes(ListID list, std::vector<StoredVolume> volumes);
    void remove(ListID list);

    // What is cached (tests).
    std::optional<std::vector<FilePath>> cachedRoots(ListID list) const;
    std::optional<std::vector<StoredVolume>> cachedVolumes(ListID list) const;

    // "SELECT roots FROM list WHERE id = ?", decoded; listNotFound for no
    // row or NULL.
    static std::vector<FilePath> fetchRoots(db::Connection& c, ListID list);

  private:
    mutable std::mutex rootsMutex_;
    std::unordered_map<int64_t, std::vector<FilePath>> roots_;
    mutable std::mutex volumesMutex_;
    std::unordered_map<int64_t, std::vector<StoredVolume>> volumes_;
};

}  // namespace kel
