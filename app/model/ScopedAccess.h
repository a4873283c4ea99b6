// Opens the bookmarked folders that cover a batch of files about to be
// opened, revealed, copied, previewed, dragged or moved, remembers exactly
// which it opened and closes them in one call.
//
// For each file in order: the folder is FolderAccess::resolvedURL of the
// file's scan root (when known), else of the file's own path; a root without
// a bookmark falls back to the file's own path. A file under no bookmark is
// skipped. Each folder starts at most once per object, in the order first
// met; a refused start is neither retried nor reported (the file operation
// that follows fails in its own way). A bookmark whose folder no longer
// holds the same file identity resolves to nothing, so it opens nothing.
//
// There is no sandbox on Linux: the default start and stop do nothing but
// the bookkeeping. Tests pass hooks to watch them.
//
// Threading: made and stopped on one thread, the main thread or a pool job
// holding its own copy of the FolderAccess; no lock.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "app/model/FolderAccess.h"
#include "model/FilePath.h"

namespace kel {

class ScopedAccess {
  public:
    struct Hooks {
        // Opens one folder; false when refused.
        std::function<bool(const FilePath& folder)> start;
        std::function<void(const FilePath& folder)> stop;
    };

    // `roots` pairs with `urls` by position: missing roots are absent,
    // extra roots are ignored.
    ScopedAccess(const std::vector<FilePath>& urls,
                 const std::vector<std::optional<FilePath>>& roots, FolderAccess& folderAccess,
                 Hooks hooks = {});
    // Closes what is still open: every owner stops it itself, and access
    // left open past its owner would outlive any reason for it.
    ~ScopedAccess();
    ScopedAccess(const ScopedAccess&) = delete;
    ScopedAccess& operator=(const ScopedAccess&) = delete;

    // Closes every started folder once, in the order opened; again does
    // nothing.
    void stop();

    // The folders opened and not yet closed, in order.
    const std::vector<FilePath>& started() const { return started_; }

  private:
    Hooks hooks_;
    std::vector<FilePath> started_;
};

}  // namespace kel
