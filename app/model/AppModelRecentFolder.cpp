// The folders recently scanned, offered again by the welcome screen.
//
// The search resolves and looks up folders, and a folder on a mount that
// stopped answering blocks it for good. So it runs on a thread of its own,
// left behind if it never ends (as the roots' resolving does), and not on
// the model's pool: on a machine of two cores the pool has two threads, and
// two searches stuck on such a mount kept the window from ever opening a
// list. One search runs at a time, so a stuck mount holds one thread.
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <thread>

#include "app/model/AppModel.h"
#include "app/model/RecentFolders.h"

namespace kel {

void AppModel::recentFolders(size_t limit, QObject* receiver,
                             std::function<void(std::vector<FilePath>)> done) {
    assertMainThread();
    recentFoldersRequests_.push_back({limit, QPointer<QObject>(receiver), std::move(done)});
    if (!findingRecentFolders_) findRecentFolders();
}

// Answers every request waiting now with one search; a result is cut to
// each request's limit, which gives what a search of that limit gives.
void AppModel::findRecentFolders() {
    findingRecentFolders_ = true;
    std::vector<RecentFoldersRequest> requests = std::move(recentFoldersRequests_);
    recentFoldersRequests_.clear();
    size_t limit = 0;
    for (const RecentFoldersRequest& request : requests) limit = std::max(limit, request.limit);
    RecentFolderSources sources;
    sources.lists = *lists_;
    if (auto bookmarks = services_.preferences->dictionary(folderAccess_->key()))
        for (const auto& [key, value] : *bookmarks)
            sources.bookmarkedPaths.push_back(FolderAccess::pathForKey(key));
    std::function<FilePath(const FilePath&)> normalize = pathNormalizer();
    QPointer<AppModel> model(this);
    std::thread([model, limit, sources = std::move(sources), normalize = std::move(normalize),
                 requests = std::move(requests)]() mutable {
        std::vector<FilePath> folders = kel::recentFolders(sources, limit, normalize, &itemExists);
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) return;
        QMetaObject::invokeMethod(
            application,
            [model, requests = std::move(requests), folders = std::move(folders)] {
                if (!model) return;
                for (const RecentFoldersRequest& request : requests) {
                    if (!request.receiver) continue;
                    std::vector<FilePath> own(
                        folders.begin(), folders.begin() + std::min(folders.size(), request.limit));
                    request.done(std::move(own));
                    if (!model) return;
                }
                model->findingRecentFolders_ = false;
                if (!model->recentFoldersRequests_.empty()) model->findRecentFolders();
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace kel
