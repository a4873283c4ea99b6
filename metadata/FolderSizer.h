// Measures folders: the bytes and the number of files below a folder, at
// any depth. A sizer remembers every folder it has measured, subfolders
// included, so measuring a tree and then its subfolders walks the disk once.
// Entries are never refreshed; a changed folder is measured again only by a
// new sizer.
//
// The walk never follows symbolic links, stays on the measured folder's
// device, and never enters a folder twice in one walk (bind mounts can make
// a tree contain itself). It uses an explicit stack, so depth costs heap,
// not the thread's stack.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "model/Cancellation.h"
#include "model/FilePath.h"

namespace kel {

class FolderSizer {
  public:
    struct Result {
        int64_t size = 0;       // logical sizes of files plus entry sizes of subfolders
        int64_t fileCount = 0;  // non-folder items (symbolic links included)

        bool operator==(const Result&) const = default;
        uint64_t hash() const;
    };

    explicit FolderSizer(bool includeHidden) : includeHidden_(includeHidden) {}
    FolderSizer(const FolderSizer&) = delete;
    FolderSizer& operator=(const FolderSizer&) = delete;

    bool includeHidden() const { return includeHidden_; }

    // The totals of the folder at `path`, remembered under `path` exactly as
    // given ("a" and "a/" are two entries). A folder that cannot be listed
    // measures as empty. Fails only with CancellationError, looked at before
    // each folder is listed and after its children are summed; folders
    // finished before stay remembered. Safe to call from many threads.
    Result folderSize(const FilePath& path, const CancellationToken& cancellation = {});
    Result measure(const FilePath& folder, const CancellationToken& cancellation = {}) {
        return folderSize(folder, cancellation);
    }

    // How many folders have been listed, for tests of the memo.
    int64_t listingsMade() const;

  private:
    std::optional<Result> remembered(const FilePath& path) const;
    void remember(const FilePath& path, Result result);

    const bool includeHidden_;
    mutable std::mutex mutex_;
    std::unordered_map<FilePath, Result> memo_;
    int64_t listings_ = 0;
};

}  // namespace kel
