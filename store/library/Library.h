// The open library as every folder of the store reaches it: the database
// file, the options it was opened with, its connection pool, the main
// thread's own read-only connection and the roots cache. FileStore opens it
// and hands it to each folder's interface (store/<folder>/), which reads and
// writes through it and nothing else; objects that outlive a call (page
// readers, record streams) keep it alive by a shared pointer, and the
// connections close when the last of them goes.
//
// Threading: its fields never change once FileStore has opened it, and the
// pool, the queue and the roots cache guard themselves, so it is used from
// any thread. Reads not bound to a connection run on the main thread's
// connection when called on the main thread (so the interface never queues
// behind background reads), otherwise as one read of the pool. Every write
// is one write transaction of the pool's single writer.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "model/FilePath.h"
#include "store/db/DatabasePool.h"
#include "store/db/DatabaseQueue.h"
#include "store/format/NameSortKey.h"
#include "store/library/RootsCache.h"

namespace kel {

// How a library is opened (FileStore::Options).
struct StoreOptions {
    NameSortKey::Kind nameKey = NameSortKey::Kind::v2;
    bool trigramIndex = false;
    int64_t indexThreshold = 300000;
    int maximumReaderCount = 6;
    int cacheSizeMB = 8;
    // Bytes of the library each reading connection maps instead of
    // copying the pages it reads into its own cache (SQLite's ceiling
    // by default; 0 maps nothing); the writer never maps. Mapped pages
    // count in the process's resident memory once for every connection
    // that touched them.
    int64_t mapBytes = 0x7fff0000;
    int64_t predicatePrecomputeThreshold = 20000;
    double busyTimeout = 10;

    bool operator==(const StoreOptions&) const = default;
    uint64_t hash() const;
};

// Whether the calling thread is the one designateMainThread() marked.
bool isMainThread();

class Library : public std::enable_shared_from_this<Library> {
  public:
    // A temporary library's files (database, -wal and -shm) are removed
    // when it goes.
    Library(FilePath url, StoreOptions options, bool isTemporary)
        : url_(std::move(url)), options_(options), isTemporary_(isTemporary) {}
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Reads made on the thread marked here go to the main-thread
    // connection. The application marks its user-interface thread once.
    static void designateMainThread();

    const FilePath& url() const { return url_; }
    const StoreOptions& options() const { return options_; }
    bool isTemporary() const { return isTemporary_; }
    db::DatabasePool& pool() { return *pool_; }
    bool isReadOnly() const { return pool_->isReadOnly(); }
    bool hasMainThreadConnection() const { return uiQueue_ != nullptr; }
    RootsCache& rootsCache() { return roots_; }

    // One read, routed as described above; the body's errors pass through.
    template <class F>
    auto performRead(F&& body) -> std::invoke_result_t<F&, db::Connection&> {
        if (uiQueue_ && isMainThread()) return uiQueue_->read(std::forward<F>(body));
        return pool_->read(std::forward<F>(body));
    }
    // One write transaction of the pool's writer.
    template <class F>
    auto performWrite(F&& body) -> std::invoke_result_t<F&, db::Connection&> {
        return pool_->write(std::forward<F>(body));
    }

  private:
    // FileStore opens and closes the pool and the queue.
    friend class FileStore;

    FilePath url_;
    StoreOptions options_;
    bool isTemporary_;
    std::unique_ptr<db::DatabasePool> pool_;
    std::unique_ptr<db::DatabaseQueue> uiQueue_;
    RootsCache roots_;
};

}  // namespace kel
