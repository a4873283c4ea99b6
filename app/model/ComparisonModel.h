// The open changes screen of two scans: the base (older) and target
// (newer) list records, the comparison's result once there is one, and the
// change types the screen shows. Computing a comparison itself, the change
// list and its filtering arrive with the changes screen; the application
// model reads `base` and `target` to close the screen when either list is
// gone or the selection moves away from the target.
//
// Threading: a QObject of the main thread. The application model is held
// weakly (it owns this object).
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <set>
#include <string>

#include "store/FileStore.h"
#include "store/diff/DiffResult.h"
#include "store/types/ChangeType.h"

namespace kel {

class ComparisonModel : public QObject {
    Q_OBJECT

  public:
    // `app` is the application model, held weakly; `store` its library.
    ComparisonModel(QObject* app, std::shared_ptr<FileStore> store, KelvaneInfo base,
                    KelvaneInfo target, DiffResultPtr result = nullptr, QObject* parent = nullptr)
        : QObject(parent),
          app_(app),
          store_(std::move(store)),
          base_(std::move(base)),
          target_(std::move(target)),
          result_(std::move(result)) {}

    QObject* app() const { return app_.data(); }
    const std::shared_ptr<FileStore>& store() const { return store_; }
    const KelvaneInfo& base() const { return base_; }
    const KelvaneInfo& target() const { return target_; }
    const DiffResultPtr& result() const { return result_; }

    // Empty when made; a different set notifies.
    const std::set<ChangeType>& shownTypes() const { return shownTypes_; }
    void setShownTypes(std::set<ChangeType> types) {
        if (types == shownTypes_) return;
        shownTypes_ = std::move(types);
        emit shownTypesChanged();
    }

    // The text that filters the shown changes; a different text notifies
    // (the changes screen filters again).
    const std::string& search() const { return search_; }
    void setSearch(std::string text) {
        if (text == search_) return;
        search_ = std::move(text);
        emit searchChanged();
    }

  signals:
    void shownTypesChanged();
    void searchChanged();

  private:
    QPointer<QObject> app_;
    std::shared_ptr<FileStore> store_;
    KelvaneInfo base_;
    KelvaneInfo target_;
    DiffResultPtr result_;
    std::set<ChangeType> shownTypes_;
    std::string search_;
};

}  // namespace kel
