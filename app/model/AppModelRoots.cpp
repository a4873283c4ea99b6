// The lists' root folders as comparisons of folders see them: normalised
// (links resolved) on a thread of their own after each reload, since
// resolving a path on a mount that stopped answering can block for good.
// Such a thread is left behind, never waited for: the model can still be
// destroyed and the program quit.
#include <QCoreApplication>
#include <QPointer>

#include <thread>

#include "app/model/AppModel.h"

namespace kel {

void AppModel::resolveRoots() {
    assertMainThread();
    if (resolvingRoots_) {
        resolveRootsAgain_ = true;
        return;
    }
    resolvingRoots_ = true;
    resolveRootsAgain_ = false;
    std::function<FilePath(const FilePath&)> normalize = pathNormalizer();
    QPointer<AppModel> weak(this);
    // The lists are shared, never changed: their roots are gathered on the
    // resolving thread, not copied here.
    std::thread([weak, lists = lists_, normalize = std::move(normalize)] {
        // Lists of one folder share their root: each path is resolved once.
        std::map<FilePath, FilePath> byPath;
        std::map<ListID, FilePath> resolved;
        for (const KelvaneInfo& list : *lists) {
            if (list.roots.size() != 1) continue;
            const FilePath& root = list.roots.front();
            auto [path, added] = byPath.try_emplace(root);
            if (added) path->second = normalize(root);
            resolved.emplace(list.id, path->second);
        }
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        QMetaObject::invokeMethod(
            application,
            [weak, resolved = std::move(resolved)]() mutable {
                if (!weak) return;
                weak->resolvedRoots_ = std::move(resolved);
                weak->resolvingRoots_ = false;
                if (weak->resolveRootsAgain_) weak->resolveRoots();
            },
            Qt::QueuedConnection);
    }).detach();
}

std::function<FilePath(const FilePath&)> AppModel::pathNormalizer() const {
    if (services_.normalizePath) return services_.normalizePath;
    return &FolderAccess::normalizedPath;
}

FilePath AppModel::rootFolder(const KelvaneInfo& list) const {
    auto found = resolvedRoots_.find(list.id);
    if (found != resolvedRoots_.end()) return found->second;
    return FolderAccess::standardizedPath(list.roots.front());
}

std::vector<KelvaneInfo> AppModel::singleRootLists(ListID list, bool sameRoot) const {
    assertMainThread();
    std::optional<KelvaneInfo> info = listInfo(list);
    if (!info || info->roots.size() != 1) return {};
    const FilePath reference = rootFolder(*info);
    std::vector<KelvaneInfo> found;
    for (const KelvaneInfo& other : *lists_) {
        if (other.id == list || other.state != KelvaneInfo::State::finished || other.query ||
            other.roots.size() != 1)
            continue;
        if ((rootFolder(other) == reference) == sameRoot) found.push_back(other);
    }
    return found;
}

std::vector<KelvaneInfo> AppModel::listsWithSameRoot(ListID list) const {
    return singleRootLists(list, true);
}

std::vector<KelvaneInfo> AppModel::listsOfOtherFolders(ListID list) const {
    return singleRootLists(list, false);
}

}  // namespace kel
