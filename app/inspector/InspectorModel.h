// The model behind the inspector pane: what the open list's selection is
// (one file, one folder, several items, nothing), its details loaded from
// the library, and a folder's size on disk measured on request.
//
// update() builds the five-field key of the list's selection (list, rows,
// tree folders, data generation, view version) and loads for it unless the
// key is unchanged; the pane calls it on every change signal of the list
// and leaves the decision here. `content` becomes `loading` only when the
// selection changed while nothing was shown; otherwise the old content
// stays until the new result replaces it. A load's result is applied only
// while the model lives and the key is still the one it was made for, so
// the last update wins.
//
// Two kinds of selection show their first lines before everything is read:
//   - several items: their count is known from the key, so a selection
//     change shows it at once (with the totals blank) when nothing or a
//     spinner was shown, and after kCountingGraceMs when other details were
//     shown and the totals have not arrived by then (a quick count never
//     blanks the old details). The totals are counted on the pool and the
//     count stops when the key changes.
//   - a file of a duplicate group: the file shows as soon as its record
//     and history are read, its copies are read afterwards and filled in.
//     While a file's copies are read again (its data generation changed),
//     the copies shown before stay.
//
// calculateSize() measures the shown folder on disk, once at a time: a
// second request while one runs is ignored. The measurement goes on when
// the selection changes (its result is stored only while the same folder
// is shown) and is stopped when the model goes or update() gets no list;
// a stopped measurement stores nothing.
//
// Every property notifies only on a real change. The model never presents
// an error: what can't be loaded leaves the pane empty.
//
// Threading: a QObject of the main thread. Loads and measurements run on
// `pool` with copies (the store's shared pointer, the key, the path).
#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

#include "app/inspector/InspectorDetails.h"
#include "app/inspector/InspectorLoads.h"
#include "model/Cancellation.h"

namespace kel {

class FileStore;
class FolderAccess;
class ListViewModel;

class InspectorModel : public QObject {
    Q_OBJECT

  public:
    using Key = InspectorKey;
    using Content = InspectorContent;

    // The work run on the pool; tests replace it to hold, slow or fail it.
    struct Work {
        std::function<InspectorContent(FileStore&, const InspectorKey&, bool scanCalculatedSize)>
            load;
        std::function<std::optional<DiskSize>(const FilePath&, const CancellationToken&)> measure;
        std::function<MultipleDetails(FileStore&, const InspectorKey&, const CancellationToken&)>
            totals;
        std::function<SiblingsLoad(FileStore&, const FileRecord&, ListID)> copies;

        // loadInspectorContent (a file's copies read afterwards),
        // measureFolderOnDisk, loadMultipleTotals and loadSiblings.
        static Work standard();
    };

    // How long other details stay shown while a new multiple selection's
    // totals are counted, before its count replaces them.
    static constexpr int kCountingGraceMs = 100;

    // `pool` must outlive the model's jobs (the application waits for the
    // list's pool before the store closes).
    explicit InspectorModel(QThreadPool& pool, Work work = Work::standard(),
                            QObject* parent = nullptr);
    // Stops a running measurement.
    ~InspectorModel() override;

    const InspectorContent& content() const { return content_; }
    bool calculatingSize() const { return calculatingSize_; }
    const std::optional<InspectorKey>& key() const { return key_; }

    // Loads what `list`'s selection shows; with no list, shows nothing and
    // stops a running measurement.
    void update(ListViewModel* list);
    // Measures the shown folder on disk inside scoped access to it; nothing
    // unless a folder is shown and no measurement runs.
    void calculateSize(FolderAccess& folderAccess);

  signals:
    void contentChanged();
    void calculatingSizeChanged();
    void keyChanged();

  private:
    void setContent(InspectorContent content);
    void setCalculatingSize(bool calculating);
    void setKey(std::optional<InspectorKey> key);
    void stopMeasurement();
    void stopCounting();
    void countTotals(std::shared_ptr<FileStore> store, const InspectorKey& key, uint64_t serial,
                     bool selectionChanged);
    void applyLoad(InspectorContent content, std::shared_ptr<FileStore> store,
                   const InspectorKey& key, uint64_t serial);
    void readCopies(std::shared_ptr<FileStore> store, const InspectorKey& key, uint64_t serial);

    QThreadPool& pool_;
    Work work_;
    InspectorContent content_ = InspectorEmpty{};
    bool calculatingSize_ = false;
    std::optional<InspectorKey> key_;
    // The load whose result is wanted; older ones are dropped.
    uint64_t loadSerial_ = 0;
    // The count of the current multiple selection, while it runs.
    std::optional<CancellationSource> countStop_;
    // The measurement running, if any, and its stop.
    uint64_t measureSerial_ = 0;
    std::optional<CancellationSource> measureStop_;
};

}  // namespace kel
