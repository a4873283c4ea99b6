#include "store/FileStore.h"
#include "store/types/FileStoreError.h"
#include "store/types/StoredBytes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "model/Uuid.h"
#include "model/XdgFolders.h"
#include "store/db/Migrator.h"
#include "store/db/ReadOnlyOpening.h"
#include "store/format/CellCodec.h"
#include "store/format/Schema.h"
#include "store/library/BackgroundPurge.h"

namespace kel {

namespace {

// Only a file that is no database at all is "not a library"; a damaged one
// (SQLITE_CORRUPT: cut short, overwritten in part) keeps its database error,
// which callers can tell by its code.
bool isNotALibraryCode(const db::DatabaseError& e) {
    return e.kind() == db::DatabaseError::Kind::sqlite && e.primaryCode() == SQLITE_NOTADB;
}

bool isDamagedCode(const db::DatabaseError& e) {
    return e.kind() == db::DatabaseError::Kind::sqlite && e.primaryCode() == SQLITE_CORRUPT;
}

// The schema version recorded in the file; nothing for a new file.
std::optional<int64_t> recordedSchemaVersion(db::Connection& c) {
    if (!c.tableExists("meta")) return std::nullopt;
    return c.fetchOne<std::optional<int64_t>>("SELECT value FROM meta WHERE key = 'schema_version'")
        .value_or(std::nullopt);
}

void checkSchemaVersion(db::Connection& c) {
    std::optional<int64_t> version = recordedSchemaVersion(c);
    if (version && *version > schema::kSchemaVersion)
        throw FileStoreError::unsupportedSchema(*version);
}

// A library of a newer build is refused before anything touches the file:
// opening the pool would already switch it to write-ahead logging. Only a
// file that exists and has content can be such a library; other errors of
// this look are left to the real opening, which reports them.
void precheckExistingFile(const FilePath& path, double busyTimeout) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
    std::unique_ptr<db::Connection> c;
    try {
        db::ConnectionOptions options;
        options.readOnly = true;
        options.create = false;
        options.busyTimeout = busyTimeout;
        // A look that leaves nothing behind when the file turns out to be
        // read-only (and the opening is refused).
        options.immutable = db::readOnlyModeFor(path) == db::ReadOnlyMode::immutable;
        c = db::Connection::open(path, options);
        c->inTransaction(db::TransactionKind::deferred,
                         [](db::Connection& conn) { checkSchemaVersion(conn); });
    } catch (const db::DatabaseError& e) {
        if (isNotALibraryCode(e) || isDamagedCode(e)) throw;
    }
}

// Whether the folder of `path` has less room left than a reader's log
// index takes (for this user: root may use the blocks kept for it).
bool hasNoRoomBeside(const FilePath& path) {
    constexpr uint64_t kRoomForTheLogIndex = 256 * 1024;
    struct statvfs disk;
    const FilePath folder = path.parent();
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &disk) != 0) return false;
    const uint64_t blocks = ::geteuid() == 0 ? uint64_t(disk.f_bfree) : uint64_t(disk.f_bavail);
    return blocks * uint64_t(disk.f_frsize) < kRoomForTheLogIndex;
}

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Creates `path` as a folder with mode 0700 when missing and checks that it
// is a real folder (not a link) that belongs to this user and that nobody
// else can write into.
void ensurePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) throwErrno("Can't create " + path);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) throwErrno("Can't inspect " + path);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)
        throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                path + " is not a private folder of this user");
}

void ensureFolderWithParents(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                throwErrno("Can't create " + partial);
        }
    }
}

}  // namespace

FileStore::FileStore(FilePath url, Options options, bool isTemporary)
    : library_(std::make_shared<Library>(std::move(url), options, isTemporary)),
      url_(library_->url()),
      options_(library_->options()),
      pool_(library_->pool_),
      uiQueue_(library_->uiQueue_),
      roots_(library_->roots_),
      purge_(std::make_shared<BackgroundPurge>([library = library_](const std::atomic<bool>& stop) {
          Lists::purgeInBackground(*library, stop);
      })),
      folders_(*library_),
      views_(*library_),
      diff_(*library_),
      lists_(*library_, *purge_),
      history_(*library_, [this](const std::vector<ListID>& lists, bool startPurge) {
          lists_.scheduleListDeletion(lists, startPurge);
      }) {}

std::shared_ptr<FileStore> FileStore::open(const FilePath& path, const Options& options,
                                           MigrationProgress progress) {
    std::shared_ptr<FileStore> store(new FileStore(path, options, false));
    store->openDatabase(false, std::move(progress));
    return store;
}

std::shared_ptr<FileStore> FileStore::openToRead(const FilePath& path, const Options& options) {
    std::shared_ptr<FileStore> store(new FileStore(path, options, false));
    // On a full disk even a reader's log index can't be made: the file is
    // read as it is, creating nothing, rather than failing (or leaving
    // empty log files behind).
    if (hasNoRoomBeside(path)) {
        store->openDatabase(true, {}, true);
        return store;
    }
    try {
        store->openDatabase(true);
    } catch (const db::DatabaseError& e) {
        if (!e.isNoSpace()) throw;
        store->openDatabase(true, {}, true);
    }
    return store;
}

bool FileStore::isBeingWritten(const FilePath& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    try {
        db::ConnectionOptions options;
        options.create = false;
        options.busyTimeout = 0;
        std::unique_ptr<db::Connection> c = db::Connection::open(path, options);
        // The write lock, taken and given back at once; nothing is written.
        c->inTransaction(db::TransactionKind::immediate, [](db::Connection&) {});
    } catch (const db::DatabaseError& e) {
        return e.isBusy();
    }
    return false;
}

std::shared_ptr<FileStore> FileStore::temporaryIn(const FilePath& folder, const Options& options) {
    ensureFolderWithParents(folder.bytes());
    FilePath path = folder.appending("store-" + Uuid::random().text() + ".sqlite");
    std::shared_ptr<FileStore> store(new FileStore(path, options, true));
    store->openDatabase();
    return store;
}

std::shared_ptr<FileStore> FileStore::temporary(const Options& options) {
    return temporaryIn(temporaryFolder(), options);
}

FilePath FileStore::defaultLibraryPath() {
    return xdgUserFolder(XdgVariable::dataHome).appending("Kelvane").appending("Library.sqlite");
}

FilePath FileStore::temporaryFolder() {
    std::string base;
    const std::optional<std::string> runtimeValue = xdgValue(XdgVariable::runtimeDir);
    const char* runtime = runtimeValue ? runtimeValue->c_str() : nullptr;
    struct stat st;
    if (runtime && runtime[0] == '/' && ::lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) == 0) {
        base = runtime;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string system = tmp && tmp[0] == '/' ? tmp : "/tmp";
        base = system + "/kelvane-" + std::to_string(::geteuid());
        ensurePrivateFolder(base);
    }
    std::string folder = base + "/KelvaneKit";
    ensurePrivateFolder(folder);
    return FilePath(folder);
}

void FileStore::openDatabase(bool readOnly, MigrationProgress progress, bool createsNothing) {
    db::PoolConfiguration configuration;
    configuration.createsNothing = createsNothing;
    configuration.maximumReaderCount = std::max(1, options_.maximumReaderCount);
    configuration.busyTimeout = options_.busyTimeout;
    configuration.readOnly = readOnly;
    const int cacheSize = options_.cacheSizeMB;
    const int64_t mapBytes = std::max<int64_t>(0, options_.mapBytes);
    configuration.prepareConnection = [cacheSize, mapBytes](db::Connection& c) {
        c.execute("PRAGMA cache_size = -" + std::to_string(int64_t(cacheSize) * 1024));
        c.execute("PRAGMA synchronous = NORMAL");
        c.execute("PRAGMA journal_size_limit = 67108864");
        // Readers map the file instead of copying every page they read out
        // of the kernel's cache: a view of a large list reads most of it.
        // The writer maps nothing: SQLite writes through the file anyway,
        // its reads are mostly the few pages a write touches, and its
        // mapped pages would count in the process's memory a second time
        // (a large scan or removal touches most of the library).
        const bool writer = !c.isReadOnly() && c.fetchValue<int64_t>("PRAGMA query_only") == 0;
        c.execute("PRAGMA mmap_size = " + std::to_string(writer ? 0 : mapBytes));
    };
    try {
        if (readOnly) {
            pool_ = std::make_unique<db::DatabasePool>(url_, configuration);
            const db::Migrator migrations = migrator(options_.trigramIndex);
            const bool outdated = pool_->read([&](db::Connection& c) {
                checkSchemaVersion(c);
                // An empty file is no library yet: reading it would need the
                // schema made first.
                if (!c.tableExists("meta")) return true;
                const std::vector<std::string> applied = db::Migrator::appliedIdentifiers(c);
                for (const std::string& id : migrations.identifiers())
                    if (std::find(applied.begin(), applied.end(), id) == applied.end()) return true;
                return false;
            });
            if (outdated) throw FileStoreError::outdatedLibrary(url_);
        } else {
            precheckExistingFile(url_, options_.busyTimeout);
            pool_ = std::make_unique<db::DatabasePool>(url_, configuration);
            pool_->write([](db::Connection& c) { checkSchemaVersion(c); });
            migrator(options_.trigramIndex, std::move(progress)).migrate(*pool_);
        }
    } catch (const db::DatabaseError& e) {
        pool_.reset();
        if (isNotALibraryCode(e)) throw FileStoreError::notALibrary(url_);
        if (e.isReadOnly()) throw FileStoreError::readOnlyLibrary(url_);
        throw;
    } catch (...) {
        pool_.reset();
        throw;
    }
    try {
        uiQueue_ = std::make_unique<db::DatabaseQueue>(url_, pool_->readerOptions());
    } catch (const std::exception&) {
        uiQueue_.reset();  // the store works without it
    }
}

FileStore::~FileStore() {
    // The background purge stops and joins its worker when the last writer
    // the store made goes too, and the library closes its connections (and
    // removes a temporary one's files) when the last page reader, record
    // stream or writer holding it goes.
}

bool FileStore::hasTrigramIndex() {
    try {
        return pool_->read([](db::Connection& c) { return c.tableExists("file_tri"); });
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kel
