/*
 * Keeps one model per list and hands out shared ownership of it, checking on each request that the
 * kept model belongs to the list's present store.
 */
#include "app/insights/InsightsModelCache.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/list/ListViewModel.h"

namespace kel {

InsightsModelCache::InsightsModelCache(InsightsModel::Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

InsightsModelCache& InsightsModelCache::shared() {
    // The application object owns the cache; once it deletes it, this pointer reads null instead
    // of dangling.
    static QPointer<InsightsModelCache> cache;
    if (!cache)
        cache = new InsightsModelCache(InsightsModel::Services::standard(),
                                       QCoreApplication::instance());
    return *cache;
}

std::shared_ptr<InsightsModel> InsightsModelCache::model(const ListViewModel& list) {
    if (auto found = models_.find(list.listID()); found != models_.end()) {
        // Held weakly, so the cache does not keep a store alive.
        const std::shared_ptr<FileStore> store = found->second.store.lock();
        if (store && store == list.store()) return found->second.model;
        models_.erase(found);
    }
    if (models_.size() > kKeptModels - 1) models_.clear();
    auto made = std::make_shared<InsightsModel>(services_);
    models_[list.listID()] = Entry{made, list.store()};
    return made;
}

}  // namespace kel
