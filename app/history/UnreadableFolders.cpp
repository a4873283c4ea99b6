#include "app/history/UnreadableFolders.h"

#include <memory>

#include "app/model/AppModel.h"
#include "app/model/LocaleNumber.h"
#include "app/model/Posting.h"
#include "store/FileStore.h"

namespace kel {

std::string unreadableFoldersTitle(size_t count) {
    if (count == 1) return "1 folder couldn't be read";
    return localeGroupedNumber(int64_t(count)) + " folders couldn't be read";
}

std::string copiedPathsText(const std::vector<std::string>& paths,
                            const std::set<std::string>& selected) {
    std::string text;
    bool first = true;
    for (const std::string& path : paths) {
        if (!selected.empty() && !selected.count(path)) continue;
        if (!first) text += '\n';
        text += path;
        first = false;
    }
    return text;
}

UnreadableFolderPaths::UnreadableFolderPaths(AppModel& app, ListID list, QObject* parent)
    : QObject(parent), app_(app), list_(list) {
    connect(&app_, &AppModel::openListChanged, this, &UnreadableFolderPaths::follow);
    follow();
}

bool UnreadableFolderPaths::followsOpenList() const {
    return followed_ && followed_ == app_.openList();
}

void UnreadableFolderPaths::follow() {
    ListViewModel* open = app_.openList();
    if (open && open->listID() == list_) {
        if (followed_ != open) {
            disconnect(followedChanges_);
            followed_ = open;
            followedChanges_ = connect(open, &ListViewModel::unreadableFoldersChanged, this,
                                       [this] { set(followed_->unreadableFolders()); });
        }
        set(open->unreadableFolders());
        return;
    }
    disconnect(followedChanges_);
    followed_ = nullptr;
    // Another list: its stored paths, read once.
    if (readStarted_) return;
    readStarted_ = true;
    std::shared_ptr<FileStore> store = app_.store();
    if (!store) return;
    const ListID list = list_;
    runInBackground(
        app_.jobs(), this, [store, list] { return store->history().unreadableFolders(list); },
        [this](BackgroundResult<std::vector<std::string>> result) {
            // The open list took over meanwhile: its paths stand.
            if (followed_) return;
            if (result.value) set(std::move(*result.value));
        });
}

void UnreadableFolderPaths::set(std::vector<std::string> paths) {
    if (paths == paths_) return;
    paths_ = std::move(paths);
    emit pathsChanged();
}

}  // namespace kel
