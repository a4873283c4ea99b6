// Library storage figures: three pragmas and one stat of the log file.
#include "store/history/StorageInfo.h"

#include <sys/stat.h>

#include <tuple>

#include "model/Hasher.h"
#include "store/library/Library.h"
#include "store/types/StoredBytes.h"

namespace kel {

double StorageInfo::freeFraction() const {
    // An empty file would otherwise divide by zero.
    if (fileBytes <= 0) return 0;
    return double(freeBytes) / double(fileBytes);
}

bool StorageInfo::meetsCompactionThresholds(int64_t minimumFreeBytes,
                                            double minimumFreeFraction) const {
    // Needed for minimums of 0, which a file without free pages would otherwise meet.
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

int64_t StorageInfo::logFileBytes(const FilePath& database) {
    struct stat st;
    // A failed stat and a -wal path that is not a regular file both count as 0.
    if (::stat((database.bytes() + "-wal").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}

StorageInfo StorageInfo::measure(Library& library) {
    auto [pageSize, pageCount, freePages] = library.performRead([](db::Connection& c) {
        auto pragma = [&](const char* sql) {
            // Two layers of optional become one: no row and a NULL value both end in the fallback
            // given below.
            return c.fetchOne<std::optional<int64_t>>(sql).value_or(std::nullopt);
        };
        return std::make_tuple(pragma("PRAGMA page_size").value_or(4096),
                               pragma("PRAGMA page_count").value_or(0),
                               pragma("PRAGMA freelist_count").value_or(0));
    });
    StorageInfo info;
    // For example, 1000 pages of 4096 bytes with 250 on the freelist give 4,096,000 file bytes,
    // 1,024,000 free bytes and a free fraction of 0.25.
    info.fileBytes = pageSize * pageCount;
    info.freeBytes = pageSize * freePages;
    info.walBytes = logFileBytes(library.url());
    return info;
}

}  // namespace kel
