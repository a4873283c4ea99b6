#include "app/duplicates/DuplicatesCache.h"

#include <vector>

namespace kel {

namespace {

constexpr const char* kCacheName = "duplicatesCache";

}  // namespace

DuplicatesCache& DuplicatesCache::of(AppModel& app) {
    if (auto* made = app.findChild<DuplicatesCache*>(kCacheName, Qt::FindDirectChildrenOnly))
        return *made;
    return *new DuplicatesCache(app);
}

DuplicatesCache::DuplicatesCache(AppModel& app)
    : QObject(&app), app_(app), work_(DuplicatesWork::standard()) {
    setObjectName(kCacheName);
    // Searches block their thread for as long as they read; a few may run
    // for lists left behind while another list's read-back waits its turn.
    pool_.setMaxThreadCount(4);
    // Renders block on the provider, which bounds them itself.
    thumbnails_.setMaxThreadCount(4);
    connect(&app_, &AppModel::listsChanged, this, &DuplicatesCache::dropRemovedLists);
}

DuplicatesCache::~DuplicatesCache() {
    // A move stops at its next file (a hash in progress stops at its next
    // block) and still takes the copies it moved out of their list.
    for (auto& [list, model] : models_) {
        model->cancelFind();
        model->stopMove();
    }
    pool_.waitForDone();
    thumbnails_.waitForDone();
}

DuplicatesModel& DuplicatesCache::model(ListViewModel& list) {
    auto it = models_.find(list.listID());
    if (it != models_.end() && it->second->list() == &list) return *it->second;
    if (it != models_.end()) drop(list.listID());
    auto* made = new DuplicatesModel(app_, list, work_, pool_, this);
    models_[list.listID()] = made;
    made->loadSavedGroups();
    return *made;
}

DuplicatesModel* DuplicatesCache::find(ListID list) const {
    auto it = models_.find(list);
    return it == models_.end() ? nullptr : it->second;
}

void DuplicatesCache::dropRemovedLists() {
    std::vector<ListID> gone;
    for (const auto& [list, model] : models_) {
        // The open list keeps its model: closing it is what a deletion does
        // first, and its screen may still hold the model until then.
        const ListViewModel* open = app_.openList();
        if (open && open->listID() == list && model->list() == open) continue;
        if (!app_.listInfo(list)) gone.push_back(list);
    }
    for (ListID list : gone) drop(list);
}

void DuplicatesCache::drop(ListID list) {
    auto it = models_.find(list);
    if (it == models_.end()) return;
    DuplicatesModel* model = it->second;
    models_.erase(it);
    // A running search ends as cancelled; its completion finds no model.
    model->cancelFind();
    model->deleteLater();
}

}  // namespace kel
