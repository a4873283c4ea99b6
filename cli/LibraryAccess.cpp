/*
 * Turns the --library option into an open store, either to read without the lock or to write while
 * holding it. A writer makes the folder, takes the lock and only then opens the store, because the
 * cleanup done on opening relies on the lock. A reader takes the writer's way once, when the store
 * reports an outdated library, and then opens it again to read. Failures of these steps reach the
 * command as a CommandError whose sentence names the library.
 */
#include "cli/LibraryAccess.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "store/FileStore.h"
#include "store/types/FileStoreError.h"

namespace kel::cli {

FilePath libraryPath(const std::optional<std::string>& option) {
    if (option) return FilePath(*option);
    return FileStore::defaultLibraryPath();
}

void ensureLibraryFolder(const FilePath& library) {
    FilePath folder = library.parent();
    // A bare file name may have no parent, and then there is nothing to create. A folder that
    // already exists is no error for create_directories.
    if (!folder.empty()) std::filesystem::create_directories(folder.bytes());
}

std::shared_ptr<FileStore> openLockedLibrary(const LibraryLock& lock) {
    std::shared_ptr<FileStore> store =
        FileStore::open(lock.library(), FileStore::applicationOptions());
    // Must run under the lock: without it, this could discard a list that another process is still
    // scanning into.
    store->lists().discardInterruptedScans();
    return store;
}

std::string readOnlySentence(const FilePath& library) {
    return "The library " + shownPath(library) + " is read-only, so it can’t be changed.";
}

bool isReadOnlyPlace(const std::exception& e) {
    // The cast gives null for an exception of another type, which then counts as some other
    // failure. std::filesystem::filesystem_error derives from std::system_error, so it is covered.
    const auto* system = dynamic_cast<const std::system_error*>(&e);
    if (!system) return false;
    const std::error_code code = system->code();
    return code == std::errc::permission_denied || code == std::errc::read_only_file_system ||
           code == std::errc::operation_not_permitted;
}

namespace {

bool isReadOnlyLibrary(const std::exception& e) {
    const auto* store = dynamic_cast<const FileStoreError*>(&e);
    return store && store->kind() == FileStoreError::Kind::readOnlyLibrary;
}

bool isOutdatedLibrary(const std::exception& e) {
    const auto* store = dynamic_cast<const FileStoreError*>(&e);
    return store && store->kind() == FileStoreError::Kind::outdatedLibrary;
}

std::shared_ptr<FileStore> openResolvedToRead(const FilePath& library) {
    return FileStore::openToRead(LibraryLock::resolvedPath(library),
                                 FileStore::applicationOptions());
}

}  // namespace

std::shared_ptr<FileStore> openLibraryToRead(const CommonOptions& options, bool mustExist) {
    const FilePath library = libraryPath(options.library);
    struct stat st;
    // A library that does not exist yet holds nothing; it is not created here.
    if (::stat(library.c_str(), &st) != 0) {
        if (!mustExist) return nullptr;
        throw CommandError(AutomationError::notFound().message(),
                           "There is no library at " + shownPath(library) + ".");
    }
    const std::string unopened = "The library " + shownPath(library) + " couldn’t be opened.";
    try {
        return openResolvedToRead(library);
    } catch (const std::exception& e) {
        // Only an outdated library goes on to the update below; other failures end here.
        if (!isOutdatedLibrary(e)) throw CommandError(unopened, e.what());
    }
    // A library of an earlier build is brought up to date once, as a
    // writer would (under the lock), and then read like any other.
    try {
        // Opening to write is what updates the library. `access` is otherwise unused and goes at
        // the end of this block, which gives up the lock before the library is read.
        [[maybe_unused]] LibraryWriteAccess access = openLibraryToWrite(options);
    } catch (const CommandError& e) {
        throw CommandError("The library " + shownPath(library) +
                               " was made by an earlier version and can’t be updated, so it "
                               "can’t be read.",
                           e.what() + (e.detail.empty() ? std::string() : " " + e.detail));
    }
    try {
        return openResolvedToRead(library);
    } catch (const std::exception& e) {
        throw CommandError(unopened, e.what());
    }
}

LibraryWriteAccess openLibraryToWrite(const CommonOptions& options) {
    const FilePath library = libraryPath(options.library);
    LibraryWriteAccess access;
    try {
        ensureLibraryFolder(library);
        access.lock = LibraryLock::tryAcquire(library);
    } catch (const std::exception& e) {
        if (isReadOnlyPlace(e)) throw CommandError(readOnlySentence(library), e.what());
        throw CommandError("The library " + shownPath(library) + " can’t be used.", e.what());
    }
    // A null lock means that another process holds it; a failure to make the lock file throws and
    // is handled above.
    if (!access.lock)
        throw CommandError("Another kelvane command is writing to the library " +
                           shownPath(library) + "; try again when it has finished.");
    try {
        // If this throws, `access` is destroyed on the way out and the lock is released with it.
        access.store = openLockedLibrary(*access.lock);
    } catch (const std::exception& e) {
        if (isReadOnlyLibrary(e)) throw CommandError(readOnlySentence(library));
        throw CommandError("The library " + shownPath(library) + " couldn’t be opened.", e.what());
    }
    return access;
}

}  // namespace kel::cli
