/*
 * Keeps the process-wide main-thread mark that routes reads, and handles a library's teardown and
 * the hash of its options.
 */
#include "store/library/Library.h"

#include <unistd.h>

#include <atomic>
#include <string_view>
#include <thread>

#include "model/Hasher.h"

namespace kel {

namespace {

std::atomic<std::thread::id> mainThreadID{};

}  // namespace

bool isMainThread() {
    std::thread::id main = mainThreadID.load();
    // Before any thread is marked the id is the default one, and every caller counts as not main.
    return main != std::thread::id() && main == std::this_thread::get_id();
}

Library::~Library() {
    // Connections go first: SQLite still uses the -wal and -shm files while one is open.
    uiQueue_.reset();
    pool_.reset();
    if (isTemporary_) {
        for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((url_.bytes() + suffix).c_str());
    }
}

void Library::designateMainThread() {
    mainThreadID.store(std::this_thread::get_id());
}

uint64_t StoreOptions::hash() const {
    Hasher h;
    h.feed(std::string_view(NameSortKey::rawValue(nameKey)));
    h.feed(trigramIndex);
    h.feed(indexThreshold);
    h.feed(maximumReaderCount);
    h.feed(cacheSizeMB);
    h.feed(mapBytes);
    h.feed(predicatePrecomputeThreshold);
    h.feed(busyTimeout);
    return h.value();
}

}  // namespace kel
