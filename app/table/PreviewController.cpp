/*
 * Keeps the previewed targets, their files and the access to their folders in step with the
 * layout's selection, replacing them together on each reload.
 */
#include "app/table/PreviewController.h"

namespace kel {

void PreviewController::beginControl() {
    isControlling_ = true;
    reload();
}

void PreviewController::reload() {
    RowTargets targets = items ? items() : RowTargets{};
    // The old access ends before the new one is opened, so two are not held at once.
    if (scope_) scope_->stop();
    scope_.reset();
    std::vector<FilePath> urls;
    std::vector<std::optional<FilePath>> roots;
    for (const RowTarget& target : targets) {
        urls.push_back(target.url);
        roots.push_back(target.scanRoot);
    }
    if (access) scope_ = access(urls, roots);
    targets_ = std::move(targets);
    urls_ = std::move(urls);
    // Called last, so the listener already finds the new items and access.
    if (reloaded) reloaded();
}

void PreviewController::endControl() {
    isControlling_ = false;
    if (scope_) scope_->stop();
    scope_.reset();
}

std::optional<FilePath> PreviewController::item(int index) const {
    if (index < 0 || index >= int(urls_.size())) return std::nullopt;
    return urls_[size_t(index)];
}

}  // namespace kel
