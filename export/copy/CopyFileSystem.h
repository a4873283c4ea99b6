// The file operations of a file copy run, done through folder descriptors so
// that a symbolic link found inside the destination never leads a write
// outside it: subfolders are created and entered one component at a time
// without following links, and every item is written under a name in a
// folder the run holds open.
//
// Copies keep the item's kind (regular files through copy_file_range with a
// read/write fallback, symbolic links as links, folders and packages as
// whole trees), its permission bits, its access and modification times and
// its "user." extended attributes, where the tags, comments and where-from
// addresses live.
//
// Failures throw std::system_error whose code is the system's error number,
// so that its message is the platform's text; a cancellation noticed
// between chunks of a file or entries of a folder throws CancellationError.
// The operations are virtual so that tests can make one step fail.
//
// One instance per run; not shared between threads.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

// An open folder descriptor, closed when destroyed.
class FolderHandle {
  public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : fd_(fd) {}
    FolderHandle(FolderHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    FolderHandle& operator=(FolderHandle&& o) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle();

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The reason a copy under the overwrite policy stops at a folder: only
// files (and links) are ever replaced, never a folder and what is in it.
class FolderInTheWay : public std::runtime_error {
  public:
    FolderInTheWay() : std::runtime_error("A folder with the same name is in the way.") {}
};

class CopyFileSystem {
  public:
    virtual ~CopyFileSystem() = default;

    // The destination folder itself (the user chose it, so a link to it is
    // followed).
    virtual FolderHandle openFolder(const FilePath& folder);
    // Creates `folder` and every missing folder above it.
    virtual void createFolders(const FilePath& folder);
    // The folder `relativePath` ("x/y") below `folder`, each missing
    // component created; a component that is a link, or ".." or ".", fails.
    virtual FolderHandle enterSubfolder(const FolderHandle& folder, std::string_view relativePath);
    // Whether the run may read the item at `source`: a readable regular file
    // or folder, or a symbolic link; every other kind of item is not.
    virtual bool isReadable(const FilePath& source);
    // Why the item at `source` is no longer what the scan saw, or nothing.
    // It must be reached from `scanRoot` (when it lies in it) without
    // following a link among its folders, and be a folder exactly when
    // `isFolder` says so.
    virtual std::optional<std::string> changedSinceScan(const FilePath& source,
                                                        const FilePath& scanRoot, bool isFolder);
    // Whether any item (a dangling link included) is named `name` in `folder`.
    virtual bool exists(const FolderHandle& folder, const std::string& name);
    // The folder the next sources were scanned in: a source inside it is
    // read from it without following a link among its folders (a folder
    // replaced by a link since the scan fails with ELOOP). Empty: sources
    // are read by their paths.
    void setScanRoot(FilePath root) { scanRoot_ = std::move(root); }
    // Writes a copy of `source` as the new item `name` in `folder`. The
    // caller removes `name` when this throws. The new item is locked as a
    // temporary (see OutputFile) from its creation until the next copy or
    // the end of the run, so no other run takes it for abandoned.
    virtual void copyItem(const FilePath& source, const FolderHandle& folder,
                          const std::string& name, const CancellationToken& cancel);
    // Renames `from` to `to` within `folder` unless an item named `to`
    // exists; false (nothing changed) when one does.
    virtual bool moveToFreeName(const FolderHandle& folder, const std::string& from,
                                const std::string& to);
    // Whether `folder` is the folder `source` or lies anywhere below it
    // (found by identity, walking up from `folder`, so no spelling of either
    // path and no link misleads it). False when `source` is no folder.
    virtual bool isWithinFolder(const FolderHandle& folder, const FilePath& source);
    // Whether `name` in `folder` is a folder (a link to one is not).
    virtual bool isFolder(const FolderHandle& folder, const std::string& name);
    // Puts `from` in the place of the existing item `to` in one step and
    // removes the item it replaced; on failure `to` is left as it was. A
    // folder at `to` is never replaced: FolderInTheWay.
    virtual void replace(const FolderHandle& folder, const std::string& from,
                         const std::string& to);
    // Removes `name` (a whole tree for a folder), ignoring every error.
    virtual void remove(const FolderHandle& folder, const std::string& name) noexcept;
    // Removes from `folder` the items whose names `isTemporaryName` accepts
    // and that no live run holds (left by a killed one). Errors are ignored.
    void removeAbandonedTemporaries(const FolderHandle& folder,
                                    bool (*isTemporaryName)(std::string_view));

  private:
    FolderHandle held_;  // the lock of the latest copy's temporary item
    FilePath scanRoot_;
};

}  // namespace kel
