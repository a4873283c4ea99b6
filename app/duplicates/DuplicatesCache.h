// The duplicates models of one application model, one per list: a list's
// model lives until the same list is opened anew (a new open list of that
// identifier gets a new model, which reads the stored sets back) or until
// the list leaves the library, so results, marks and focus survive leaving
// and re-entering the screen.
//
// The cache is a child of the application model, found through of(); it
// owns the models, the pool their searches and read-backs run on, and the
// pool the screens' thumbnails load on.
// Destroying it (quitting) cancels every search, stops every move at its
// next file and waits for the pool: the jobs hold the store, never a
// model, so a stopped move still takes its moved copies out of the list.
//
// Threading: main thread.
#pragma once

#include <QObject>
#include <QThreadPool>

#include <map>

#include "app/duplicates/DuplicatesModel.h"
#include "app/duplicates/DuplicatesWork.h"

namespace kel {

class DuplicatesCache : public QObject {
    Q_OBJECT

  public:
    // The application model's cache, made on first use.
    static DuplicatesCache& of(AppModel& app);

    ~DuplicatesCache() override;

    // The model of `list`: the cached one when it was made for this very
    // list object; otherwise a new one, which replaces the older and starts
    // reading the stored sets back.
    DuplicatesModel& model(ListViewModel& list);
    // The cached model of a list, or null.
    DuplicatesModel* find(ListID list) const;
    size_t count() const { return models_.size(); }

    // The work of models made from now on (tests).
    void setWork(DuplicatesWork work) { work_ = std::move(work); }
    QThreadPool& pool() { return pool_; }
    QThreadPool& thumbnailPool() { return thumbnails_; }

  private:
    explicit DuplicatesCache(AppModel& app);
    // Lists gone from the library take their models with them.
    void dropRemovedLists();
    void drop(ListID list);

    AppModel& app_;
    DuplicatesWork work_;
    QThreadPool pool_;
    QThreadPool thumbnails_;
    std::map<ListID, DuplicatesModel*> models_;
};

}  // namespace kel
