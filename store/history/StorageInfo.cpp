// Library storage figures and compaction. The figures come from three
// pragmas and one stat of the log file, so they are cheap; compaction
// rebuilds the whole file and runs only past the caller's thresholds.
#include "store/history/StorageInfo.h"

#include <sys/stat.h>

#include <algorithm>
#include <tuple>

#include "model/Hasher.h"
#include "store/FileStore.h"
#include "store/types/StoredBytes.h"

namespace kel {

double StorageInfo::freeFraction() const {
    if (fileBytes <= 0) return 0;
    return double(freeBytes) / double(fileBytes);
}

bool StorageInfo::meetsCompactionThresholds(int64_t minimumFreeBytes,
                                            double minimumFreeFraction) const {
    if (freeBytes <= 0) return false;
    return freeFraction() >= minimumFreeFraction && freeBytes >= minimumFreeBytes;
}

uint64_t StorageInfo::hash() const {
    Hasher h;
    h.feed(fileBytes);
    h.feed(freeBytes);
    h.feed(walBytes);
    return h.value();
}

namespace {

// The rebuild, on the writer connection outside a transaction (VACUUM can't
// run inside one). The closing checkpoint is allowed to fail: readers still
// on the old log keep it until a later checkpoint empties it.
void vacuum(db::Connection& c) {
    c.execute("VACUUM");
    try {
        FileStore::walCheckpoint(c, db::CheckpointMode::truncate);
    } catch (const std::exception&) {
    }
}

}  // namespace

int64_t StorageInfo::logFileBytes(const FilePath& database) {
    struct stat st;
    if (::stat((database.bytes() + "-wal").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}

StorageInfo FileStore::storageInfo() {
    auto [pageSize, pageCount, freePages] = performRead([](db::Connection& c) {
        auto pragma = [&](const char* sql) {
            return c.fetchOne<std::optional<int64_t>>(sql).value_or(std::nullopt);
        };
        return std::make_tuple(pragma("PRAGMA page_size").value_or(4096),
                               pragma("PRAGMA page_count").value_or(0),
                               pragma("PRAGMA freelist_count").value_or(0));
    });
    StorageInfo info;
    info.fileBytes = pageSize * pageCount;
    info.freeBytes = pageSize * freePages;
    info.walBytes = StorageInfo::logFileBytes(url_);
    return info;
}

int64_t FileStore::compact(int64_t minimumFreeBytes, double minimumFreeFraction) {
    StorageInfo before = storageInfo();
    if (!before.meetsCompactionThresholds(minimumFreeBytes, minimumFreeFraction)) return 0;
    pool_->writeWithoutTransaction([](db::Connection& c) { vacuum(c); });
    StorageInfo after = storageInfo();
    return std::max<int64_t>(before.fileBytes - after.fileBytes, 0);
}

}  // namespace kel
