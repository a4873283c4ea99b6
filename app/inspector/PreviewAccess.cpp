/*
 * Holds scoped access for one previewed file at a time. show() replaces it and stop() ends it;
 * shown_ and access_ are set and cleared together.
 */
#include "app/inspector/PreviewAccess.h"

namespace kel {

PreviewAccess::PreviewAccess(FolderAccess& folderAccess, ScopedAccess::Hooks hooks)
    : folderAccess_(folderAccess), hooks_(std::move(hooks)) {}

PreviewAccess::~PreviewAccess() {
    stop();
}

bool PreviewAccess::show(const FilePath& file, const std::optional<FilePath>& scanRoot) {
    // Only the file is compared, so a different scan root for the same file changes nothing.
    if (shown_ && *shown_ == file) return false;
    // Must come before shown_ is set, since stop() clears it.
    stop();
    shown_ = file;
    std::optional<FilePath> root = scanRoot;
    if (root && root->empty()) root.reset();
    access_ = std::make_unique<ScopedAccess>(std::vector<FilePath>{file},
                                             std::vector<std::optional<FilePath>>{root},
                                             folderAccess_, hooks_);
    return true;
}

void PreviewAccess::stop() {
    if (access_) access_->stop();
    access_.reset();
    shown_.reset();
}

}  // namespace kel
