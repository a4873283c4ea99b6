// How much room the library database takes: the figures of the settings'
// storage tab, of the tracked folders' storage shares and of the decision
// to compact (FileStore::compact). Measuring reads three pragmas in one
// read routed as Library reads and looks at the size of the log file, so it
// is cheap; any thread.
#pragma once

#include <cstdint>

#include "model/FilePath.h"

namespace kel {

class Library;

struct StorageInfo {
    int64_t fileBytes = 0;  // page size × page count of the database file
    int64_t freeBytes = 0;  // page size × pages on the freelist
    int64_t walBytes = 0;   // size of the -wal file; 0 when missing or unreadable

    // freeBytes ÷ fileBytes; 0 when the file has no pages.
    double freeFraction() const;

    // Whether a rebuild is worth it: there are free pages, and both the
    // free fraction and the free bytes reach their minimums (inclusive).
    // A file without free pages never qualifies, whatever the minimums.
    bool meetsCompactionThresholds(int64_t minimumFreeBytes, double minimumFreeFraction) const;

    // The figures of the library now.
    static StorageInfo measure(Library& library);

    // The size of the write-ahead log beside `database` (its path + "-wal");
    // 0 when there is none or it can't be read.
    static int64_t logFileBytes(const FilePath& database);

    bool operator==(const StorageInfo&) const = default;
    uint64_t hash() const;
};

}  // namespace kel
