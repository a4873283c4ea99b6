// The folders recently scanned, offered again by the welcome screen.
#include <QCoreApplication>
#include <QPointer>

#include "app/model/AppModel.h"
#include "app/model/RecentFolders.h"

namespace kel {

void AppModel::recentFolders(size_t limit, QObject* receiver,
                             std::function<void(std::vector<FilePath>)> done) {
    assertMainThread();
    RecentFolderSources sources;
    sources.lists = *lists_;
    if (auto bookmarks = services_.preferences->dictionary(folderAccess_->key()))
        for (const auto& [key, value] : *bookmarks)
            sources.bookmarkedPaths.push_back(FolderAccess::pathForKey(key));
    QPointer<AppModel> model(this);
    QPointer<QObject> weak(receiver);
    jobs_.start([model, weak, limit, sources = std::move(sources), done = std::move(done)] {
        std::vector<FilePath> folders =
            kel::recentFolders(sources, limit, &FolderAccess::normalizedPath, &itemExists);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, weak, done, folders = std::move(folders)] {
                if (model && weak) done(folders);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace kel
