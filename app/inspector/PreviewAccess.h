// The scoped access the inspector's preview holds for the file it shows:
// opened when a file comes on screen, kept while the same file stays
// (showing it again opens nothing), stopped before another file's access
// opens, and stopped when the preview goes.
//
// Threading: main thread (ScopedAccess).
#pragma once

#include <memory>
#include <optional>

#include "app/model/ScopedAccess.h"
#include "model/FilePath.h"

namespace kel {

class FolderAccess;

class PreviewAccess {
  public:
    explicit PreviewAccess(FolderAccess& folderAccess, ScopedAccess::Hooks hooks = {});
    ~PreviewAccess();
    PreviewAccess(const PreviewAccess&) = delete;
    PreviewAccess& operator=(const PreviewAccess&) = delete;

    // Opens access for `file` unless it is the one shown; true when the
    // shown file changed (the preview then loads it).
    bool show(const FilePath& file, const std::optional<FilePath>& scanRoot);
    // Stops the access and forgets the file.
    void stop();

    const std::optional<FilePath>& shown() const { return shown_; }

  private:
    FolderAccess& folderAccess_;
    ScopedAccess::Hooks hooks_;
    std::optional<FilePath> shown_;
    std::unique_ptr<ScopedAccess> access_;
};

}  // namespace kel
