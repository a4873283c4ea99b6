// The Insights models of the last few lists shown, so that going back to
// one of them shows its figures at once: one model per list, made on first
// use; when a new list's model is wanted and more than 4 are kept, all of
// them are dropped first, so at most 5 are kept. A model kept for a list of
// another store (another library) is not reused.
//
// The views that show a model share it with the cache: a model the cache
// drops lives on while its view does.
//
// Threading: main thread.
#pragma once

#include <QObject>

#include <map>
#include <memory>

#include "app/insights/InsightsModel.h"
#include "store/types/StoreIdentifiers.h"

namespace kel {

class FileStore;
class ListViewModel;

class InsightsModelCache : public QObject {
    Q_OBJECT

  public:
    static constexpr size_t kKeptModels = 5;

    // Models made with `services`.
    explicit InsightsModelCache(
        InsightsModel::Services services = InsightsModel::Services::standard(),
        QObject* parent = nullptr);

    // The process's cache, made on first use and gone with the application
    // object.
    static InsightsModelCache& shared();

    // The list's model, kept or new.
    std::shared_ptr<InsightsModel> model(const ListViewModel& list);

    size_t size() const { return models_.size(); }
    bool contains(ListID list) const { return models_.contains(list); }

  private:
    struct Entry {
        std::shared_ptr<InsightsModel> model;
        std::weak_ptr<FileStore> store;
    };
    InsightsModel::Services services_;
    std::map<ListID, Entry> models_;
};

}  // namespace kel
